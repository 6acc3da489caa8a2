#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end scenarios: the real vimbrel in a private Xvfb, driven by xdotool.

Usage: vimbrel_e2e.py SCENARIO PATH_TO_VIMBREL ARTEFACT_FOLDER
Screenshots of the main states go to ARTEFACT_FOLDER/SCENARIO/.
"""

import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean

from harness import (  # noqa: E402
    BLUE, CAPTION, CYAN, FAREWELL_TITLE, FILE1, FIXTURE_COLOURS, FRAME2, GREEN, HELP_TITLE,
    INNER_SIZE, LOAD_FAILURE_TITLE, MAGENTA, RED, RENAME_TITLE, DATA, E2EFailure, Session, WAIT, fail,
    poll, px)

GIF_SIZE = 40  # pixels, every fixture


def check(condition, message):
    if not condition:
        fail(message)


# --- the main window ----------------------------------------------------------


def open_main_window(s):
    """Waits for the main window under its full caption and checks its size."""
    window = s.wait_window(CAPTION)
    info = s.window_info(window)
    check((info["width"], info["height"]) == INNER_SIZE,
          "inner size is %dx%d pixels, expected %dx%d (6450x4545 twips at 96 DPI)"
          % (info["width"], info["height"], INNER_SIZE[0], INNER_SIZE[1]))
    return window


def check_fixed_size_hints(s, window):
    """What a window manager reads to offer no resizing, minimising or maximising."""
    hints = s.x(["xprop", "-id", str(window), "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"])
    size = "%d by %d" % INNER_SIZE
    for bound in ("minimum", "maximum"):
        check("program specified %s size: %s" % (bound, size) in hints,
              "the window does not ask for a fixed size of %s (%s size):\n%s"
              % (size, bound, hints))
    motif = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", hints)
    check(motif, "the window sets no _MOTIF_WM_HINTS:\n" + hints)
    flags, functions = [int(v, 16) for v in motif.group(1).split(", ")[:2]]
    MWM_HINTS_FUNCTIONS, MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 1, 8, 16
    MWM_FUNC_CLOSE = 32
    check(flags & MWM_HINTS_FUNCTIONS and not functions & MWM_FUNC_ALL,
          "the window leaves every window-manager function on: %s" % motif.group(1))
    check(not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE),
          "the window lets a window manager minimise or maximise it: %s" % motif.group(1))
    check(functions & MWM_FUNC_CLOSE, "the window has no close function: %s" % motif.group(1))


def origin(s, window):
    info = s.window_info(window)
    return info["x"], info["y"]


def frame2_region(s, window):
    x, y = origin(s, window)
    return (x + FRAME2[0], y + FRAME2[1], FRAME2[2], FRAME2[3])


def wait_preview(s, window, colour, state):
    """Waits until the GIF of `colour`, and no other fixture, is centred in Frame2."""
    region = frame2_region(s, window)
    others = [c for c in FIXTURE_COLOURS if c != colour]
    # Centring from the twips rule: left = (3315 - 600) / 2, top = 3135 // 2 - 600 // 2.
    want_left = region[0] + px((3315 - GIF_SIZE * 15) / 2)
    want_top = region[1] + px(3135 // 2 - (GIF_SIZE * 15) // 2)
    last = {}

    def shown():
        s.check_running()
        shot = s.grab()
        count, box = shot.find(colour, region)
        strays = [c for c in others if shot.find(c, region)[0]]
        last.update(count=count, box=box, strays=strays)
        return shot if count == GIF_SIZE * GIF_SIZE and not strays else None

    try:
        poll("the %s GIF in the preview frame" % state, shown)
    except E2EFailure:
        s.screenshot(state + "-not-shown")
        fail("preview frame does not show exactly the %s GIF: %d of its pixels there "
             "(want %d), bounding box %s, other fixture colours there: %s"
             % (state, last.get("count", 0), GIF_SIZE * GIF_SIZE, last.get("box"),
                last.get("strays")))
    box = last["box"]
    check(box[2] - box[0] + 1 == GIF_SIZE and box[3] - box[1] + 1 == GIF_SIZE,
          "%s GIF drawn as %s, not a %d-pixel square" % (state, box, GIF_SIZE))
    check(abs(box[0] - want_left) <= 1 and abs(box[1] - want_top) <= 1,
          "%s GIF not centred in Frame2: top-left at %d,%d, expected about %.1f,%.1f"
          % (state, box[0], box[1], want_left, want_top))
    s.screenshot("preview-" + state)


def click_path_box(s, window):
    # Text1 sits in Frame1 at (300, 3840), 5175 x 255 twips.
    x, y = origin(s, window)
    s.focus(window)
    s.click(x + px(240 + 300) + 100, y + px(300 + 3840) + px(255) / 2)


def file_list_point(s, window, dx, dy):
    x, y = origin(s, window)
    return x + FILE1[0] + dx, y + FILE1[1] + dy


def first_entry(s, window):
    return file_list_point(s, window, 30, 9)


def second_entry(s, window):
    # Entries are 13 pixels high in the default font.
    return file_list_point(s, window, 30, 9 + 13)


def empty_part_of_file_list(s, window):
    # Below the few entries a test folder holds.
    return file_list_point(s, window, 60, FILE1[3] - 15)


def open_file_menu(s, window, point=None):
    """Right-clicks the file list (by default below its entries) and waits for
    the popup menu."""
    before = set(s.program_windows())
    s.focus(window)
    x, y = point or empty_part_of_file_list(s, window)
    s.click(x, y, button=3)

    def menu():
        s.check_running()
        for candidate in set(s.program_windows()) - before:
            info = s.window_info(candidate)
            # A tooltip is override-redirect too, but one line high; the menu
            # holds three entries and a separator.
            if info["override_redirect"] and info["height"] >= 50:
                return candidate
        return None

    popup = poll("the popup menu after a right click on the file list", menu)
    s.screenshot("popup-menu")
    return popup


def menu_command(s, window, accelerator):
    popup = open_file_menu(s, window)
    s.xdotool("key", accelerator)
    s.wait_window_gone(popup)


def answer_farewell_and_check_exit(s):
    box = s.wait_window(FAREWELL_TITLE)
    s.screenshot("farewell")
    check(s.program.poll() is None, "vimbrel ended before the farewell box was answered")
    s.key(box, "Return")
    status = s.wait_exit()
    check(status == 0, "vimbrel ended with status %d after the farewell box" % status)


def quit_by_menu(s, window):
    menu_command(s, window, "q")
    answer_farewell_and_check_exit(s)


def check_saved_location(s, drive, folder):
    settings = s.read_settings()
    check(settings.get("DIR1") == folder,
          "DIR1 saved as %r, expected %r" % (settings.get("DIR1"), folder))
    check(settings.get("DRIVE1") == drive,
          "DRIVE1 saved as %r, expected %r" % (settings.get("DRIVE1"), drive))


def press_and_wait_box(s, window, key, title):
    s.key(window, key)
    box = s.wait_window(title)
    return box


def answer_box(s, box, key):
    s.key(box, key)
    s.wait_window_gone(box)


# --- scenarios ----------------------------------------------------------------


def start_and_quit_by_menu(s):
    """Start restores the stored folder and previews its first GIF; Quitter in the
    popup menu says farewell, ends the program and stores the location."""
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    check(not s.visible_windows(LOAD_FAILURE_TITLE), "a 'form load' box came with a good folder")
    info = s.window_info(window)
    screen = s.grab()
    want = ((screen.width - info["width"]) // 2, (screen.height - info["height"]) // 2)
    check(abs(info["x"] - want[0]) <= 1 and abs(info["y"] - want[1]) <= 1,
          "window opened at %d,%d, not centred on the screen (%d,%d)"
          % (info["x"], info["y"], want[0], want[1]))
    check_fixed_size_hints(s, window)
    wait_preview(s, window, RED, "first")
    quit_by_menu(s, window)
    check_saved_location(s, "/", s.folder)


def animated_preview(s):
    """The preview plays an animated GIF: both frames show in turn, and again."""
    s.add_gifs({"anim.gif": "magenta-cyan.gif", "still.gif": "blue.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, MAGENTA, "animation-frame-1")
    wait_preview(s, window, CYAN, "animation-frame-2")
    wait_preview(s, window, MAGENTA, "animation-looped")
    quit_by_menu(s, window)


def fixed_width_lzw(indices):
    """Image data for 2-bit colour indices whose code table never grows: a
    clear code before every second pixel keeps every code 3 bits wide."""
    clear, end = 4, 5
    codes = []
    for i in range(0, len(indices), 2):
        codes.append(clear)
        codes.extend(indices[i:i + 2])
    codes.append(end)
    packed, bits, width = bytearray(), 0, 0
    for code in codes:
        bits |= code << width
        width += 3
        while width >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            width -= 8
    if width:
        packed.append(bits)
    data = bytearray([2])  # minimum code size
    for i in range(0, len(packed), 255):
        data.append(len(packed[i:i + 255]))
        data += packed[i:i + 255]
    return bytes(data + b"\0")


def holed_gif(size):
    """Red, with a transparent square in the middle; then, 0.2 s later, a blue
    square drawn beside it (only that square is sent); looping."""
    middle = size // 2
    hole = range(middle - 5, middle + 5)

    def control(delay_cs):  # kept after its time; index 3 is transparent
        return b"\x21\xF9\x04" + struct.pack("<BHB", (1 << 2) | 1, delay_cs, 3) + b"\0"

    def image(left, top, width, height, indices):
        return (b"\x2C" + struct.pack("<HHHHB", left, top, width, height, 0)
                + fixed_width_lzw(indices))

    first = [3 if x in hole and y in hole else 0 for y in range(size) for x in range(size)]
    return (b"GIF89a" + struct.pack("<HHBBB", size, size, 0x91, 0, 0)
            + bytes(RED + BLUE + (0, 0, 0) * 2)
            + b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
            + control(20) + image(0, 0, size, size, first)
            + control(20) + image(middle + 8, middle + 8, 10, 10, [1] * 100)
            + b"\x3B")


def transparent_preview(s):
    """While a GIF plays, its transparent pixels show Frame2 behind them, and a
    frame that only changes a square changes that square and nothing else; so
    too for a GIF larger than Frame2, of which only the middle shows."""
    os.makedirs(s.folder, exist_ok=True)
    for name, size in (("a-small.gif", GIF_SIZE), ("b-large.gif", 300)):
        with open(os.path.join(s.folder, name), "wb") as out:
            out.write(holed_gif(size))
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    region = frame2_region(s, window)
    last = {}
    # Frame2's own colour, beside the small GIF (the large one covers it all).
    behind = []

    def frame(size, with_square):
        # Where the image lies, from the centring rule (it may overflow Frame2).
        left = round(region[0] + px((3315 - size * 15) / 2))
        top = round(region[1] + px(3135 // 2 - (size * 15) // 2))
        middle = size // 2
        square = (left + middle + 8, top + middle + 8, left + middle + 17, top + middle + 17)

        def shown():
            s.check_running()
            shot = s.grab()
            if not behind:
                behind.append(shot.pixel(int(region[0]) + 8, int(region[1]) + 8))
            # The hole's inside, a pixel clear of its edges for rounding.
            hole = {shot.pixel(left + middle + dx, top + middle + dy)
                    for dy in range(-4, 4) for dx in range(-4, 4)}
            around = {shot.pixel(left + middle + d, top + middle - 8) for d in (-8, 0, 8)}
            blues, blue_box = shot.find(BLUE, region)
            last.update(behind=behind[0], hole=hole, around=around, blues=blues, blue_box=blue_box)
            placed = blue_box and all(abs(a - b) <= 1 for a, b in zip(blue_box, square))
            good = (hole == {behind[0]} and around == {RED}
                    and (blues == 100 and placed if with_square else blues == 0))
            return shot if good else None
        return shown

    for size, name in ((GIF_SIZE, "small"), (300, "large")):
        if size != GIF_SIZE:
            s.click(*second_entry(s, window))
        for state, with_square in (("holed", False), ("blue-square", True), ("holed-again", False)):
            state = "%s-%s" % (name, state)
            try:
                poll("the %s frame" % state, frame(size, with_square))
            except E2EFailure:
                s.screenshot(state + "-not-shown")
                fail("the %s frame never showed as it should: Frame2 behind is %s, the hole "
                     "shows %s, red around it %s, %d blue pixels in %s"
                     % (state, last.get("behind"), last.get("hole"), last.get("around"),
                        last.get("blues", 0), last.get("blue_box")))
            s.screenshot("preview-" + state)
    quit_by_menu(s, window)


def solid_frames_gif(size, colours, delay_cs):
    """One whole frame per colour (at most three), `delay_cs` each, looping."""
    control = b"\x21\xF9\x04" + struct.pack("<BHB", 1 << 2, delay_cs, 0) + b"\0"
    body = b""
    for index in range(len(colours)):
        body += (control + b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
                 + fixed_width_lzw([index] * (size * size)))
    table = b"".join(bytes(c) for c in colours) + bytes(3 * (4 - len(colours)))
    return (b"GIF89a" + struct.pack("<HHBBB", size, size, 0x91, 0, 0) + table
            + b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00" + body + b"\x3B")


def png_pixels(path):
    """Width, height and RGBA rows of an 8-bit RGBA PNG, unfiltered."""
    with open(path, "rb") as source:
        data = source.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, kind, _, _, interlace = header
    check((depth, kind, interlace) == (8, 6, 0),
          "%s is not 8-bit RGBA without interlacing: %s" % (path, header))
    raw, stride, rows, prior = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = prior[i]
            c = prior[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(row))
        prior = row
    return width, height, rows


def frame_control(s):
    """Space holds the frame on show; '.' shows the next one and ',' the same
    pixels as before; Ctrl+S saves the frame on show as NAME-N.png through the
    save box; Space plays on."""
    colours = [RED, GREEN, BLUE]
    os.makedirs(s.folder, exist_ok=True)
    with open(os.path.join(s.folder, "trio.gif"), "wb") as out:
        out.write(solid_frames_gif(GIF_SIZE, colours, 30))
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    region = frame2_region(s, window)
    wait_preview(s, window, RED, "playing")

    def on_show():
        shot = s.grab()
        for index, colour in enumerate(colours):
            count, box = shot.find(colour, region)
            if count == GIF_SIZE * GIF_SIZE:
                pixels = [shot.pixel(x, y) for y in range(box[1], box[3] + 1)
                          for x in range(box[0], box[2] + 1)]
                return index, pixels
        return None, None

    s.key(window, "space")
    time.sleep(0.5)
    held, before = on_show()
    check(held is not None, "no whole frame on show once paused")
    s.screenshot("paused")
    time.sleep(1.2)  # four delays
    check(on_show()[0] == held, "the pause did not hold frame %d" % (held + 1))

    s.key(window, "period")
    following = (held + 1) % len(colours)
    wait_preview(s, window, colours[following], "stepped-forward")
    s.key(window, "comma")
    wait_preview(s, window, colours[held], "stepped-back")
    index, after = on_show()
    check(index == held and after == before,
          "stepping forward then back did not give the same pixels back")

    s.key(window, "ctrl+s")
    box = s.wait_window("Enregistrer l'image")
    saved = os.path.join(s.folder, "trio-%d.png" % (held + 1))
    answer_box(s, box, "Return")
    poll("the saved frame " + saved, lambda: os.path.exists(saved) or None)
    width, height, rows = png_pixels(saved)
    check((width, height) == (GIF_SIZE, GIF_SIZE),
          "the PNG is %dx%d, not the GIF's %dx%d" % (width, height, GIF_SIZE, GIF_SIZE))
    want = bytes(colours[held]) + b"\xFF"
    check(all(row == want * GIF_SIZE for row in rows),
          "the PNG does not hold frame %d's colour %s" % (held + 1, colours[held]))

    # The same name again: the box asks before replacing; No leaves the file.
    with open(saved, "wb") as out:
        out.write(b"kept")
    s.key(window, "ctrl+s")
    box = s.wait_window("Enregistrer l'image")
    s.key(box, "Return")
    question = poll("a question before replacing " + saved,
                    lambda: ([w for w in s.program_windows() if w not in (window, box)]
                             or [None])[0])
    s.screenshot("replace-question")
    answer_box(s, question, "Escape")
    answer_box(s, box, "Escape")
    with open(saved, "rb") as source:
        check(source.read() == b"kept", "the saved frame was replaced without asking")

    s.key(window, "space")
    wait_preview(s, window, colours[following], "playing-again")
    quit_by_menu(s, window)


def frame_label(s):
    """Paused, the label "Pause · n/N · ..." shows over a GIF larger than the
    preview frame, inside the frame's border, and goes at normal play."""
    colours = [RED, GREEN, BLUE]
    size = 300
    os.makedirs(s.folder, exist_ok=True)
    with open(os.path.join(s.folder, "large.gif"), "wb") as out:
        out.write(solid_frames_gif(size, colours, 30))
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    x, y, width, height = (int(v) for v in frame2_region(s, window))
    # A band across the label's lower half, inside the border.
    band = (x + 4, y + height - 10, width - 8, 5)
    band_pixels = band[2] * band[3]

    def gif_in_band(shot):
        return sum(shot.find(colour, band)[0] for colour in colours)

    def covered():
        shot = s.grab()
        return shot if gif_in_band(shot) == band_pixels else None

    poll("the GIF over the whole foot of the preview frame", covered)
    s.key(window, "space")

    shot = wait_label(s, band, colours)
    # The GIF still shown above the label.
    above = (x + 4, y + height // 2, width - 8, 1)
    check(sum(shot.find(colour, above)[0] for colour in colours) == width - 8,
          "the GIF is not shown above the label")
    # The frame's border stays the frame's: the label paints inside it.
    for corner_x, corner_y in ((x + width - 1, y + height - 12), (x + 20, y + height - 1)):
        check(shot.pixel(corner_x, corner_y) not in [shot.pixel(band[0] + 1, band[1])],
              "the label paints over the frame's border at %d,%d" % (corner_x, corner_y))

    s.key(window, "space")
    poll("the GIF over the foot of the preview frame again", covered)
    quit_by_menu(s, window)


def wait_label(s, band, colours, timeout=WAIT):
    """Waits until the frame's label hides the GIF of `colours` in `band`, a
    band across the label, and checks that it holds text there; returns
    the screenshot."""

    def labelled():
        shot = s.grab()
        return shot if not any(shot.find(colour, band)[0] for colour in colours) else None

    try:
        shot = poll("the frame's label over the paused GIF", labelled, timeout=timeout)
    except E2EFailure:
        s.screenshot("label-hidden")
        raise
    s.screenshot("paused-label")
    shades = {shot.pixel(x, y) for y in range(band[1], band[1] + band[3])
              for x in range(band[0], band[0] + band[2])}
    check(len(shades) >= 2, "the label's band is one flat colour: no text there")
    return shot


def first_run_without_settings(s):
    """With no settings the program's own folder is shown with its first GIF,
    no box comes up, and the location is stored at the end."""
    # A copy of the program in a folder of GIFs, so that its folder has some.
    program_folder = os.path.join(s.root, "program folder")
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif"}, program_folder)
    program = os.path.join(program_folder, "vimbrel")
    shutil.copy2(s.exe, program)
    s.start_program(program)
    window = open_main_window(s)
    check(not s.visible_windows(LOAD_FAILURE_TITLE), "a 'form load' box showed on a first run")
    wait_preview(s, window, RED, "first-run")
    quit_by_menu(s, window)
    check_saved_location(s, "/", program_folder)


def stored_folder_missing(s):
    """A stored folder that is gone is reported in a 'form load' box before the
    window shows; the window opens all the same."""
    s.add_gifs({"a.gif": "red.gif"})
    s.write_settings("/", os.path.join(s.root, "gone folder"))
    s.start_program()
    box = s.wait_window(LOAD_FAILURE_TITLE)
    s.screenshot("form-load-box")
    check(not s.visible_windows(CAPTION), "the main window showed before the 'form load' box")
    answer_box(s, box, "Return")
    window = open_main_window(s)
    s.screenshot("opened-after-failure")
    check(not s.visible_windows(LOAD_FAILURE_TITLE), "the 'form load' box came back")
    quit_by_menu(s, window)


def open_gif_from_command_line(s):
    """`vimbrel FOLDER/b.gif`, as a file manager's "Open with" runs it, opens that
    folder with b.gif selected and previewed, not the stored folder nor the
    first GIF; that folder is the one stored for the next start."""
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif", "c.gif": "green.gif"})
    stored = os.path.join(s.root, "stored folder")
    s.add_gifs({"z.gif": "magenta-cyan.gif"}, stored)
    s.write_settings("/", stored)
    b_path = os.path.join(s.folder, "b.gif")
    s.start_program(arguments=[b_path])
    window = open_main_window(s)
    check(not s.visible_windows(LOAD_FAILURE_TITLE), "a 'form load' box came with a good GIF")
    wait_preview(s, window, BLUE, "b-from-command-line")
    # The delete box names the selected file: b.gif is the selection, not only the preview.
    box = press_and_wait_box(s, window, "Delete", b_path)
    answer_box(s, box, "Escape")
    quit_by_menu(s, window)
    check_saved_location(s, "/", s.folder)


def help_key(s):
    """F1 shows the key help from anywhere, the path box included; ordinary
    letters run nothing."""
    s.add_gifs({"a.gif": "red.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")
    # Had "." "p" or "q" opened a box, it would take the F1 and no help would show.
    s.key(window, "period", "p", "q")
    box = press_and_wait_box(s, window, "F1", HELP_TITLE)
    s.screenshot("help-box")
    others = set(s.program_windows()) - {window, box}
    check(not [w for w in others if s.window_name(w)],
          "other windows came up with the help box: %s" % [s.window_name(w) for w in others])
    answer_box(s, box, "Return")

    click_path_box(s, window)
    box = press_and_wait_box(s, window, "F1", HELP_TITLE)
    s.screenshot("help-box-from-path-box")
    answer_box(s, box, "Return")
    check(s.program.poll() is None, "vimbrel ended after the help box")
    quit_by_menu(s, window)


def delete_files(s):
    """Delete asks with the file's full path as title; Escape keeps the file, OK
    moves it to the trash and previews the neighbour; the menu entry does the same."""
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif", "c.gif": "green.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")

    a_path = os.path.join(s.folder, "a.gif")
    box = press_and_wait_box(s, window, "Delete", a_path)
    s.screenshot("delete-confirmation")
    answer_box(s, box, "Escape")
    check(s.folder_names() == ["a.gif", "b.gif", "c.gif"],
          "Escape in the confirmation still changed the folder: %s" % s.folder_names())
    wait_preview(s, window, RED, "kept-after-escape")

    # The window sees Delete before the path box does.
    click_path_box(s, window)
    box = press_and_wait_box(s, window, "Delete", a_path)
    answer_box(s, box, "Escape")
    check(s.folder_names() == ["a.gif", "b.gif", "c.gif"],
          "Escape after Delete in the path box changed the folder: %s" % s.folder_names())

    box = press_and_wait_box(s, window, "Delete", a_path)
    answer_box(s, box, "Return")
    poll("a.gif to leave the folder", lambda: "a.gif" not in s.folder_names())
    check(s.folder_names() == ["b.gif", "c.gif"], "folder after delete: %s" % s.folder_names())
    check(s.trashed_names() == ["a.gif"],
          "trash after delete holds %s, expected a.gif" % s.trashed_names())
    wait_preview(s, window, BLUE, "neighbour-after-delete")

    # A right click on c.gif leaves b.gif selected, and the menu acts on it.
    popup = open_file_menu(s, window, second_entry(s, window))
    s.xdotool("key", "s")
    box = s.wait_window(os.path.join(s.folder, "b.gif"))
    s.wait_window_gone(popup)
    answer_box(s, box, "Return")
    poll("b.gif to leave the folder", lambda: "b.gif" not in s.folder_names())
    check(s.trashed_names() == ["a.gif", "b.gif"], "trash holds %s" % s.trashed_names())
    wait_preview(s, window, GREEN, "neighbour-after-menu-delete")

    quit_by_menu(s, window)
    check_saved_location(s, "/", s.folder)


def rename_files(s):
    """F2 offers the current name; Escape renames nothing; a new name renames the
    file on disk and the entry now at the same place is previewed."""
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")

    box = press_and_wait_box(s, window, "F2", RENAME_TITLE)
    s.screenshot("rename-box")
    answer_box(s, box, "Escape")
    check(s.folder_names() == ["a.gif", "b.gif"],
          "Escape in the rename box changed the folder: %s" % s.folder_names())

    # Typing before the offered text proves the offer was exactly "a.gif".
    box = press_and_wait_box(s, window, "F2", RENAME_TITLE)
    s.key(box, "Home")
    s.type_text("z")
    s.screenshot("rename-typed")
    answer_box(s, box, "Return")
    poll("a.gif renamed to za.gif", lambda: s.folder_names() == ["b.gif", "za.gif"])
    wait_preview(s, window, BLUE, "same-place-after-rename")

    popup = open_file_menu(s, window)
    s.xdotool("key", "r")
    box = s.wait_window(RENAME_TITLE)
    s.wait_window_gone(popup)
    s.key(box, "ctrl+a")
    s.type_text("zz.gif")
    answer_box(s, box, "Return")
    poll("b.gif renamed to zz.gif", lambda: s.folder_names() == ["za.gif", "zz.gif"])
    wait_preview(s, window, RED, "same-place-after-menu-rename")

    quit_by_menu(s, window)
    check_saved_location(s, "/", s.folder)


def wait_launches(s, count, what):
    poll(what, lambda: len(s.launches()) >= count)
    # One double-click must give one launch, not one per click.
    time.sleep(0.5)
    check(len(s.launches()) == count,
          "file manager started %d times, expected %d: %s"
          % (len(s.launches()), count, s.launches()))


def browse_folders(s):
    """Opening a sub-folder in the directory list moves the file list there,
    with nothing selected, and leaves the preview alone until a file is picked;
    the new folder is stored."""
    s.add_gifs({"a.gif": "red.gif"})
    sub = os.path.join(s.folder, "sub")
    s.add_gifs({"g.gif": "green.gif"}, sub)
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")

    # Dir1 sits in Frame1 at (300, 720), 1575 x 765 twips. Its last entry is
    # the current folder's only sub-folder, wherever the list is scrolled;
    # Enter opens it.
    x, y = origin(s, window)
    s.focus(window)
    s.click(x + px(240 + 300) + 40, y + px(300 + 720) + 10)
    s.xdotool("key", "End", "Return")
    # Keys are handled in order: once the help box is up, the folder is open.
    box = press_and_wait_box(s, window, "F1", HELP_TITLE)
    answer_box(s, box, "Return")
    wait_preview(s, window, RED, "kept-after-folder-change")

    # Nothing is selected in the new folder: the frame hands over the folder
    # and a trailing separator, not the file still previewed.
    fx, fy, _, _ = frame2_region(s, window)
    s.click(fx + 8, fy + 8, repeat=2)
    wait_launches(s, 1, "the file manager after a double-click on the preview frame")
    check(s.launches() == [[sub + "/"]],
          "double-click on the preview frame with nothing selected launched %r, expected %r"
          % (s.launches(), [[sub + "/"]]))

    x, y = first_entry(s, window)
    s.click(x, y)
    wait_preview(s, window, GREEN, "file-of-sub-folder")
    quit_by_menu(s, window)
    check_saved_location(s, "/", sub)


def open_in_file_manager(s):
    """A double-click on a file opens the folder, one on the preview frame the
    file, each handed to the file manager as one unsplit argument."""
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")

    s.focus(window)
    x, y = first_entry(s, window)
    s.click(x, y, repeat=2)
    wait_launches(s, 1, "the file manager after a double-click on a file")
    check(s.launches()[0] == [s.folder],
          "double-click on a file launched with %r, expected the one argument %r"
          % (s.launches()[0], s.folder))

    # A corner of Frame2, away from the centred image.
    fx, fy, _, _ = frame2_region(s, window)
    s.click(fx + 8, fy + 8, repeat=2)
    wait_launches(s, 2, "the file manager after a double-click on the preview frame")
    check(s.launches()[1] == [os.path.join(s.folder, "a.gif")],
          "double-click on the preview frame launched with %r, expected the one argument %r"
          % (s.launches()[1], os.path.join(s.folder, "a.gif")))
    s.screenshot("after-launches")
    check(s.program.poll() is None, "vimbrel ended after launching the file manager")
    quit_by_menu(s, window)


def close_by_window_manager(s):
    """Alt+F4 under a window manager says farewell, ends the program and stores
    the location, as Quitter does."""
    s.add_gifs({"a.gif": "red.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first-managed")
    s.key(window, "alt+F4")
    answer_farewell_and_check_exit(s)
    check_saved_location(s, "/", s.folder)


def file_list_rows(s, window):
    """How many entries the file list shows, from the screen: rows with
    anything on them other than the list's own background."""
    x, y = origin(s, window)
    left, top = x + FILE1[0] + 4, y + FILE1[1] + 3
    shot = s.grab()
    background = shot.pixel(int(left + 60), int(y + FILE1[1] + FILE1[3] - 8))
    rows = 0
    while rows < 10:
        band = [shot.pixel(int(left + dx), int(top + 13 * rows + dy))
                for dx in range(0, 90, 2) for dy in range(2, 11)]
        if all(p == background for p in band):
            break
        rows += 1
    return rows


def follow_folder(s):
    """GIFs another program adds or removes show in the file list by themselves:
    the selection stays on its file, and when that file goes, the entry before
    it is selected and previewed."""
    s.add_gifs({"a.gif": "red.gif", "c.gif": "blue.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")
    s.focus(window)
    s.click(*second_entry(s, window))
    wait_preview(s, window, BLUE, "second")
    check(file_list_rows(s, window) == 2,
          "the file list shows %d rows for a.gif and c.gif" % file_list_rows(s, window))

    s.add_gifs({"b.gif": "green.gif"})
    poll("b.gif to show in the file list", lambda: file_list_rows(s, window) == 3, timeout=5)
    s.screenshot("outside-add")
    wait_preview(s, window, BLUE, "kept-after-outside-add")
    # The selection stayed on c.gif, now third: the entry above it is the new one.
    s.key(window, "Up")
    wait_preview(s, window, GREEN, "added-entry")

    os.remove(os.path.join(s.folder, "b.gif"))
    wait_preview(s, window, RED, "entry-before-after-outside-remove")
    poll("b.gif to leave the file list", lambda: file_list_rows(s, window) == 2, timeout=5)
    s.check_running()
    quit_by_menu(s, window)


def status_strip(s, window):
    """The pixels of SB1, docked at the window's top: 6450 x 375 twips."""
    x, y = origin(s, window)
    shot = s.grab()
    return [shot.pixel(int(x + dx), int(y + dy))
            for dy in range(2, int(px(375)) - 2) for dx in range(int(px(6450)))]


def padded(fixture, length):
    """The fixture GIF grown to `length` bytes by a comment before its trailer."""
    with open(os.path.join(DATA, fixture), "rb") as source:
        gif = source.read()
    comment = bytearray(b"\x21\xFE")
    left = length - len(gif) - 3
    while left > 0:
        size = min(255, left - 1)
        comment += bytes([size]) + b"x" * size
        left -= size + 1
    return gif[:-1] + bytes(comment) + b"\0" + gif[-1:]


def shown_gif_rewritten(s):
    """The GIF on show, changed on disk by another program, is shown anew with
    its new weight, without moving the selection: rewritten in place, replaced
    by a rename, then rewritten as bytes that are no GIF."""
    s.add_gifs({"a.gif": "red.gif", "b.gif": "green.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")
    first_status = status_strip(s, window)
    shown = os.path.join(s.folder, "a.gif")

    region = frame2_region(s, window)
    started = time.monotonic()
    with open(shown, "wb") as out:  # same name, same file, new bytes
        out.write(padded("blue.gif", 3210))
    poll("the rewritten GIF", lambda: s.grab().find(BLUE, region)[0] > 0)
    # A figure for the log, not a limit: the watcher reports within a second.
    print("rewritten GIF on screen %.2f s after the write" % (time.monotonic() - started))
    wait_preview(s, window, BLUE, "rewritten-in-place")
    poll("the weight of the rewritten GIF in the status line",
         lambda: status_strip(s, window) != first_status)
    rewritten_status = status_strip(s, window)
    s.screenshot("rewritten-status")

    part = shown + ".part"
    shutil.copyfile(os.path.join(DATA, "red.gif"), part)
    os.replace(part, shown)
    wait_preview(s, window, RED, "replaced-by-rename")
    # The first file's weight again, drawn the same way.
    poll("the first weight back in the status line",
         lambda: status_strip(s, window) == first_status)

    with open(shown, "wb") as out:
        out.write(bytes(range(256)) * 8)
    poll("the preview to give up the GIF that is no GIF any more",
         lambda: all(s.grab().find(c, region)[0] == 0 for c in FIXTURE_COLOURS))
    poll("the status line to change from the last GIF's",
         lambda: status_strip(s, window) not in (first_status, rewritten_status))
    s.screenshot("unreadable")

    # The selection never moved: the entry below it is b.gif.
    s.focus(window)
    s.key(window, "Down")
    wait_preview(s, window, GREEN, "entry-below")
    quit_by_menu(s, window)


def clipboard(s, target):
    """What the clipboard's owner gives for `target`, as bytes (None: refused)."""
    result = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target],
                            env=s.environment(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
    return result.stdout if result.returncode == 0 else None


def wait_popup(s, before, what):
    def menu():
        s.check_running()
        for candidate in set(s.program_windows()) - before:
            info = s.window_info(candidate)
            if info["override_redirect"] and info["height"] >= 50:
                return candidate, info
        return None

    return poll("the popup menu after " + what, menu)


def copy_menu_keys_and_undo(s):
    """Ctrl+C puts the selected GIF on the clipboard as a file and as GIF bytes;
    Shift+F10 and the Menu key open the file menu at the selected entry; a
    delete from that menu goes to the trash and Ctrl+Z brings the file back,
    selected and previewed."""
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif", "c.gif": "green.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = open_main_window(s)
    wait_preview(s, window, RED, "first")
    a_path = os.path.join(s.folder, "a.gif")

    s.key(window, "ctrl+c")
    uris = poll("the clipboard to offer a.gif as a file",
                lambda: clipboard(s, "text/uri-list"))
    check(uris.decode().strip() == pathlib.Path(a_path).as_uri(),
          "the clipboard's file is %r, expected %s" % (uris, a_path))
    with open(os.path.join(DATA, "red.gif"), "rb") as source:
        red_bytes = source.read()
    check(clipboard(s, "image/gif") == red_bytes,
          "the clipboard's image/gif is not the bytes of a.gif")

    # Shift+F10: the menu stands at the selected entry, the first one.
    x, y = origin(s, window)
    before = set(s.program_windows())
    s.key(window, "shift+F10")
    popup, info = wait_popup(s, before, "Shift+F10")
    s.screenshot("popup-shift-f10")
    entry_left, entry_top = x + FILE1[0], y + FILE1[1]
    check(abs(info["x"] - entry_left) <= 4 and entry_top < info["y"] <= entry_top + 30,
          "the Shift+F10 menu opened at %d,%d, not under the first entry at %d,%d"
          % (info["x"], info["y"], entry_left, entry_top))
    s.xdotool("key", "Escape")
    s.wait_window_gone(popup)

    before = set(s.program_windows())
    s.key(window, "Menu")
    popup, _ = wait_popup(s, before, "the Menu key")
    s.xdotool("key", "s")
    box = s.wait_window(a_path)
    s.wait_window_gone(popup)
    answer_box(s, box, "Return")
    poll("a.gif to leave the folder", lambda: "a.gif" not in s.folder_names())
    check(s.trashed_names() == ["a.gif"], "trash after delete holds %s" % s.trashed_names())
    wait_preview(s, window, BLUE, "neighbour-after-delete")

    s.key(window, "ctrl+z")
    poll("a.gif to come back", lambda: "a.gif" in s.folder_names())
    check(s.folder_names() == ["a.gif", "b.gif", "c.gif"], "folder after undo: %s" % s.folder_names())
    check(s.trashed_names() == [], "trash after undo still holds %s" % s.trashed_names())
    info_folder = os.path.join(s.data_home, "Trash", "info")
    check(not os.listdir(info_folder), "the trash still records %s" % os.listdir(info_folder))
    wait_preview(s, window, RED, "restored-and-selected")

    quit_by_menu(s, window)


SCENARIOS = {
    "start_and_quit_by_menu": (start_and_quit_by_menu, False),
    "animated_preview": (animated_preview, False),
    "transparent_preview": (transparent_preview, False),
    "first_run_without_settings": (first_run_without_settings, False),
    "stored_folder_missing": (stored_folder_missing, False),
    "open_gif_from_command_line": (open_gif_from_command_line, False),
    "help_key": (help_key, False),
    "delete_files": (delete_files, False),
    "rename_files": (rename_files, False),
    "browse_folders": (browse_folders, False),
    "open_in_file_manager": (open_in_file_manager, False),
    "close_by_window_manager": (close_by_window_manager, True),
    "follow_folder": (follow_folder, False),
    "shown_gif_rewritten": (shown_gif_rewritten, False),
    "copy_menu_keys_and_undo": (copy_menu_keys_and_undo, False),
    "frame_control": (frame_control, False),
    "frame_label": (frame_label, False),
}


def main(argv):
    if len(argv) != 4 or argv[1] not in SCENARIOS:
        print("usage: %s {%s} PATH_TO_VIMBREL ARTEFACT_FOLDER"
              % (argv[0], "|".join(SCENARIOS)), file=sys.stderr)
        return 2
    name, exe, artifacts = argv[1:]
    if not os.access(exe, os.X_OK):
        print("FAIL %s: no executable at %s" % (name, exe), file=sys.stderr)
        return 1
    scenario, window_manager = SCENARIOS[name]
    try:
        with Session(name, exe, artifacts, window_manager=window_manager) as s:
            scenario(s)
    except E2EFailure as failure:
        folder = os.path.join(os.path.abspath(artifacts), name)
        print("FAIL %s: %s\nscreenshots and logs: %s" % (name, failure, folder), file=sys.stderr)
        log = os.path.join(folder, "vimbrel.log")
        if os.path.exists(log) and os.path.getsize(log):
            with open(log, encoding="utf-8", errors="replace") as source:
                print("vimbrel's output, last lines:\n" + "".join(source.readlines()[-20:]),
                      file=sys.stderr)
        return 1
    print("PASS %s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

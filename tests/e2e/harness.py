# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real vimbrel program in a private Xvfb with xdotool.

Every session gets its own X server, home, settings, trash and fixture folder,
and tears all of it down however the test ends (failure, exception, SIGTERM
from CTest's timeout). Waiting is done by polling with a deadline.
"""

import configparser
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

CAPTION = "Vimbrel Mini-Gestionnaire de Gifs Animés v:1.1.0"
FAREWELL_TITLE = "***{:-) Kénavo"
HELP_TITLE = "AIDE Vimbrel"
RENAME_TITLE = "MODIFICATION"
LOAD_FAILURE_TITLE = "form load"

# Colours of the fixture GIFs; nothing else on the screen uses them.
RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 255, 0)
# magenta-cyan.gif: two frames of 0.2 s, looping.
MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)
FIXTURE_COLOURS = (RED, BLUE, GREEN, MAGENTA, CYAN)

TWIPS_PER_PIXEL = 15  # at 96 DPI


def px(twips):
    return twips / TWIPS_PER_PIXEL


# Places inside the window's inner area, in pixels, from the window layout:
# Frame1 at (240, 300); Frame2 at (2160, 300) inside Frame1, 3315 x 3135;
# File1 at (300, 1560) inside Frame1, 1575 x 1845.
FRAME2 = (px(240 + 2160), px(300 + 300), px(3315), px(3135))
FILE1 = (px(240 + 300), px(300 + 1560), px(1575), px(1845))
INNER_SIZE = (px(6450), px(4545))

WAIT = 15.0  # seconds; generous for a loaded CI machine, never slept in full


class E2EFailure(Exception):
    pass


def fail(message):
    raise E2EFailure(message)


def poll(what, condition, timeout=WAIT, interval=0.05):
    """Returns the first true value of condition(), or fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def _die_with_parent():
    # A child must not outlive the test run when CTest kills the test hard.
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    except OSError:
        pass


def _ere_escape(text):
    return re.sub(r"([\\.\[\]()*+?{}|^$])", r"\\\1", text)


class Screenshot:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # RGB bytes, row by row

    @classmethod
    def from_ppm(cls, data):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos : pos + 1].isspace():
                pos += 1
            if data[pos : pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end : end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            fail("unexpected screenshot format %r" % fields)
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[pos : pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i : i + 3])

    def find(self, colour, region=None):
        """Count and bounding box (x0, y0, x1, y1 inclusive) of a colour."""
        x0, y0, w, h = region if region else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(x0 + w)), min(self.height, int(y0 + h))
        target = bytes(colour)
        count = 0
        box = None
        for y in range(y0, y1):
            row = self.pixels[(y * self.width + x0) * 3 : (y * self.width + x1) * 3]
            start = 0
            while True:
                i = row.find(target, start)
                if i < 0:
                    break
                if i % 3:
                    start = i + 1
                    continue
                x = x0 + i // 3
                count += 1
                if box is None:
                    box = [x, y, x, y]
                else:
                    box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
                start = i + 3
        return count, (tuple(box) if box else None)

    def save_png(self, path):
        raw = b"".join(
            b"\x00" + self.pixels[y * self.width * 3 : (y + 1) * self.width * 3]
            for y in range(self.height)
        )

        def chunk(kind, body):
            return (
                struct.pack(">I", len(body))
                + kind
                + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
            )

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", header))
            out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            out.write(chunk(b"IEND", b""))


class Session:
    """One run of the program in its own X server and sandbox."""

    def __init__(self, scenario, exe, artifacts, window_manager=False):
        self.scenario = scenario
        self.exe = os.path.realpath(exe)
        self.artifacts = os.path.join(os.path.abspath(artifacts), scenario)
        self.window_manager = window_manager
        self.shot_number = 0
        self.children = []
        self.program = None
        self.xvfb = None
        self.display = None
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="vimbrel-e2e-"))
        self.home = os.path.join(self.root, "home")
        self.config_home = os.path.join(self.root, "config")
        self.data_home = os.path.join(self.root, "data")
        self.runtime_dir = os.path.join(self.root, "runtime")
        self.bin_dir = os.path.join(self.root, "bin")
        # A blank in the folder name proves that paths are never split.
        self.folder = os.path.join(self.root, "gif folder")
        self.launch_record = os.path.join(self.root, "launched.txt")
        for folder in (self.home, self.config_home, self.data_home, self.bin_dir, self.folder):
            os.makedirs(folder)
        os.makedirs(self.runtime_dir, mode=0o700)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self._write_file_manager_stand_in()

    # --- lifetime -----------------------------------------------------------

    def __enter__(self):
        signal.signal(signal.SIGTERM, _raise_on_signal)
        signal.signal(signal.SIGINT, _raise_on_signal)
        try:
            self._start_xvfb()
            if self.window_manager:
                self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None and self.display is not None:
            try:
                self.screenshot("failure")
            except Exception as error:  # the report of the first fault matters more
                print("no failure screenshot: %s" % error, file=sys.stderr)
        self.close()
        return False

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        self.children = []
        shutil.rmtree(self.root, ignore_errors=True)

    def _start_xvfb(self):
        for tool in ("Xvfb", "xdotool", "xwininfo", "xprop", "import"):
            if shutil.which(tool) is None:
                fail("%s is not installed (scripts/install-deps.sh --test installs it)" % tool)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=self._log("xvfb"), stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent)
        self.children.append(self.xvfb)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.xvfb.poll() is not None:
                os.close(read_end)
                fail("Xvfb did not start (see %s)" % self._log_path("xvfb"))
            part = os.read(read_end, 16)
            if not part:
                os.close(read_end)
                fail("Xvfb closed its display pipe (see %s)" % self._log_path("xvfb"))
            number += part
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def _start_window_manager(self):
        if shutil.which("openbox") is None:
            fail("openbox is not installed (scripts/install-deps.sh --test installs it)")
        wm = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.environment(),
            stdin=subprocess.DEVNULL, stdout=self._log("openbox"),
            stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.children.append(wm)
        poll("openbox to manage the screen",
             lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                           check=False))

    def _log_path(self, name):
        return os.path.join(self.artifacts, name + ".log")

    def _log(self, name):
        return open(self._log_path(name), "ab")

    def environment(self):
        env = {
            "PATH": self.bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
        }
        if self.display:
            env["DISPLAY"] = self.display
        return env

    # --- fixtures -----------------------------------------------------------

    def add_gifs(self, names, folder=None):
        """Copies fixture GIFs into the folder: {name in folder: fixture name}."""
        folder = folder or self.folder
        os.makedirs(folder, exist_ok=True)
        for name, fixture in names.items():
            shutil.copyfile(os.path.join(DATA, fixture), os.path.join(folder, name))

    def folder_names(self):
        return sorted(os.listdir(self.folder))

    def trashed_names(self):
        trash = os.path.join(self.data_home, "Trash", "files")
        return sorted(os.listdir(trash)) if os.path.isdir(trash) else []

    @property
    def settings_path(self):
        return os.path.join(self.config_home, "QUORVEL", "Vimbrel.ini")

    def write_settings(self, drive, folder):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w", encoding="utf-8") as out:
            out.write("[Vimbrel]\nDIR1=%s\nDRIVE1=%s\n" % (folder, drive))

    def read_settings(self):
        if not os.path.exists(self.settings_path):
            fail("no settings file at %s" % self.settings_path)
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.settings_path, encoding="utf-8")
        if not parser.has_section("Vimbrel"):
            fail("settings file has no [Vimbrel] group:\n" + _read(self.settings_path))
        values = {}
        for key, value in parser.items("Vimbrel"):
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            values[key] = value
        return values

    def _write_file_manager_stand_in(self):
        # Records each launch: its arguments one per line, then an end marker.
        script = os.path.join(self.bin_dir, "xdg-open")
        with open(script, "w") as out:
            out.write('#!/bin/sh\n'
                      'for argument in "$@"; do printf \'%%s\\n\' "$argument"; done >> "%s"\n'
                      'echo "<end of call>" >> "%s"\n' % (self.launch_record, self.launch_record))
        os.chmod(script, 0o755)

    def launches(self):
        """The recorded file-manager calls, each a list of arguments."""
        if not os.path.exists(self.launch_record):
            return []
        calls, current = [], []
        for line in _read(self.launch_record).split("\n")[:-1]:
            if line == "<end of call>":
                calls.append(current)
                current = []
            else:
                current.append(line)
        return calls

    # --- the program --------------------------------------------------------

    def start_program(self, exe=None, arguments=()):
        self.program = subprocess.Popen(
            [exe or self.exe] + list(arguments), cwd=self.home, env=self.environment(),
            stdin=subprocess.DEVNULL, stdout=self._log("vimbrel"),
            stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        return self.program

    def check_running(self):
        if self.program is not None and self.program.poll() is not None:
            fail("vimbrel exited unexpectedly with status %s (log: %s)"
                 % (self.program.returncode, self._log_path("vimbrel")))

    def wait_exit(self, timeout=WAIT):
        try:
            return self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            fail("vimbrel did not end within %.0f s" % timeout)

    # --- X ------------------------------------------------------------------

    def x(self, command, check=True):
        try:
            result = subprocess.run(command, env=self.environment(), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
        except subprocess.TimeoutExpired:
            fail("%s did not finish within %.0f s" % (" ".join(command), WAIT))
        if check and result.returncode != 0:
            fail("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                         result.stderr.decode(errors="replace").strip()))
        return result.stdout.decode("utf-8", errors="replace")

    def xdotool(self, *arguments):
        return self.x(["xdotool"] + [str(a) for a in arguments])

    def window_name(self, window):
        return self.x(["xdotool", "getwindowname", str(window)], check=False).rstrip("\n")

    def visible_windows(self, title):
        """Ids of the mapped windows whose title is exactly `title`."""
        found = self.x(["xdotool", "search", "--onlyvisible", "--name",
                        "^" + _ere_escape(title) + "$"], check=False).split()
        return [w for w in found if self.window_name(w) == title]

    def wait_window(self, title, timeout=WAIT):
        def appeared():
            self.check_running()
            windows = self.visible_windows(title)
            return windows[0] if windows else None

        return poll("a window titled %r" % title, appeared, timeout)

    def wait_window_gone(self, window, timeout=WAIT):
        def gone():
            result = subprocess.run(["xwininfo", "-id", str(window)], env=self.environment(),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=WAIT)
            return result.returncode != 0 or "IsViewable" not in result.stdout.decode()

        poll("window %s to close" % window, gone, timeout)

    def program_windows(self):
        """Mapped windows of the program (its menus and boxes included), not
        the child windows inside them, such as the preview's own surface."""
        if self.program is None:
            return []
        found = self.x(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                       check=False).split()
        return [w for w in found if self.parent_window(w) not in found]

    def parent_window(self, window):
        text = self.x(["xwininfo", "-children", "-id", str(window)], check=False)
        match = re.search(r"Parent window id:\s*(0x[0-9a-fA-F]+)", text)
        return str(int(match.group(1), 16)) if match else None

    def window_info(self, window):
        text = self.x(["xwininfo", "-id", str(window)])

        def number(label):
            match = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(label), text, re.M)
            if not match:
                fail("xwininfo gave no %s for %s:\n%s" % (label, window, text))
            return int(match.group(1))

        return {
            "x": number("Absolute upper-left X"),
            "y": number("Absolute upper-left Y"),
            "width": number("Width"),
            "height": number("Height"),
            "override_redirect": bool(re.search(r"Override Redirect State:\s*yes", text)),
        }

    def focus(self, window):
        if self.window_manager:
            self.xdotool("windowactivate", "--sync", window)
        else:
            self.xdotool("windowfocus", "--sync", window)

    def key(self, window, *keys):
        """Gives `window` the focus, then types the keys through XTEST."""
        self.focus(window)
        self.xdotool("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", "--", text)

    def pointer(self):
        found = re.search(r"x:(-?\d+) y:(-?\d+)", self.xdotool("getmouselocation"))
        return int(found.group(1)), int(found.group(2))

    def click(self, x, y, button=1, repeat=1):
        # "mousemove --sync" waits for a motion, and there is none when the
        # pointer already stands there.
        if self.pointer() != (int(x), int(y)):
            self.xdotool("mousemove", "--sync", int(x), int(y))
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def grab(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.environment(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
        if data.returncode != 0:
            fail("import failed: %s" % data.stderr.decode(errors="replace"))
        return Screenshot.from_ppm(data.stdout)

    def screenshot(self, state):
        """Takes the screen and keeps it as an artefact named after `state`."""
        shot = self.grab()
        self.shot_number += 1
        shot.save_png(os.path.join(self.artifacts, "%02d-%s.png" % (self.shot_number, state)))
        return shot


def _raise_on_signal(number, frame):
    raise SystemExit("stopped by signal %d" % number)


def _read(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        return source.read()


def run_atspi_scenario(name, session_class, scenario, argv):
    """The entry point of a scenario that reads the accessible tree: checks
    that a session bus and pyatspi are there, runs scenario(session, pyatspi)
    in a session_class(name, exe, artifacts), and reports PASS or FAIL."""
    if len(argv) != 3:
        print("usage: %s PATH_TO_VIMBREL ARTEFACT_FOLDER" % argv[0], file=sys.stderr)
        return 2
    exe, artifacts = argv[1:]
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("FAIL %s: no session bus (run under dbus-run-session)" % name, file=sys.stderr)
        return 1
    try:
        import pyatspi
    except ImportError:
        print("FAIL %s: python3-pyatspi is missing (scripts/install-deps.sh --test)" % name,
              file=sys.stderr)
        return 1
    try:
        with session_class(name, exe, artifacts) as s:
            scenario(s, pyatspi)
    except E2EFailure as failure:
        print("FAIL %s: %s" % (name, failure), file=sys.stderr)
        return 1
    print("PASS %s" % name)
    return 0

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows installer and the installed program, under Wine.

Usage (through wine-run.sh --host, which prepares the Wine prefix and the X
server): wine_installed.py {installer|running|smoke|drives|portable|label} PACKAGE VERSION ARTEFACT_FOLDER
(PACKAGE: the installer, or the zip for drives, portable and label)

installer: a silent install puts the program, its libraries, a Start-menu
entry, the Apps & features record and the "Open with" entries in place; a
silent uninstall takes all of it away again.
running: while the installed program runs, neither the uninstaller nor the
installer changes anything, and both end with a failure; once it is closed,
the uninstaller takes everything away.
smoke: the installed program, with none of the build's libraries in reach,
opens on a folder of GIFs, plays the preview, answers F1, Delete (the trash
refused under Wine, then Annuler keeps the file), F2 and Alt+F4 with its
farewell, stores its settings in the user's profile and reads them back on
the next start.
drives: a drive whose folder is missing (a dosdevices link to nothing) stored
as the last drive, with the last folder on C:, is reported at the start and
the drive list then names C:, which is what is stored on leaving (not the
drive of the folder the program was started in).
portable: the zip holds the installed files less the uninstaller, in one
folder; unpacked under a name with a blank and accented letters, the program
there starts on a folder of GIFs, plays it, answers F1 and Alt+F4.
label: the program from the zip, paused on a GIF larger than the preview
frame, shows the frame's label over the GIF's foot and nothing of it over the
frame's border.
"""

import os
import subprocess
import sys
import time
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import (  # noqa: E402
    BLUE, CAPTION, CYAN, FAREWELL_TITLE, HELP_TITLE, LOAD_FAILURE_TITLE, MAGENTA, RED,
    RENAME_TITLE, E2EFailure, Session, WAIT, fail, poll)
from vimbrel_e2e import solid_frames_gif, wait_label  # noqa: E402

PROGRAM_FOLDER = r"C:\Program Files\Vimbrel"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vimbrel"
INSTALLED_FILES = [
    "LICENSE.txt", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "Uninstall.exe",
    "libgcc_s_seh-1.dll", "libstdc++-6.dll", "libwinpthread-1.dll", "platforms/qwindows.dll",
    "styles/qwindowsvistastyle.dll", "translations/qtbase_fr.qm", "vimbrel.exe",
]
SLOW = 120.0  # seconds for an install or an uninstall on a loaded machine
GIF_PIXELS = 40 * 40


def check(condition, message):
    if not condition:
        fail(message)


class WineSession(Session):
    """A session in the prefix and X server that wine-run.sh prepared."""

    def __init__(self, scenario, installer, artifacts):
        self.prefix = os.environ["WINEPREFIX"]
        super().__init__(scenario, installer, artifacts)

    def _start_xvfb(self):
        self.display = os.environ["DISPLAY"]

    def environment(self):
        env = dict(os.environ)
        # The installed program must find its libraries by itself, and run
        # with none of the test programs' Qt settings (WINEQT_ ones reach it).
        env.pop("WINEPATH", None)
        for name in list(env):
            if name.startswith(("QT_", "WINEQT_")):
                del env[name]
        env["DISPLAY"] = self.display
        return env

    def unix_path(self, windows_path):
        drive, rest = windows_path[0].lower(), windows_path[3:]
        check(drive == "c", "not on C: %s" % windows_path)
        return os.path.join(self.prefix, "drive_c", *rest.split("\\"))

    def windows_path(self, unix_path):
        return "Z:" + unix_path.replace("/", "\\")

    def wine(self, *arguments, timeout=SLOW):
        try:
            return subprocess.run(["wine"] + list(arguments), env=self.environment(),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=timeout)
        except subprocess.TimeoutExpired:
            fail("wine %s did not end within %.0f s" % (" ".join(arguments), timeout))

    def settle(self):
        """Waits until every program of the prefix has ended and the registry
        is on disk."""
        try:
            subprocess.run(["wineserver", "-w"], env=self.environment(), timeout=SLOW)
        except subprocess.TimeoutExpired:
            fail("Wine's programs did not end within %.0f s" % SLOW)

    def registry_value(self, key, name=None):
        """A value's text, the key's default value without a name; None if absent."""
        which = ["/ve"] if name is None else ["/v", name]
        result = self.wine("reg", "query", key, *which, timeout=WAIT * 4)
        for line in result.stdout.decode("utf-8", errors="replace").splitlines():
            fields = line.strip().split(None, 2)
            if (len(fields) >= 2 and fields[0] == (name or "(Default)")
                    and fields[1].startswith("REG_")):
                return fields[2] if len(fields) == 3 else ""
        return None

    def default_value(self, key):
        return self.registry_value(key)

    def read_settings(self):
        # Qt writes a backslash in an INI value twice.
        return {key: value.replace("\\\\", "\\")
                for key, value in super().read_settings().items()}

    def snapshot(self):
        """The prefix's files and registry keys, less what Wine itself changes
        as programs come and go (temporary files, its caches)."""
        files = set()
        drive_c = os.path.join(self.prefix, "drive_c")
        for folder, names, files_here in os.walk(drive_c):
            relative = os.path.relpath(folder, drive_c)
            if os.path.basename(relative).lower() == "temp":
                names[:] = []
                continue
            for name in names + files_here:
                files.add(os.path.join(relative, name))
        keys = set()
        for hive in ("system.reg", "user.reg"):
            with open(os.path.join(self.prefix, hive), encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.startswith("["):
                        keys.add(hive + ":" + line.split("]")[0][1:])
        return files, keys

    def install(self):
        result = self.wine(self.exe, "/S")
        check(result.returncode == 0, "the installer ended with status %d:\n%s"
              % (result.returncode, result.stdout.decode(errors="replace")))
        self.settle()

    def uninstall(self):
        uninstaller = PROGRAM_FOLDER + r"\Uninstall.exe"
        check(os.path.exists(self.unix_path(uninstaller)), "no %s" % uninstaller)
        result = self.wine(uninstaller, "/S")
        check(result.returncode == 0, "the uninstaller ended with status %d" % result.returncode)
        # It runs from a copy of itself in the temporary folder, and the
        # first one returns at once.
        self.settle()

    def uninstall_in_place(self):
        """Runs the uninstaller where it stands and returns its exit status: started
        the usual way it hands over to a copy of itself and returns at once. A
        batch file waits for each windowed program it starts, and passes the
        folder after _?= as NSIS wants it, whole and without quotes."""
        batch = self.unix_path(r"C:\uninstall-in-place.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write('@"%s\\Uninstall.exe" /S _?=%s\nexit /b %%errorlevel%%\n'
                    % (PROGRAM_FOLDER, PROGRAM_FOLDER))
        try:
            return self.wine("cmd", "/c", r"C:\uninstall-in-place.bat").returncode
        finally:
            os.remove(batch)

    def write_settings(self, drive, folder):
        # Qt writes a backslash in an INI value twice, and reads it so.
        users = os.path.join(self.prefix, "drive_c", "users")
        user = [name for name in sorted(os.listdir(users))
                if name != "Public" and os.path.isdir(os.path.join(users, name))][0]
        path = os.path.join(users, user, "AppData", "Roaming", "QUORVEL", "Vimbrel.ini")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write("[Vimbrel]\nDIR1=%s\nDRIVE1=%s\n"
                      % (folder.replace("\\", "\\\\"), drive.replace("\\", "\\\\")))

    def start_installed(self, arguments=(), folder=PROGRAM_FOLDER):
        program = self.unix_path(folder + r"\vimbrel.exe")
        self.program = subprocess.Popen(
            ["wine", program] + list(arguments), cwd=self.home, env=self.environment(),
            stdin=subprocess.DEVNULL, stdout=self._log("vimbrel"), stderr=subprocess.STDOUT)
        return self.program

    @property
    def settings_path(self):
        users = os.path.join(self.prefix, "drive_c", "users")
        for user in sorted(os.listdir(users)):
            path = os.path.join(users, user, "AppData", "Roaming", "QUORVEL", "Vimbrel.ini")
            if os.path.exists(path):
                return path
        return os.path.join(users, "(no user)", "AppData", "Roaming", "QUORVEL", "Vimbrel.ini")


# --- the window ---------------------------------------------------------------


def wait_preview(s, colour, state):
    """Waits until the GIF of `colour` shows whole, and no other fixture colour."""
    others = [c for c in (RED, BLUE, MAGENTA, CYAN) if c != colour]

    def shown():
        s.check_running()
        shot = s.grab()
        count, _ = shot.find(colour)
        return count == GIF_PIXELS and not [c for c in others if shot.find(c)[0]]

    try:
        poll("the %s GIF in the preview" % state, shown, timeout=WAIT * 2)
    except E2EFailure:
        s.screenshot(state + "-not-shown")
        raise
    s.screenshot("preview-" + state)


def press_and_wait_box(s, window, key, title):
    s.key(window, key)
    return s.wait_window(title, timeout=WAIT * 2)


def answer_box(s, box, key):
    s.key(box, key)
    s.wait_window_gone(box, timeout=WAIT * 2)


def close_and_say_farewell(s, window):
    s.key(window, "alt+F4")
    box = s.wait_window(FAREWELL_TITLE, timeout=WAIT * 2)
    s.screenshot("farewell")
    check(s.program.poll() is None, "vimbrel ended before the farewell box was answered")
    answer_box(s, box, "Return")
    status = s.wait_exit(timeout=WAIT * 2)
    check(status == 0, "vimbrel ended with status %d after the farewell box" % status)


# --- scenarios ----------------------------------------------------------------


def installer(s, version):
    files_before, keys_before = s.snapshot()
    s.install()

    for name in INSTALLED_FILES:
        path = s.unix_path(PROGRAM_FOLDER + "\\" + name.replace("/", "\\"))
        check(os.path.isfile(path), "the installer put no %s in %s" % (name, PROGRAM_FOLDER))
    shortcut = os.path.join(s.prefix, "drive_c", "ProgramData", "Microsoft", "Windows",
                            "Start Menu", "Programs", "Vimbrel.lnk")
    check(os.path.isfile(shortcut), "no Start-menu entry for every user at %s" % shortcut)

    record = {name: s.registry_value(UNINSTALL_KEY, name)
              for name in ("DisplayName", "DisplayVersion", "Publisher", "UninstallString",
                           "QuietUninstallString", "InstallLocation")}
    check(record["DisplayName"] == "Vimbrel" and record["DisplayVersion"] == version
          and record["Publisher"] == "QUORVEL",
          "Apps & features record: %s" % record)
    check(record["UninstallString"] == '"%s\\Uninstall.exe"' % PROGRAM_FOLDER,
          "UninstallString %r" % record["UninstallString"])
    check(record["InstallLocation"] == PROGRAM_FOLDER,
          "InstallLocation %r" % record["InstallLocation"])

    command = '"%s\\vimbrel.exe" "%%1"' % PROGRAM_FOLDER
    for key in (r"HKLM\Software\Classes\Applications\vimbrel.exe\shell\open\command",
                r"HKLM\Software\Classes\QUORVEL.Vimbrel.gif\shell\open\command",
                r"HKLM\Software\Classes\Directory\shell\Vimbrel\command"):
        check(s.default_value(key) == command,
              "%s is %r, expected %r" % (key, s.default_value(key), command))
    check(s.registry_value(r"HKLM\Software\Classes\.gif\OpenWithProgids",
                           "QUORVEL.Vimbrel.gif") is not None,
          "GIF files do not offer Vimbrel under Open with")

    s.uninstall()
    files_after, keys_after = s.snapshot()
    left = sorted(files_after - files_before)
    check(not left, "the uninstaller left files behind: %s" % left)
    removed = sorted(files_before - files_after)
    check(not removed, "the uninstaller took away files it had not put: %s" % removed)
    left = sorted(keys_after - keys_before)
    check(not left, "the uninstaller left registry keys behind: %s" % left)


def installed_state(s):
    """What an install puts in place and an uninstall takes away."""
    files = sorted(name for name in INSTALLED_FILES
                   if os.path.isfile(s.unix_path(PROGRAM_FOLDER + "\\" + name.replace("/", "\\"))))
    return files, s.registry_value(UNINSTALL_KEY, "DisplayName")


def running(s, version):
    s.install()
    installed = installed_state(s)
    check(installed[1] == "Vimbrel", "no Apps & features record after the install")

    s.start_installed()
    window = s.wait_window(CAPTION, timeout=WAIT * 4)
    status = s.uninstall_in_place()
    check(status != 0, "the uninstaller ended with status 0 while Vimbrel ran")
    check(installed_state(s) == installed,
          "the uninstaller changed the installation while Vimbrel ran: %s, was %s"
          % (installed_state(s), installed))
    result = s.wine(s.exe, "/S")
    check(result.returncode != 0, "the installer ended with status 0 while Vimbrel ran")
    check(installed_state(s) == installed,
          "the installer changed the installation while Vimbrel ran: %s, was %s"
          % (installed_state(s), installed))
    s.check_running()
    close_and_say_farewell(s, window)

    # The same start of the uninstaller now does its work: its status above
    # was its answer to the running program. Run in place, it cannot take
    # itself away.
    status = s.uninstall_in_place()
    check(status == 0, "the uninstaller ended with status %d once Vimbrel was closed" % status)
    check(installed_state(s) == (["Uninstall.exe"], None),
          "the uninstaller left %s once Vimbrel was closed" % (installed_state(s),))


def smoke(s, version):
    s.install()
    s.add_gifs({"anim.gif": "magenta-cyan.gif", "blue.gif": "blue.gif"})
    folder = s.windows_path(s.folder)

    # Open with, on the folder.
    s.start_installed([folder])
    window = s.wait_window(CAPTION, timeout=WAIT * 4)
    s.screenshot("started")
    wait_preview(s, MAGENTA, "frame-1")
    wait_preview(s, CYAN, "frame-2")
    wait_preview(s, MAGENTA, "looped")

    box = press_and_wait_box(s, window, "F1", HELP_TITLE)
    s.screenshot("help")
    answer_box(s, box, "Return")

    anim = folder + "\\anim.gif"
    box = press_and_wait_box(s, window, "Delete", anim)
    s.screenshot("delete-question")
    answer_box(s, box, "Return")
    # Wine's recycle bin takes nothing: the second question, Annuler by default.
    second = s.wait_window(anim, timeout=WAIT * 2)
    check(second != box, "no second question after the trash refused the file")
    s.screenshot("delete-for-good-question")
    answer_box(s, second, "Return")
    check(s.folder_names() == ["anim.gif", "blue.gif"],
          "Annuler did not keep the file: %s" % s.folder_names())

    box = press_and_wait_box(s, window, "F2", RENAME_TITLE)
    s.screenshot("rename")
    answer_box(s, box, "Escape")
    check(s.folder_names() == ["anim.gif", "blue.gif"],
          "Escape in the rename box changed the folder: %s" % s.folder_names())

    close_and_say_farewell(s, window)
    settings = s.read_settings()
    check(settings.get("DIR1", "").lower() == folder.lower(),
          "DIR1 stored as %r, expected %r" % (settings.get("DIR1"), folder))
    check(settings.get("DRIVE1", "").lower().startswith("z:"),
          "DRIVE1 stored as %r, expected the drive z:" % settings.get("DRIVE1"))

    # The next start, with no argument, goes back to that folder.
    s.start_installed()
    window = s.wait_window(CAPTION, timeout=WAIT * 4)
    wait_preview(s, MAGENTA, "next-start")
    close_and_say_farewell(s, window)


def unpack(s, version, place):
    """The zip's program folder, unpacked at `place`."""
    top = "Vimbrel-%s-win64" % version
    with zipfile.ZipFile(s.exe) as archive:
        archive.extractall(s.unix_path(place))
    return place + "\\" + top


def drives(s, version):
    folder = unpack(s, version, r"C:\Outils")
    gifs = r"C:\gifs"
    s.add_gifs({"anim.gif": "magenta-cyan.gif"}, folder=s.unix_path(gifs))
    gone = os.path.join(s.home, "dossier disparu")
    os.symlink(gone, os.path.join(s.prefix, "dosdevices", "q:"))
    s.write_settings("Q:\\", gifs)

    # Started from a folder on Z:, where the drive list stands at first.
    s.start_installed(folder=folder)
    box = s.wait_window(LOAD_FAILURE_TITLE, timeout=WAIT * 4)
    s.screenshot("drive-missing")
    answer_box(s, box, "Return")
    window = s.wait_window(CAPTION, timeout=WAIT * 2)
    wait_preview(s, MAGENTA, "folder-on-c")
    close_and_say_farewell(s, window)
    settings = s.read_settings()
    check(settings.get("DIR1", "").lower() == gifs.lower(),
          "DIR1 stored as %r, expected %r" % (settings.get("DIR1"), gifs))
    check(settings.get("DRIVE1", "").lower() == "c:\\",
          "DRIVE1 stored as %r, the folder on show is on C:" % settings.get("DRIVE1"))


def label(s, version):
    """Paused, the label "Pause · n/N · ..." shows over the foot of a GIF
    larger than the preview frame and paints nothing outside the part of the
    frame the GIF showed in: the frame's border stays as it was."""
    folder = unpack(s, version, r"C:\Outils")
    colours = [RED, BLUE]
    os.makedirs(s.folder, exist_ok=True)
    with open(os.path.join(s.folder, "large.gif"), "wb") as out:
        out.write(solid_frames_gif(300, colours, 30))
    s.start_installed([s.windows_path(s.folder)], folder=folder)
    window = s.wait_window(CAPTION, timeout=WAIT * 4)

    # The GIF fills the frame's inside: where it shows is the inside.
    def playing():
        s.check_running()
        shot = s.grab()
        count, box = shot.find(RED)
        return (shot, box) if count > 100 * 100 and not shot.find(BLUE)[0] else None

    before, box = poll("the large GIF's red frame in the preview", playing, timeout=WAIT * 2)
    left, top, right, bottom = box
    s.screenshot("label-playing")
    s.key(window, "space")
    # A band across the label's lower half, clear of the GIF's edge.
    band = (left + 4, bottom - 14, right - left - 7, 10)
    shot = wait_label(s, band, colours, timeout=WAIT * 2)
    middle = (left, (top + bottom) // 2, right - left + 1, 1)
    check(shot.find(RED, middle)[0] + shot.find(BLUE, middle)[0] == right - left + 1,
          "the GIF is not shown above the label")
    # The frame's border, where the GIF shows too, stays the GIF's beside
    # and under the label: the label keeps to the frame's inside.
    rows = range(band[1], band[1] + band[3])
    edges = [(x, y) for x in (left, right) for y in rows]
    edges += [(x, bottom) for x in range(band[0], band[0] + band[2])]
    covered = [(x, y) for x, y in edges if shot.pixel(x, y) not in (RED, BLUE)]
    check(not covered, "the label paints over the frame's border at %s" % covered[:5])
    # Whatever lies around the frame, as before the pause.
    outside = [(x, y) for x in range(left - 3, right + 4) for y in (bottom + 1, bottom + 2)]
    outside += [(x, y) for x in (left - 2, left - 1, right + 1, right + 2)
                for y in range(top, bottom + 1)]
    changed = [(x, y) for x, y in outside if shot.pixel(x, y) != before.pixel(x, y)]
    check(not changed, "the label paints outside the frame's inside, over its border, at %s"
          % changed[:5])

    s.key(window, "space")
    poll("the GIF over the foot of the frame again",
         lambda: any(s.grab().find(colour, band)[0] for colour in colours), timeout=WAIT * 2)
    close_and_say_farewell(s, window)


def portable(s, version):
    top = "Vimbrel-%s-win64" % version
    with zipfile.ZipFile(s.exe) as archive:
        names = sorted(name[len(top) + 1:] for name in archive.namelist()
                       if not name.endswith("/"))
        check(all(name.startswith(top + "/") for name in archive.namelist()),
              "the zip's files are not all in its folder %s: %s" % (top, archive.namelist()))
        expected = sorted(name for name in INSTALLED_FILES if name != "Uninstall.exe")
        check(names == expected, "the zip holds %s, expected %s" % (names, expected))
        place = r"C:\Mes outils à moi"
        archive.extractall(s.unix_path(place))
    s.add_gifs({"anim.gif": "magenta-cyan.gif", "blue.gif": "blue.gif"})

    s.start_installed([s.windows_path(s.folder)], folder=place + "\\" + top)
    window = s.wait_window(CAPTION, timeout=WAIT * 4)
    wait_preview(s, MAGENTA, "frame-1")
    wait_preview(s, CYAN, "frame-2")
    box = press_and_wait_box(s, window, "F1", HELP_TITLE)
    answer_box(s, box, "Return")
    close_and_say_farewell(s, window)


SCENARIOS = {"installer": installer, "running": running, "smoke": smoke, "drives": drives,
             "portable": portable, "label": label}


def main(argv):
    if len(argv) != 5 or argv[1] not in SCENARIOS:
        print("usage: %s {%s} PACKAGE VERSION ARTEFACT_FOLDER"
              % (argv[0], "|".join(SCENARIOS)), file=sys.stderr)
        return 2
    name, installer_path, version, artifacts = argv[1:]
    if "WINEPREFIX" not in os.environ or "DISPLAY" not in os.environ:
        print("FAIL %s: run through wine-run.sh --host" % name, file=sys.stderr)
        return 2
    if not os.path.isfile(installer_path):
        print("FAIL %s: no installer at %s" % (name, installer_path), file=sys.stderr)
        return 1
    try:
        with WineSession(name, installer_path, artifacts) as s:
            SCENARIOS[name](s, version)
    except E2EFailure as failure:
        folder = os.path.join(os.path.abspath(artifacts), name)
        print("FAIL %s: %s\nscreenshots and logs: %s" % (name, failure, folder), file=sys.stderr)
        return 1
    print("PASS %s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a blind user hears: the real Orca screen reader, in French, reading
the real vimbrel along a route of keys, each step checked against what Orca
spoke in it.

Everything runs on a session bus of its own (dbus-run-session), with its own
X server, window manager, accessibility bus, speech server and Orca
preferences; speech goes to espeak-ng and from there to ALSA's null device.

Usage (under dbus-run-session): screen_reader.py PATH_TO_VIMBREL ARTEFACT_FOLDER
"""

import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

from harness import (  # noqa: E402
    CAPTION, DATA, FAREWELL_TITLE, HELP_TITLE, HERE, RENAME_TITLE, WAIT, E2EFailure, Session, _die_with_parent, fail, poll)

NAME = "screen_reader"
ORCA_PACKAGE = "/usr/lib/python3/dist-packages/orca"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
LOCALE = "fr_FR.UTF-8"

# After the last utterance, Orca is taken to have said all it will about a
# step once it has been silent this long.
QUIET = 1.5


class SpeechLog:
    """Orca's utterances as they come, one a line of the log file."""

    def __init__(self, path):
        self.path = path
        self.read_so_far = 0

    def all(self):
        """Every utterance so far; one may span lines, and the last counts
        once its closing quote and line end are written."""
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="utf-8", errors="replace") as log:
            text = log.read()
        return re.findall(r"^SPEECH OUTPUT: '(.*?)'\n(?=SPEECH OUTPUT: '|\Z)", text, re.S | re.M)

    def new(self):
        """What was spoken since the last call."""
        spoken = self.all()
        fresh = spoken[self.read_so_far:]
        self.read_so_far = len(spoken)
        return fresh


def locale_available(name):
    listed = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            check=False).stdout.decode(errors="replace").split()
    wanted = name.lower().replace("utf-8", "utf8")
    return any(entry.lower() == wanted for entry in listed)


class ScreenReaderSession(Session):
    def __init__(self, *arguments):
        super().__init__(*arguments, window_manager=True)
        self.locale_path = None
        self.bus_address = None
        self.speech = SpeechLog(os.path.join(self.artifacts, "speech.log"))

    def environment(self):
        env = super().environment()
        env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # A French desktop: Orca's own words ("liste", "sélectionné") are French.
        env["LANG"] = env["LC_ALL"] = LOCALE
        env["LANGUAGE"] = "fr_FR:fr"
        if self.locale_path:
            env["LOCPATH"] = self.locale_path
        # Orca's desktop settings stay in memory, not in a dconf of the user's.
        env["GSETTINGS_BACKEND"] = "memory"
        return env

    # --- the reader's surroundings ------------------------------------------

    def make_locale(self):
        """The French locale, compiled into the session's own folder when the
        system has not generated it."""
        if locale_available(LOCALE):
            return
        if shutil.which("localedef") is None:
            fail("no %s locale and no localedef (the locales package)" % LOCALE)
        folder = os.path.join(self.root, "locale")
        os.makedirs(folder)
        result = subprocess.run(["localedef", "-i", "fr_FR", "-f", "UTF-8",
                                 os.path.join(folder, LOCALE)],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=60, check=False)
        if not os.path.isdir(os.path.join(folder, LOCALE)):
            fail("localedef could not build %s: %s" % (LOCALE, result.stdout.decode(errors="replace")))
        self.locale_path = folder

    def start_child(self, name, command, env=None):
        child = subprocess.Popen(command, env=env or self.environment(), cwd=self.home,
                                 stdin=subprocess.DEVNULL, stdout=self._log(name),
                                 stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.children.append(child)
        return child

    def start_accessibility_bus(self):
        launcher = self.start_child("at-spi-bus-launcher",
                                    [BUS_LAUNCHER, "--launch-immediately"])

        # Asked whether the name is taken, not for the address: asking the
        # name itself would have the session bus start a second launcher.
        def owned():
            if launcher.poll() is not None:
                fail("at-spi-bus-launcher ended (see its log)")
            result = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.a11y.Bus"],
                env=self.environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, timeout=WAIT, check=False)
            return result.returncode == 0 and "boolean true" in result.stdout.decode()

        poll("the accessibility bus", owned)

    def start_speech_server(self):
        """speech-dispatcher on the session's own socket, speaking through
        espeak-ng into ALSA's null device: no sound card is needed, and
        nothing waits on one."""
        config = os.path.join(self.config_home, "speech-dispatcher")
        os.makedirs(config)
        for part in ("modules", "clients"):
            os.symlink(os.path.join("/etc/speech-dispatcher", part), os.path.join(config, part))
        with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as out:
            out.write('LogLevel 3\n'
                      'LogDir "%s"\n'
                      'AudioOutputMethod "alsa"\n'
                      'AudioALSADevice "null"\n'
                      'DefaultModule espeak-ng\n'
                      'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                      'DefaultLanguage "fr"\n'
                      % os.path.join(self.artifacts, "speech-dispatcher"))
        socket = os.path.join(self.runtime_dir, "speech-dispatcher", "speechd.sock")
        self.start_child("speech-dispatcher",
                         ["speech-dispatcher", "--run-single", "--timeout", "0",
                          "--config-dir", config, "--communication-method", "unix_socket",
                          "--socket-path", socket])
        poll("speech-dispatcher's socket", lambda: os.path.exists(socket))

    def write_orca_preferences(self):
        folder = os.path.join(self.data_home, "orca")
        os.makedirs(folder)
        # Speech on; braille off (Orca would wait on the braille service); no
        # key echo, so that a key's own name is never taken for the program's
        # speech; no sounds.
        chosen = {
            "enableSpeech": True,
            "enableBraille": False,
            "enableBrailleMonitor": False,
            "enableKeyEcho": False,
            "enableEchoByCharacter": False,
            "enableEchoByWord": False,
            "enableEchoBySentence": False,
            "enableSound": False,
            "enableTutorialMessages": False,
            "firstStart": False,
        }
        profile = dict(chosen, profile=["Défaut", "default"])
        with open(os.path.join(folder, "user-settings.conf"), "w", encoding="utf-8") as out:
            json.dump({"general": dict(chosen, startingProfile=["Défaut", "default"]),
                       "pronunciations": {}, "keybindings": {},
                       "profiles": {"default": profile}}, out, indent=4)
        return folder

    def start_orca(self):
        preferences = self.write_orca_preferences()
        self.start_child("orca", ["/usr/bin/python3", os.path.join(HERE, "orca_speech.py"),
                                  self.speech.path, os.path.join(self.artifacts, "orca-debug.log"),
                                  preferences])
        # Orca greets the user once it listens.
        poll("Orca to start speaking", lambda: self.speech.all(), timeout=3 * WAIT)
        self.settle()

    def settle(self, what="Orca", speaking=True):
        """Waits until Orca has been silent for QUIET seconds, and returns
        what it spoke meanwhile. `speaking`: something is to be said, so the
        silence counts only from the first utterance (or from WAIT seconds
        on, if none comes), however slowly a loaded machine brings it."""
        spoken = []
        start = time.monotonic()
        last = start
        deadline = start + 3 * WAIT
        while time.monotonic() - last < QUIET or (speaking and not spoken
                                                   and time.monotonic() - start < WAIT):
            if time.monotonic() > deadline:
                fail("%s never fell silent; it said %r" % (what, spoken))
            fresh = self.speech.new()
            if fresh:
                spoken += fresh
                last = time.monotonic()
            time.sleep(0.05)
        return spoken

    def __enter__(self):
        super().__enter__()
        try:
            self.make_locale()
            self.start_accessibility_bus()
            self.start_speech_server()
            self.start_orca()
        except BaseException:
            self.close()
            raise
        return self


class Route:
    """Keys pressed one step at a time. Each step gathers what Orca said in
    it and checks it; a step that fails is recorded and the route goes on,
    so that one run tells every step that is wrong."""

    def __init__(self, session, window):
        self.s = session
        self.window = window
        self.heard = []  # (step, utterances), kept as an artefact
        self.faults = []

    @contextlib.contextmanager
    def step(self, name, key=None, silent=False):
        if key:
            self.s.key(self.window, key)
        spoken = self.s.settle(name, speaking=not silent)
        self.heard.append((name, spoken))
        print("%-24s %s" % (name, " | ".join(spoken)), flush=True)
        try:
            yield spoken
        except E2EFailure as fault:
            self.faults.append(str(fault))

    def settle_quietly(self):
        """Lets Orca finish a step that is not checked."""
        self.heard.append(("(typing)", self.s.settle("typing")))

    def report(self):
        with open(os.path.join(self.s.artifacts, "heard.txt"), "w", encoding="utf-8") as out:
            for name, spoken in self.heard:
                out.write("%s\t%s\n" % (name, " | ".join(spoken)))
        if self.faults:
            fail("%d step(s) wrong:\n  %s" % (len(self.faults), "\n  ".join(self.faults)))


def words(spoken):
    """The utterances without the full stop Orca adds after a pause."""
    return [u[:-1] if u.endswith(".") else u for u in spoken]


def news(spoken):
    """What was said as notifications, each the only thing said if it is all
    that was said; anything else said comes back whole, to fail the check."""
    prefix = "notification "
    return [u[len(prefix):] if u.startswith(prefix) else "<" + u + ">" for u in words(spoken)]


def expect_once(step, spoken, wanted):
    found = [u for u in words(spoken) if u == wanted]
    if len(found) != 1:
        fail("%s: expected %r said once, Orca said %r" % (step, wanted, spoken))


def expect_in_order(step, spoken, wanted):
    """Each wanted utterance said once, in this order."""
    said = words(spoken)
    for text in wanted:
        expect_once(step, spoken, text)
    positions = [said.index(text) for text in wanted]
    if positions != sorted(positions):
        fail("%s: expected %r in this order, Orca said %r" % (step, wanted, spoken))


def expect_none(step, spoken, fragments):
    for fragment in fragments:
        if any(fragment in u for u in spoken):
            fail("%s: Orca should not say %r; it said %r" % (step, fragment, spoken))


def focused_controls(pid):
    """(role, name) of what the program's accessible tree marks focused."""
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    found = []

    def walk(node, depth):
        if depth > 8:
            return
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            state = child.getState()
            if state.contains(pyatspi.STATE_FOCUSED):
                found.append((child.getRoleName(), child.name, child.parent.name))
            if child.getRoleName() != "list":
                walk(child, depth + 1)
            else:
                # Only the entries on show: a list may hold thousands.
                for j in range(min(child.childCount, 50)):
                    entry = child.getChildAtIndex(j)
                    if entry is not None and entry.getState().contains(pyatspi.STATE_FOCUSED):
                        found.append((entry.getRoleName(), entry.name, child.name))

    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                walk(app, 0)
        except Exception:  # an application that left meanwhile
            continue
    return found


def scenario(s):
    # b.gif weighs 1.7 KiB: the 80-byte blue square and bytes past its end,
    # which no decoder reads.
    s.add_gifs({"a.gif": "red.gif", "c.gif": "magenta-cyan.gif"})
    with open(os.path.join(DATA, "blue.gif"), "rb") as blue:
        square = blue.read()
    with open(os.path.join(s.folder, "b.gif"), "wb") as out:
        out.write(square + bytes(1780 - len(square)))
    s.write_settings("/", s.folder)
    s.start_program()
    window = s.wait_window(CAPTION)
    route = Route(s, window)
    path = os.path.join(s.folder, "c.gif")

    # At start: the caption, then the file list, which has the focus, with
    # its first GIF; the folder list is not said to have the focus.
    with route.step("start") as spoken:
        expect_once("start", spoken, CAPTION + " cadre")
        expect_in_order("start", spoken, ["Fichiers GIF", "a.gif", "40 × 40 pixels, 80 octets"])
        expect_none("start", spoken, ["Dossiers", "gif folder"])
        focused = focused_controls(s.program.pid)
        strays = [f for f in focused if "Fichiers GIF" not in (f[1], f[2])]
        if strays or not focused:
            fail("start: the focus is in the file list, yet AT-SPI marks focused %r" % focused)

    # Down to the next GIF: its name, then its size and weight, once; the
    # status line's changes are not read out on top.
    with route.step("Down to b.gif", "Down") as spoken:
        expect_in_order("Down", spoken, ["b.gif", "40 × 40 pixels, 1,7 kilo-octets"])
        expect_none("Down", spoken, ["B.GIF", "Taille", "Poids"])
        if len(spoken) != 2:
            fail("Down: expected the name and the size alone, Orca said %r" % spoken)
    with route.step("Down to c.gif", "Down") as spoken:
        expect_in_order("Down", spoken, ["c.gif", "40 × 40 pixels, 165 octets"])

    # The player: each change the user makes is said once, as a notification
    # (Orca names the role first).
    shown = 1
    with route.step("Space", "space") as spoken:
        paused = [u for u in news(spoken) if re.fullmatch(r"Pause, image [12] sur 2", u)]
        if len(spoken) != 1 or len(paused) != 1:
            fail("Space: expected \"Pause, image n sur 2\" alone, Orca said %r" % spoken)
        shown = int(paused[0].split()[2])
    after = shown % 2 + 1
    for key, told in (("period", "Image %d sur 2" % after), ("comma", "Image %d sur 2" % shown),
                      ("space", "Lecture"), ("bracketleft", "Vitesse ×½")):
        with route.step(key, key) as spoken:
            if news(spoken) != [told]:
                fail("%s: expected %r alone, Orca said %r" % (key, told, spoken))
    # Frames play on at half speed, their number changing on screen: nothing
    # is said meanwhile.
    with route.step("playing at half speed", silent=True) as spoken:
        if spoken:
            fail("while frames play, Orca said %r" % spoken)
    with route.step("bracketright", "bracketright") as spoken:
        if news(spoken) != ["Vitesse ×1"]:
            fail("']': expected \"Vitesse ×1\" alone, Orca said %r" % spoken)

    # The folder list, entered: its name and the folder it stands on.
    with route.step("Tab to the folders", "Tab") as spoken:
        expect_in_order("Tab", spoken, ["Dossiers", "gif folder"])
    # The drive box: "Lecteur", its kind, its value.
    with route.step("Tab to the drives", "Tab") as spoken:
        expect_in_order("Tab", spoken, ["Lecteur liste déroulante", "/"])
    # The path box: its name and the path, whole and once.
    with route.step("Tab to the path", "Tab") as spoken:
        expect_once("Tab", spoken, "Chemin du GIF texte")
        paths = [u for u in spoken if path[:-1] in u]
        if len(paths) != 1 or path not in paths[0]:
            fail("Tab: expected the path %r read once and whole, Orca said %r" % (path, spoken))
    # Back into the file list: the list and its current GIF.
    with route.step("Tab back to the files", "Tab") as spoken:
        expect_in_order("Tab", spoken, ["Fichiers GIF", "c.gif"])
        expect_none("Tab", spoken, ["sélectionné"])

    # Each box is read whole, its text and its buttons, and closing it brings
    # the user back to the GIF.
    def box(step, key, title, heard, answer):
        s.key(window, key)
        shown = s.wait_window(title)
        with route.step(step) as spoken:
            for text in heard:
                if not any(text in u for u in spoken):
                    fail("%s: expected %r in what Orca said: %r" % (step, text, spoken))
        s.key(shown, answer)
        s.wait_window_gone(shown)
        with route.step(step + ", answered") as spoken:
            if not any(u.startswith("c.gif") or u.startswith("zc.gif") for u in spoken):
                fail("%s, answered: expected the GIF's name, Orca said %r" % (step, spoken))

    box("F1", "F1", HELP_TITLE, [HELP_TITLE, "Tapez F2 pour modifier", "OK bouton"], "Return")
    box("?", "question", HELP_TITLE, ["<ESPACE> pause / lecture", "OK bouton"], "Return")
    box("Delete", "Delete", path, ["DETRUIRE CE GIF ???", "OK bouton"], "Escape")
    box("F2", "F2", RENAME_TITLE, [RENAME_TITLE, "Modifier le nom du GIF"], "Escape")

    # The rename box offers the name whole (Qt's line of text lost its last
    # letter).
    with route.step("F2 again", "F2") as spoken:
        names = [u for u in spoken if "c.gi" in u]
        if not names or any("c.gif" not in u for u in names):
            fail("F2: expected the name c.gif whole, Orca said %r" % spoken)
    shown = s.wait_window(RENAME_TITLE)
    # A new name, given in the rename box, is said as the entry comes back.
    s.key(shown, "Home")
    s.type_text("z")
    route.settle_quietly()
    s.key(shown, "Return")
    s.wait_window_gone(shown)
    with route.step("renamed") as spoken:
        expect_in_order("renamed", spoken, ["zc.gif", "40 × 40 pixels, 165 octets"])

    # The farewell box.
    s.key(window, "alt+F4")
    shown = s.wait_window(FAREWELL_TITLE)
    with route.step("farewell") as spoken:
        if not any(FAREWELL_TITLE in u for u in spoken) or not any("OK bouton" in u for u in spoken):
            fail("farewell: expected its title and its button, Orca said %r" % spoken)
    s.key(shown, "Return")
    s.wait_exit()

    route.report()


def main(argv):
    if len(argv) != 3:
        print("usage: %s PATH_TO_VIMBREL ARTEFACT_FOLDER" % argv[0], file=sys.stderr)
        return 2
    exe, artifacts = argv[1:]
    if not os.path.isdir(ORCA_PACKAGE) or shutil.which("speech-dispatcher") is None:
        # CTest's SKIP_RETURN_CODE.
        print("SKIP %s: Orca or speech-dispatcher is not installed "
              "(scripts/install-deps.sh --test installs them)" % NAME)
        return 77
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("FAIL %s: no session bus (run under dbus-run-session)" % NAME, file=sys.stderr)
        return 1
    try:
        with ScreenReaderSession(NAME, exe, artifacts) as s:
            scenario(s)
    except E2EFailure as failure:
        print("FAIL %s: %s" % (NAME, failure), file=sys.stderr)
        return 1
    print("PASS %s" % NAME)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

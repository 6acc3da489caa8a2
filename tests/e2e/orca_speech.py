#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts the Orca screen reader with each utterance written to a file as it
is spoken, one line each.

Orca keeps its speech in an in-memory log and writes its debug file in blocks;
a handler on the speech log gets every utterance at once. Orca is started as
its own launcher does, less the launcher's search for other Orcas of the same
user (tests running side by side each have their own) and its renaming of the
process.

Usage: orca_speech.py SPEECH_LOG DEBUG_LOG PREFERENCES_FOLDER
"""

import logging
import sys

sys.dont_write_bytecode = True


def main(speech_log, debug_log, preferences):
    handler = logging.FileHandler(speech_log, encoding="utf-8")
    handler.setFormatter(logging.Formatter("%(message)s"))
    logging.getLogger("speech").addHandler(handler)

    from orca import debug

    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_log, "w", buffering=1, encoding="utf-8")

    from orca import orca

    manager = orca.getSettingsManager()
    manager.activate(preferences, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))

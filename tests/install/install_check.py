# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the build into a scratch prefix and checks what a desktop finds there.

    install_check.py install CMAKE BUILD PREFIX
    install_check.py tree PREFIX APP_ID VERSION
    install_check.py desktop-entry PREFIX APP_ID
    install_check.py metainfo PREFIX APP_ID

A validator this machine lacks makes its check exit with SKIP (CTest's
SKIP_RETURN_CODE), never pass or fail in its place.
"""

import configparser
import gzip
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

SKIP = 77
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def finish():
    for message in failures:
        print("FAIL:", message)
    sys.exit(1 if failures else 0)


def install(cmake, build, prefix):
    # A file left from an earlier run must not pass for one installed now.
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def desktop_entry(prefix, app_id):
    return os.path.join(prefix, "share", "applications", app_id + ".desktop")


def metainfo_file(prefix, app_id):
    return os.path.join(prefix, "share", "metainfo", app_id + ".metainfo.xml")


def tree(prefix, app_id, version):
    program = os.path.join(prefix, "bin", "vimbrel")
    if os.path.isfile(program) and os.access(program, os.X_OK):
        # The installed program, not the build's: it must answer without a display.
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([program, "--version"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=environment, timeout=30)
        check(result.returncode == 0 and result.stdout == "vimbrel %s\n" % version,
              "bin/vimbrel --version gave %r (exit %d), expected 'vimbrel %s'"
              % (result.stdout, result.returncode, version))
    else:
        check(False, "bin/vimbrel is missing or not executable")

    entry = desktop_entry(prefix, app_id)
    if os.path.isfile(entry):
        # Keys are case-sensitive and values hold '%': read them raw.
        parser = configparser.RawConfigParser()
        parser.optionxform = str
        parser.read(entry, encoding="utf-8")
        section = parser["Desktop Entry"]
        # A file manager hands over one path in place of %f; the entry must
        # offer itself for GIFs and for folders.
        check(section.get("Exec") == "vimbrel %f", "Exec is %r" % section.get("Exec"))
        check(section.get("Icon") == app_id, "Icon is %r" % section.get("Icon"))
        mime_types = section.get("MimeType", "").split(";")
        for mime in ("image/gif", "inode/directory"):
            check(mime in mime_types, "MimeType lacks " + mime)
    else:
        check(False, "no desktop entry " + entry)

    info = metainfo_file(prefix, app_id)
    if os.path.isfile(info):
        root = ET.parse(info).getroot()
        check(root.findtext("id") == app_id, "metainfo id is %r" % root.findtext("id"))
        check(root.findtext("launchable") == app_id + ".desktop",
              "metainfo launchable is %r" % root.findtext("launchable"))
        check(root.findtext("provides/binary") == "vimbrel", "metainfo provides no binary vimbrel")
        releases = [r.get("version") for r in root.findall("releases/release")]
        check(version in releases, "metainfo releases %r lack %s" % (releases, version))
    else:
        check(False, "no metainfo " + info)

    icons = os.path.join(prefix, "share", "icons", "hicolor")
    for size in ICON_SIZES:
        path = os.path.join(icons, "%dx%d" % (size, size), "apps", app_id + ".png")
        # A theme scales whatever it finds without a word: a wrong size only
        # shows as a blurred icon, so look inside.
        check(os.path.isfile(path) and png_size(path) == (size, size),
              "icon %s is missing or not %dx%d" % (path, size, size))
    check(os.path.isfile(os.path.join(icons, "scalable", "apps", app_id + ".svg")),
          "no scalable icon")

    manual = os.path.join(prefix, "share", "man", "man1", "vimbrel.1.gz")
    if os.path.isfile(manual):
        with gzip.open(manual, "rt", encoding="utf-8") as f:
            page = f.read()
        check(page.startswith(".TH VIMBREL 1"), "manual page has no .TH VIMBREL 1 header")
        for heading in ("SYNOPSIS", "OPTIONS", "TOUCHES", "FICHIERS", '"CODE DE RETOUR"'):
            check(".SH " + heading in page, "manual page lacks section " + heading)
        check("vimbrel " + version in page, "manual page does not give version " + version)
    else:
        check(False, "no manual page " + manual)

    check(os.path.isfile(os.path.join(prefix, "share", "doc", "vimbrel", "copyright")),
          "no share/doc/vimbrel/copyright")
    finish()


def validate(tool, arguments):
    if shutil.which(tool) is None:
        print("%s is not installed: not checked" % tool)
        sys.exit(SKIP)
    result = subprocess.run([tool] + arguments, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    print(result.stdout, end="")
    check(result.returncode == 0, "%s exited with %d" % (tool, result.returncode))
    return result.stdout


def main():
    command, prefix = sys.argv[1], sys.argv[2]
    if command == "install":
        install(prefix, sys.argv[3], sys.argv[4])
    elif command == "tree":
        tree(prefix, sys.argv[3], sys.argv[4])
    elif command == "desktop-entry":
        output = validate("desktop-file-validate", [desktop_entry(prefix, sys.argv[3])])
        # Hints are advice this check keeps out of; warnings and errors are not.
        problems = [line for line in output.splitlines() if "hint:" not in line]
        check(not problems, "desktop-file-validate complains")
        finish()
    elif command == "metainfo":
        validate("appstreamcli", ["validate", "--no-net", "--pedantic",
                                  metainfo_file(prefix, sys.argv[3])])
        finish()
    else:
        sys.exit("install_check.py: unknown command " + command)


if __name__ == "__main__":
    main()

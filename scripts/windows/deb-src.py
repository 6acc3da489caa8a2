# SPDX-License-Identifier: GPL-3.0-or-later
"""deb-src.py SOURCES_LIST SOURCES_DIR

Prints, in deb822 form, deb-src entries for Debian's own registry: the same
addresses, suites, components and keys as the binary entries this system
already has for it, one-line or deb822. Other registries are left out, since
they may have no sources to offer.
"""

import glob
import os
import sys


def is_debian(uris, signed_by):
    return "debian-archive-keyring" in signed_by or any(
        "debian.org" in uri or "/debian" in uri for uri in uris)


def one_line_entries(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            words = line.split("#", 1)[0].split()
            if len(words) < 3 or words[0] != "deb":
                continue
            options = {}
            rest = words[1:]
            if rest[0].startswith("["):
                text = []
                while rest:
                    word = rest.pop(0)
                    text.append(word)
                    if word.endswith("]"):
                        break
                for option in " ".join(text).strip("[]").split():
                    key, _, value = option.partition("=")
                    options[key] = value
            if len(rest) < 2:
                continue
            yield {"URIs": rest[0], "Suites": rest[1], "Components": " ".join(rest[2:]),
                   "Signed-By": options.get("signed-by", "")}


def deb822_entries(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        stanzas = source.read().split("\n\n")
    for stanza in stanzas:
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
                continue
            key, _, value = line.partition(":")
            key = key.strip()
            fields[key] = value.strip()
        if "deb" not in fields.get("Types", "").split():
            continue
        if fields.get("Enabled", "yes").lower() == "no":
            continue
        yield fields


def main():
    sources_list, sources_dir = sys.argv[1], sys.argv[2]
    entries = []
    if os.path.exists(sources_list):
        entries += list(one_line_entries(sources_list))
    for path in sorted(glob.glob(os.path.join(sources_dir, "*.list"))):
        entries += list(one_line_entries(path))
    for path in sorted(glob.glob(os.path.join(sources_dir, "*.sources"))):
        entries += list(deb822_entries(path))
    out = []
    for entry in entries:
        uris = entry.get("URIs", "").split()
        signed_by = entry.get("Signed-By", "")
        if not uris or not is_debian(uris, signed_by):
            continue
        stanza = ["Types: deb-src"]
        for key in ("URIs", "Suites", "Components", "Signed-By"):
            if entry.get(key):
                stanza.append("%s: %s" % (key, entry[key]))
        out.append("\n".join(stanza))
    print("\n\n".join(out))


if __name__ == "__main__":
    main()

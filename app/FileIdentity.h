// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

// The system's own numbers for one file or folder: its volume and its number
// there. A name can be given to another file at any moment; these numbers
// tell the file seen before from one put in its place since.
struct FileId
{
    quint64 volume = 0;
    quint64 index = 0;

    bool isKnown() const { return volume != 0 || index != 0; }
    bool operator==(const FileId &other) const
    {
        return volume == other.volume && index == other.index;
    }
    bool operator!=(const FileId &other) const { return !(*this == other); }
};

// A file as a path named it at one moment, with the folder that held it.
struct FileIdentity
{
    FileId file;
    FileId folder;
};

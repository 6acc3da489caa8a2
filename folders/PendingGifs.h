// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FolderReader.h"

#include <QObject>
#include <QString>

#include <optional>

// The GIF names the directory list met while reading a folder, kept for the
// file list, which reads the same folder next, in the same event: one pass
// over a folder of 100,000 entries instead of two. They are dropped when
// control goes back to the event loop, so no later reading is served from
// them. One window owns one and hands it to its two lists.
class PendingGifs : public QObject
{
public:
    explicit PendingGifs(QObject *parent = nullptr);

    // Keeps the GIF names of `cleanPath` until the event loop runs again.
    void keep(const QString &cleanPath, FolderNames &&gifs);
    // The names kept for `cleanPath`, if any; either way nothing stays kept
    // for it, as a second reading in the same event wants the disk.
    std::optional<FolderNames> take(const QString &cleanPath);

private:
    QString m_folder;
    FolderNames m_names;
    bool m_valid = false;
    bool m_dropQueued = false;
};

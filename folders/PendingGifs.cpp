// SPDX-License-Identifier: GPL-3.0-or-later

#include "PendingGifs.h"

#include <QTimer>

PendingGifs::PendingGifs(QObject *parent)
    : QObject(parent)
{
}

void PendingGifs::keep(const QString &cleanPath, FolderNames &&gifs)
{
    m_folder = cleanPath;
    m_names = std::move(gifs);
    m_valid = true;
    // One drop is queued per event: a second keep() replaces the names and shares it.
    if (m_dropQueued)
        return;
    m_dropQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_dropQueued = false;
        m_valid = false;
        m_names = FolderNames();
    });
}

std::optional<FolderNames> PendingGifs::take(const QString &cleanPath)
{
    if (!m_valid || m_folder != cleanPath)
        return std::nullopt;
    m_valid = false;
    // The names move out, leaving this folder with none kept.
    return std::exchange(m_names, FolderNames());
}

// SPDX-License-Identifier: GPL-3.0-or-later

#include "DriveMemory.h"

#include "Drives.h"

#include <QDir>

void DriveMemory::visit(const QString &drive, const QString &folder)
{
    // The insert replaces any folder already recorded under the same key, so only the latest visit
    // on each drive is remembered.
    m_folders.insert(key(drive), folder);
}

QString DriveMemory::lastVisited(const QString &drive) const
{
    return m_folders.value(key(drive));
}

QString DriveMemory::key(const QString &drive)
{
    // Written forms of one drive meet on a single key: "/media/usb/" and "/media/usb" clean to the
    // same text, and on Windows "C:\" and "c:/" both become "c:/".
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(drive));
    return Drives::pathCase() == Qt::CaseInsensitive ? clean.toLower() : clean;
}

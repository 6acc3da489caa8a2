// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QString>

// The folder last visited on each drive in this run: a drive chosen again
// leads back there rather than to its root.
class DriveMemory
{
public:
    // `drive`: the mount point that holds `folder`.
    void visit(const QString &drive, const QString &folder);
    // The folder last visited on the drive whose mount point is `drive`;
    // empty for a drive not visited, or a path that is no mount point.
    QString lastVisited(const QString &drive) const;

private:
    // A drive text and the mount point the system reports must meet,
    // whatever the separators or, where the system ignores it, the case.
    static QString key(const QString &drive);

    QHash<QString, QString> m_folders;
};

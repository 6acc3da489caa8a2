// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Real folders for the list widgets, made on the home drive when possible: the
// drive tests move between a folder and the drive that holds it, and a /tmp
// of its own (tmpfs) is no drive.
namespace ListsFixture {

// The drive the tests' folders are on, as the drive list writes it: the root
// on Unix, the temporary folder's drive letter on Windows.
inline QString homeDrive()
{
#ifdef Q_OS_WIN
    return QDir::tempPath().left(1).toUpper() + QStringLiteral(":\\");
#else
    return QStringLiteral("/");
#endif
}

inline std::unique_ptr<QTemporaryDir> makeSandbox(bool onHomeDrive)
{
    const QStringList bases
        = { QDir::tempPath(), QStringLiteral(VIMBREL_LISTS_TEST_DIR), QDir::homePath() };
    for (const QString &base : bases) {
        if (onHomeDrive
            && QDir::toNativeSeparators(QStorageInfo(base).rootPath())
                    .compare(homeDrive(), Qt::CaseInsensitive)
                != 0)
            continue;
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vimbrel-lists-XXXXXX"));
        if (dir->isValid())
            return dir;
    }
    return nullptr;
}

inline bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

inline bool makeFolder(const QString &path)
{
    return QDir().mkpath(path);
}

// Root reads any folder, whatever its permissions say; Windows has no
// permission bits for a test to take away.
inline bool permissionsApply()
{
#ifdef Q_OS_WIN
    return false;
#else
    return geteuid() != 0;
#endif
}

} // namespace ListsFixture

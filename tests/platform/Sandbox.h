// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "UnderWine.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

// The platform tests use real files, settings and trash. Each run gets its own
// home, configuration and data folders, set before the application object
// exists, so that nothing reaches the real user's settings or trash.
namespace Sandbox {

inline QString &root()
{
    static QString folder;
    return folder;
}

// Where the settings and the trash go while the tests run.
inline QString configFolder()
{
    return root() + QStringLiteral("/config");
}

inline QString dataFolder()
{
    return root() + QStringLiteral("/data");
}

inline bool enter(const QString &folder)
{
    root() = folder;
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("home")) || !dir.mkpath(QStringLiteral("config"))
        || !dir.mkpath(QStringLiteral("data")))
        return false;
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder()));
#ifdef Q_OS_WIN
    // Windows keeps INI settings under the roaming profile, not in the environment.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder());
#endif
    return true;
}

// Guards every test class: a sandbox that did not take hold stops the run.
inline bool isActive()
{
    if (root().isEmpty())
        return false;
#ifdef Q_OS_WIN
    return true;
#else
    return QDir::homePath() == root() + QStringLiteral("/home")
        && QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) == configFolder()
        && QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) == dataFolder();
#endif
}

} // namespace Sandbox

#define VIMBREL_SANDBOXED_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/vimbrel-platform-XXXXXX"));      \
        if (!sandbox.isValid() || !Sandbox::enter(sandbox.path())) {                               \
            std::fprintf(stderr, "cannot set up the test sandbox\n");                              \
            return 1;                                                                              \
        }                                                                                          \
        QApplication application(argc, argv);                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

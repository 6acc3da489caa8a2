#pragma once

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

inline bool enter(const QString &root)
{
    const QDir dir(root);
    if (!dir.mkpath(QStringLiteral("home")) || !dir.mkpath(QStringLiteral("config"))
        || !dir.mkpath(QStringLiteral("data")))
        return false;
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
#ifdef Q_OS_WIN
    // Windows keeps INI settings under the roaming profile, not in the environment.
    QSettings::setPath(
        QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
#endif
    return true;
}

// Where the settings and the trash go while the tests run.
inline QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

inline QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Guards every test class: a sandbox that did not take hold stops the run.
inline bool isActive()
{
    const QString home = QDir::homePath();
    const QString root = QFileInfo(home).absolutePath();
    return home.endsWith(QLatin1String("/home")) && configFolder().startsWith(root)
        && dataFolder().startsWith(root);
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

// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Failure.h"

#include <QFile>
#include <QString>
#include <QTest>

// Both lists refuse a folder they cannot show with the same numbers and words;
// only the paths that lead there differ between them.
namespace PathFailures {

inline void addColumns()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("needsPermissions");
}

inline void addNotFound(const char *name, const QString &relative)
{
    QTest::newRow(name) << relative << int(Failure::PathNotFound)
                        << QStringLiteral("Dossier introuvable : ") << false;
}

inline void addUnreadable(const char *name, const QString &relative)
{
    QTest::newRow(name) << relative << int(Failure::PathFileAccessError)
                        << QStringLiteral("Accès au dossier refusé : ") << true;
}

// The row's unreadable folder, closed to this user while it lives and open
// again after, so that the sandbox can be removed whatever the test found.
class ClosedFolder
{
public:
    explicit ClosedFolder(const QString &path)
        : m_path(path)
        , m_closed(QFile::setPermissions(path, QFileDevice::WriteOwner))
    {
    }
    ~ClosedFolder()
    {
        QFile::setPermissions(
            m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ClosedFolder(const ClosedFolder &) = delete;
    ClosedFolder &operator=(const ClosedFolder &) = delete;

    bool isClosed() const { return m_closed; }

private:
    QString m_path;
    bool m_closed;
};

// Runs `setPath(target)`, which must throw the row's failure for that target.
template <typename SetPath> void expectRefusal(const QString &target, SetPath setPath)
{
    QFETCH(int, number);
    QFETCH(QString, prefix);
    try {
        setPath(target);
        QFAIL("setPath did not throw");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), number);
        QCOMPARE(failure.description(), prefix + target);
    }
}

} // namespace PathFailures

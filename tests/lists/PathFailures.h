// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Failure.h"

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

} // namespace PathFailures

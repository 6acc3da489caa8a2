// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// What the controller's behaviour depends on that differs between systems,
// as plain data: the controller asks the record, not the compiler, so its
// tests can run another system's cases too.
struct PlatformFacts
{
    // Between a folder and a name in a path.
    QString separator;
    // The program that shows a folder, or the folder of a file, given its
    // path as the one argument.
    QString fileManager;
    // The drive the start takes when none is stored.
    QString defaultDrive;
    // Characters a file name cannot hold, besides control characters.
    QString refusedNameCharacters;
    // Names the system keeps for its devices, with or without an extension
    // ("NUL", "nul.gif"), whatever their case.
    QStringList deviceNames;
    // Whether the system drops dots and blanks at the end of a name, so that
    // the file would not get the name asked for.
    bool dropsTrailingDotsAndBlanks = false;

    // Why a file name cannot be given to a file here, in a sentence; empty
    // when it can. Renaming and saving ask the same question.
    QString nameRefusal(const QString &name) const;

    static PlatformFacts forUnix();
    static PlatformFacts forWindows();
    // The facts of the system the program was built for.
    static PlatformFacts current();
};

// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "AppRecord.h"
#include "Failure.h"
#include "FileIdentity.h"
#include "TrashedFile.h"

#include <QString>
#include <QStringList>

// Where a path handed to the program points.
struct PathPlace
{
    QString folder; // absolute
    QString fileName; // empty when the path names a folder
};

// Everything outside the program that the controller calls. Operations that
// can fail throw a Failure; the controller decides what the user sees.
class PlatformServices
{
public:
    enum MessageStyle {
        Critical = 16, // critical icon, OK
        OkCancelQuestion = 33, // question icon, OK and Cancel
        Information = 64, // information icon, OK
        SecondButtonDefault = 256, // added to a style: the second button is the default
    };
    enum MessageResult { Ok = 1, Cancel = 2 };

    virtual ~PlatformServices() = default;

    // Modal; returns the number of the button pressed (Ok or Cancel).
    virtual int messageBox(const QString &text, int style, const QString &title) = 0;
    // Modal; Cancel gives the empty text.
    virtual QString inputBox(
        const QString &prompt, const QString &title, const QString &defaultAnswer)
        = 0;
    // Modal save box for a PNG, proposing `proposed` (its folder and name);
    // asks before a chosen name is replaced, a link there too, and refuses a
    // name as renaming does. Cancel gives the empty text.
    virtual QString savePngName(const QString &title, const QString &proposed) = 0;

    // Starts a program without waiting for it. The arguments are handed over
    // as they are, never through a shell.
    virtual void launchProgram(const QString &program, const QStringList &arguments) = 0;

    // Moves the file into the user's trash. When no trash can take it the
    // Failure is TrashUnavailable, its description the reason (a sentence),
    // and the file is where it was; any other Failure is the file's own.
    virtual TrashedFile moveToTrash(const QString &path) = 0;
    // Puts a file back where it was trashed from, never over another file, and
    // drops the trash's record of it.
    virtual void restoreFromTrash(const TrashedFile &file) = 0;
    // The file at `path` as it is now, for deleteFile to check against.
    virtual FileIdentity identifyFile(const QString &path) = 0;
    // Removes the file for good if the path still names the file `expected`
    // saw (taken before the user was asked); otherwise removes nothing and
    // fails saying that the file changed.
    virtual void deleteFile(const QString &path, const FileIdentity &expected) = 0;
    // Writes a file whole under `path`, replacing what is there (a link
    // itself, never what it points to) only once every byte is on disk; when
    // it cannot, whatever was there stays as it was and no part is left.
    virtual void saveFile(const QString &path, const QByteArray &bytes) = 0;
    // Never replaces an existing file: a name already taken is a failure.
    virtual void renameFile(const QString &oldPath, const QString &newPath) = 0;
    virtual qint64 fileLength(const QString &path) = 0;
    // Puts the file on the clipboard both as a file and as its GIF bytes.
    virtual void copyFileToClipboard(const QString &path) = 0;
    // A relative path starts from the working folder. Throws a Failure when
    // nothing is there or this user cannot read it.
    virtual PathPlace locate(const QString &path) = 0;

    virtual QString readSetting(const QString &application, const QString &section,
        const QString &key, const QString &defaultValue)
        = 0;
    virtual void writeSetting(const QString &application, const QString &section,
        const QString &key, const QString &value)
        = 0;

    virtual AppRecord appRecord() = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "PlatformServices.h"

class QApplication;
class QProcess;

// The services the controller calls, over Qt and the operating system.
// Failures carry a French description written for the user.
class QtPlatformServices : public PlatformServices
{
public:
    // Before the first window: Qt's own dialogs speak French like the rest of
    // the program, whatever the user's locale, and no window of fixed size
    // stays maximized.
    static void prepareApplication(QApplication &application);

    int messageBox(const QString &text, int style, const QString &title) override;
    QString inputBox(
        const QString &prompt, const QString &title, const QString &defaultAnswer) override;
    QString savePngName(const QString &title, const QString &proposed) override;

    void launchProgram(const QString &program, const QStringList &arguments) override;

    TrashedFile moveToTrash(const QString &path) override;
    void restoreFromTrash(const TrashedFile &file) override;
    void saveFile(const QString &path, const QByteArray &bytes) override;
    FileIdentity identifyFile(const QString &path) override;
    void deleteFile(const QString &path, const FileIdentity &expected) override;
    void renameFile(const QString &oldPath, const QString &newPath) override;
    qint64 fileLength(const QString &path) override;
    void copyFileToClipboard(const QString &path) override;
    PathPlace locate(const QString &path) override;

    QString readSetting(const QString &application, const QString &section, const QString &key,
        const QString &defaultValue) override;
    void writeSetting(const QString &application, const QString &section, const QString &key,
        const QString &value) override;

    AppRecord appRecord() override;

private:
    // Gives the program its arguments the way the system hands them over.
    static void handArguments(QProcess &process, const QStringList &arguments);
};

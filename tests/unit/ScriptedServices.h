// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "PlatformServices.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class FakeDisk;

// The platform as a script: every dialog the controller opens must be the
// next one the test expects, with the exact text, style and title, and gets
// the answer the test wrote down. Anything off the script is recorded as an
// error, and a test ends with nothing left in the script. File operations
// act on the FakeDisk and can be told to fail, or are handed to the real
// platform underneath.
class ScriptedServices : public PlatformServices
{
public:
    enum class Operation {
        Trash,
        Restore,
        Delete,
        Rename,
        Length,
        Copy,
        Save,
        Locate,
        Launch,
        WriteSetting
    };

    struct Launch
    {
        QString program;
        QStringList arguments;
    };

    explicit ScriptedServices(FakeDisk &disk);

    void expectMessage(const QString &text, int style, const QString &title, int answer = Ok);
    // For the controller's own wording, where only what it names matters.
    void expectMessageContaining(
        const QString &fragment, int style, const QString &title, int answer = Ok);
    void expectInput(const QString &prompt, const QString &title, const QString &defaultAnswer,
        const QString &answer);
    void expectSave(const QString &title, const QString &proposed, const QString &answer);
    // What goes on while a save box is open, as the animation does.
    void whileSaveBoxOpen(std::function<void()> happening) { m_whileSaveBoxOpen = happening; }

    // Runs `step` while the last box written down is open, before its answer
    // comes back: what another user does while the user reads it.
    void whileShown(std::function<void()> step) { m_script.last().whileShown = std::move(step); }

    // Trash, undo and delete for good done on real files by `real`, the
    // fake disk following them so that the lists show what happened.
    void passFileStepsTo(PlatformServices *real) { m_real = real; }

    void failOperation(Operation operation, const Failure &failure);
    void stopFailing(Operation operation) { m_failures.remove(static_cast<int>(operation)); }

    int pendingPrompts() const { return static_cast<int>(m_script.size()); }
    int promptsShown() const { return m_promptsShown; }
    QStringList errors() const { return m_errors; }

    // Sent to the trash, then deleted for good, then put back, in order.
    QStringList trashed() const { return m_trashed; }
    QStringList deleted() const { return m_deleted; }
    QStringList restored() const { return m_restored; }
    QStringList copied() const { return m_copied; }
    // Each file saved, with its bytes.
    QList<QPair<QString, QByteArray>> saved() const { return m_saved; }
    // Where the fake trash keeps what it took.
    static inline const QString TrashFolder = QStringLiteral("/trash");
    QList<QPair<QString, QString>> renamed() const { return m_renamed; }
    QList<Launch> launches() const { return m_launches; }
    // "application/section/key=value" in the order written.
    QStringList settingsWritten() const { return m_settingsWritten; }
    QString setting(const QString &application, const QString &section, const QString &key) const;
    void storeSetting(const QString &application, const QString &section, const QString &key,
        const QString &value);

    void setAppRecord(const AppRecord &record) { m_record = record; }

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
    void copyFileToClipboard(const QString &path) override;
    void renameFile(const QString &oldPath, const QString &newPath) override;
    qint64 fileLength(const QString &path) override;
    PathPlace locate(const QString &path) override;
    QString readSetting(const QString &application, const QString &section, const QString &key,
        const QString &defaultValue) override;
    void writeSetting(const QString &application, const QString &section, const QString &key,
        const QString &value) override;
    AppRecord appRecord() override { return m_record; }

    static AppRecord defaultRecord();

private:
    enum class Kind { Message, Input, Save };
    struct Prompt
    {
        Kind kind = Kind::Message;
        QString text;
        bool textIsFragment = false;
        int style = 0;
        QString title;
        QString defaultAnswer;
        int answer = Ok;
        QString inputAnswer;
        std::function<void()> whileShown;
    };

    static QString describe(const Prompt &prompt);
    void throwIfFailing(Operation operation);

    FakeDisk &m_disk;
    PlatformServices *m_real = nullptr;
    QList<Prompt> m_script;
    int m_promptsShown = 0;
    QStringList m_errors;
    QHash<int, Failure> m_failures;
    QStringList m_trashed;
    QStringList m_deleted;
    QStringList m_restored;
    QStringList m_copied;
    QList<QPair<QString, QByteArray>> m_saved;
    std::function<void()> m_whileSaveBoxOpen;
    QList<QPair<QString, QString>> m_renamed;
    QList<Launch> m_launches;
    QMap<QString, QString> m_settings;
    QStringList m_settingsWritten;
    AppRecord m_record;
};

// SPDX-License-Identifier: GPL-3.0-or-later

#include "ScriptedServices.h"

#include "FakeDisk.h"

namespace {

// Settings are kept flat under "application/section/key", so the same key in two sections or two
// applications never collides.
QString settingsKey(const QString &application, const QString &section, const QString &key)
{
    return application + QLatin1Char('/') + section + QLatin1Char('/') + key;
}

} // namespace

// The fake starts with the default application record and an empty script, so any prompt shown
// before one is expected is reported as off-script.
ScriptedServices::ScriptedServices(FakeDisk &disk)
    : m_disk(disk)
    , m_record(defaultRecord())
{
}

AppRecord ScriptedServices::defaultRecord()
{
    AppRecord record;
    record.title = QStringLiteral("Vimbrel");
    record.programFolder = QStringLiteral("/opt/vimbrel");
    record.comments = QStringLiteral("Vimbrel Mini-Gestionnaire de Gifs Animés");
    record.legalCopyright = QStringLiteral("QUORVEL 2026");
    record.major = 1;
    record.minor = 1;
    record.revision = 0;
    return record;
}

// Each expected prompt joins the end of the script, and prompts are matched strictly in the order
// they were expected.
void ScriptedServices::expectMessage(
    const QString &text, int style, const QString &title, int answer)
{
    Prompt prompt;
    prompt.text = text;
    prompt.style = style;
    prompt.title = title;
    prompt.answer = answer;
    m_script.append(prompt);
}

// The text is then matched with contains() rather than equality, for messages that embed a path or
// other varying part.
void ScriptedServices::expectMessageContaining(
    const QString &fragment, int style, const QString &title, int answer)
{
    expectMessage(fragment, style, title, answer);
    m_script.last().textIsFragment = true;
}

void ScriptedServices::expectInput(const QString &prompt, const QString &title,
    const QString &defaultAnswer, const QString &answer)
{
    Prompt expected;
    expected.kind = Kind::Input;
    expected.text = prompt;
    expected.title = title;
    expected.defaultAnswer = defaultAnswer;
    expected.inputAnswer = answer;
    m_script.append(expected);
}

// The proposed name is stored in defaultAnswer and compared with it, as for an input box.
void ScriptedServices::expectSave(
    const QString &title, const QString &proposed, const QString &answer)
{
    Prompt expected;
    expected.kind = Kind::Save;
    expected.title = title;
    expected.defaultAnswer = proposed;
    expected.inputAnswer = answer;
    m_script.append(expected);
}

// Produces the one-line text used in error reports, so a mismatch names both the expected and the
// shown prompt with every field the match compares.
QString ScriptedServices::describe(const Prompt &prompt)
{
    if (prompt.kind == Kind::Save)
        return QStringLiteral("save box [title \"%1\", proposed \"%2\"]")
            .arg(prompt.title, prompt.defaultAnswer);
    if (prompt.kind == Kind::Input)
        return QStringLiteral("input box [prompt \"%1\", title \"%2\", default \"%3\"]")
            .arg(prompt.text, prompt.title, prompt.defaultAnswer);
    return QStringLiteral("message box [text %1\"%2\", style %3, title \"%4\"]")
        .arg(prompt.textIsFragment ? QStringLiteral("containing ") : QString(), prompt.text)
        .arg(prompt.style)
        .arg(prompt.title);
}

// Every call counts as shown, even off-script or mismatched, so promptsShown() also sees prompts
// the test did not expect.
int ScriptedServices::messageBox(const QString &text, int style, const QString &title)
{
    ++m_promptsShown;
    Prompt shown;
    shown.text = text;
    shown.style = style;
    shown.title = title;
    if (m_script.isEmpty()) {
        m_errors.append(QStringLiteral("off-script ") + describe(shown));
        return Cancel;
    }
    // The first scripted prompt is consumed whether or not it matches, so one wrong prompt does
    // not leave the rest of the script shifted.
    const Prompt expected = m_script.takeFirst();
    const bool textMatches
        = expected.textIsFragment ? text.contains(expected.text) : text == expected.text;
    // A mismatch on kind, text, style or title records an error and answers Cancel instead of the
    // scripted answer.
    if (expected.kind != Kind::Message || !textMatches || style != expected.style
        || title != expected.title) {
        m_errors.append(QStringLiteral("expected ") + describe(expected) + QStringLiteral(", got ")
            + describe(shown));
        return Cancel;
    }
    // The hook runs only after a successful match, while the box would still be open, and before
    // the answer reaches the caller.
    if (expected.whileShown)
        expected.whileShown();
    return expected.answer;
}

QString ScriptedServices::inputBox(
    const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    ++m_promptsShown;
    Prompt shown;
    shown.kind = Kind::Input;
    shown.text = prompt;
    shown.title = title;
    shown.defaultAnswer = defaultAnswer;
    if (m_script.isEmpty()) {
        m_errors.append(QStringLiteral("off-script ") + describe(shown));
        return QString();
    }
    const Prompt expected = m_script.takeFirst();
    if (expected.kind != Kind::Input || prompt != expected.text || title != expected.title
        || defaultAnswer != expected.defaultAnswer) {
        m_errors.append(QStringLiteral("expected ") + describe(expected) + QStringLiteral(", got ")
            + describe(shown));
        return QString();
    }
    return expected.inputAnswer;
}

// Unlike the two other boxes, the open-box hook runs before any matching, so it also fires when
// the box is off-script or mismatched.
QString ScriptedServices::savePngName(const QString &title, const QString &proposed)
{
    ++m_promptsShown;
    if (m_whileSaveBoxOpen)
        m_whileSaveBoxOpen();
    Prompt shown;
    shown.kind = Kind::Save;
    shown.title = title;
    shown.defaultAnswer = proposed;
    if (m_script.isEmpty()) {
        m_errors.append(QStringLiteral("off-script ") + describe(shown));
        return QString();
    }
    const Prompt expected = m_script.takeFirst();
    if (expected.kind != Kind::Save || title != expected.title
        || proposed != expected.defaultAnswer) {
        m_errors.append(QStringLiteral("expected ") + describe(expected) + QStringLiteral(", got ")
            + describe(shown));
        return QString();
    }
    return expected.inputAnswer;
}

// A later failure for the same operation replaces the earlier one; once set, it is thrown again on
// every later call.
void ScriptedServices::failOperation(Operation operation, const Failure &failure)
{
    m_failures.insert(static_cast<int>(operation), failure);
}

// Operations without a scripted failure return normally; the stored Failure is thrown by copy.
void ScriptedServices::throwIfFailing(Operation operation)
{
    const auto failure = m_failures.constFind(static_cast<int>(operation));
    if (failure != m_failures.cend())
        throw *failure;
}

// A failing launch throws before anything is recorded, so launches() lists only launches that
// succeeded.
void ScriptedServices::launchProgram(const QString &program, const QStringList &arguments)
{
    throwIfFailing(Operation::Launch);
    m_launches.append({ program, arguments });
}

// With a real backend the file really goes to the trash and is only removed from the fake disk;
// otherwise it is renamed into the fake trash folder.
TrashedFile ScriptedServices::moveToTrash(const QString &path)
{
    throwIfFailing(Operation::Trash);
    if (m_real) {
        const TrashedFile trashed = m_real->moveToTrash(path);
        m_disk.removeFile(path);
        m_trashed.append(path);
        return trashed;
    }
    if (!m_disk.folderExists(TrashFolder))
        m_disk.addFolder(TrashFolder);
    // The prefix is the count of files trashed before this one, so two files of the same name
    // never clash: the first "anim.gif" becomes "0-anim.gif", the next "1-anim.gif".
    const QString trashedPath
        = TrashFolder + QStringLiteral("/%1-%2").arg(m_trashed.size()).arg(m_disk.nameOf(path));
    m_disk.renameFile(path, trashedPath);
    m_trashed.append(path);
    return { path, trashedPath, trashedPath + QStringLiteral(".trashinfo") };
}

void ScriptedServices::restoreFromTrash(const TrashedFile &file)
{
    throwIfFailing(Operation::Restore);
    if (m_real) {
        m_real->restoreFromTrash(file);
        m_disk.addFile(file.originalPath);
        m_restored.append(file.originalPath);
        return;
    }
    // Restoring over an existing file is refused with FileAlreadyExists, leaving the trashed copy
    // in place.
    if (m_disk.fileExists(file.originalPath))
        throw Failure(
            Failure::FileAlreadyExists, QStringLiteral("Nom déjà pris : ") + file.originalPath);
    m_disk.renameFile(file.trashedPath, file.originalPath);
    m_restored.append(file.originalPath);
}

// Copying needs the file to exist on the fake disk; only paths that passed both checks are
// recorded.
void ScriptedServices::copyFileToClipboard(const QString &path)
{
    throwIfFailing(Operation::Copy);
    if (!m_disk.fileExists(path))
        throw Failure(Failure::FileNotFound, QStringLiteral("Fichier introuvable : ") + path);
    m_copied.append(path);
}

// Without a real backend the identity is empty, and only a missing file is reported.
FileIdentity ScriptedServices::identifyFile(const QString &path)
{
    if (m_real)
        return m_real->identifyFile(path);
    if (!m_disk.fileExists(path))
        throw Failure::fileNotFound(path);
    return {};
}

void ScriptedServices::deleteFile(const QString &path, const FileIdentity &expected)
{
    throwIfFailing(Operation::Delete);
    if (m_real)
        m_real->deleteFile(path, expected);
    m_disk.removeFile(path);
    m_deleted.append(path);
}

void ScriptedServices::renameFile(const QString &oldPath, const QString &newPath)
{
    throwIfFailing(Operation::Rename);
    m_disk.renameFile(oldPath, newPath);
    m_renamed.append({ oldPath, newPath });
}

void ScriptedServices::saveFile(const QString &path, const QByteArray &bytes)
{
    throwIfFailing(Operation::Save);
    m_saved.append({ path, bytes });
}

// The length comes from the fake disk entry, after a scripted failure and a missing file are both
// checked, in that order.
qint64 ScriptedServices::fileLength(const QString &path)
{
    throwIfFailing(Operation::Length);
    if (!m_disk.fileExists(path))
        throw Failure::fileNotFound(path);
    return m_disk.file(path).length;
}

// A folder gives its native path with an empty name; a file gives its folder and its name; the
// path is cleaned first, so a doubled separator still resolves.
PathPlace ScriptedServices::locate(const QString &path)
{
    throwIfFailing(Operation::Locate);
    const QString clean = m_disk.clean(path);
    if (m_disk.folderExists(clean))
        return { m_disk.native(clean), QString() };
    if (m_disk.fileExists(clean))
        return { m_disk.native(m_disk.folderOf(clean)), m_disk.nameOf(clean) };
    throw Failure(
        Failure::FileNotFound, QStringLiteral("Fichier ou dossier introuvable : ") + path);
}

// A key never stored returns the caller's default value.
QString ScriptedServices::readSetting(const QString &application, const QString &section,
    const QString &key, const QString &defaultValue)
{
    return m_settings.value(settingsKey(application, section, key), defaultValue);
}

// A scripted failure throws before storing, so a failed write leaves both the setting and the
// write log unchanged.
void ScriptedServices::writeSetting(
    const QString &application, const QString &section, const QString &key, const QString &value)
{
    throwIfFailing(Operation::WriteSetting);
    storeSetting(application, section, key, value);
    m_settingsWritten.append(settingsKey(application, section, key) + QLatin1Char('=') + value);
}

// Reads the stored value for checks in tests, giving an empty string for a key never stored.
QString ScriptedServices::setting(
    const QString &application, const QString &section, const QString &key) const
{
    return m_settings.value(settingsKey(application, section, key));
}

// Stores without logging a write, so a test can set up settings that the program then finds
// already present.
void ScriptedServices::storeSetting(
    const QString &application, const QString &section, const QString &key, const QString &value)
{
    m_settings.insert(settingsKey(application, section, key), value);
}

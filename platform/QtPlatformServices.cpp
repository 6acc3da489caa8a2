#include "QtPlatformServices.h"

#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// --- Message boxes ------------------------------------------------------------

// Results as the callers number them.
int resultOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return 1;
    case QMessageBox::Cancel:
        return 2;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        return 0;
    }
}

// The style is the sum of a button set (0 to 5), an icon kind (16 to 64) and
// the place of the default button (0, 256 or 512).
QList<QMessageBox::StandardButton> buttonsOf(int style)
{
    switch (style & 0x0F) {
    case 1:
        return { QMessageBox::Ok, QMessageBox::Cancel };
    case 2:
        return { QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore };
    case 3:
        return { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel };
    case 4:
        return { QMessageBox::Yes, QMessageBox::No };
    case 5:
        return { QMessageBox::Retry, QMessageBox::Cancel };
    default:
        return { QMessageBox::Ok };
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// --- Files --------------------------------------------------------------------

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

Failure notFound(const QString &path)
{
    return Failure::fileNotFound(nativePath(path));
}

Failure nameTaken(const QString &newPath)
{
    return Failure(Failure::FileAlreadyExists,
        QStringLiteral("Le nom « %1 » est déjà pris : le fichier n'a pas été renommé.")
            .arg(fileNameOf(newPath)));
}

// Qt's freedesktop trash, when it cannot set up the home trash, trashes into
// the current folder (a QDir of an empty path); make sure the home trash is
// there before asking for it.
bool trashAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QString trash = QDir(dataHome).filePath(QStringLiteral("Trash"));
    if (!QFileInfo(trash).isDir())
        QDir(dataHome).mkdir(
            QStringLiteral("Trash"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(trash).isDir();
#else
    return true;
#endif
}

#ifndef Q_OS_WIN

struct SystemReason
{
    int number;
    QString text; // starts lower-case, to stand after a colon
};

SystemReason reasonOf(int error)
{
    switch (error) {
    case ENOENT:
        return { Failure::FileNotFound, QStringLiteral("fichier introuvable") };
    case ENOTDIR:
        return { Failure::PathNotFound, QStringLiteral("chemin introuvable") };
    case ELOOP:
        return { Failure::PathNotFound,
            QStringLiteral("trop de liens symboliques dans le chemin") };
    case EACCES:
    case EPERM:
        return { Failure::PermissionDenied, QStringLiteral("accès refusé") };
    case EROFS:
        return { Failure::PermissionDenied, QStringLiteral("le disque est en lecture seule") };
    case EEXIST:
    case ENOTEMPTY:
        return { Failure::FileAlreadyExists, QStringLiteral("le nom est déjà pris") };
    case ENAMETOOLONG:
        return { Failure::BadFileName, QStringLiteral("nom trop long") };
    case EINVAL:
    case EILSEQ:
        return { Failure::BadFileName, QStringLiteral("nom de fichier incorrect") };
    case EBUSY:
    case ETXTBSY:
        return { Failure::PathFileAccessError, QStringLiteral("fichier en cours d'utilisation") };
    case EXDEV:
        return { Failure::PathFileAccessError,
            QStringLiteral("le nouveau nom mène sur un autre disque") };
    case ENOSPC:
    case EDQUOT:
        return { Failure::PathFileAccessError, QStringLiteral("plus de place sur le disque") };
    case EIO:
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return { Failure::DeviceUnavailable, QStringLiteral("périphérique non disponible") };
    default:
        return { Failure::PathFileAccessError,
            QStringLiteral("erreur d'accès au fichier (code système %1)").arg(error) };
    }
}

// "Accès refusé : /chemin/du/fichier"
Failure pathFailure(int error, const QString &path)
{
    const SystemReason reason = reasonOf(error);
    QString text = reason.text;
    text[0] = text.at(0).toUpper();
    return Failure(reason.number, QStringLiteral("%1 : %2").arg(text, nativePath(path)));
}

// Returns 0 or the errno of the refusal.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
        // The file system does not know the flag: checking first leaves a short
        // race, the best it allows.
#endif
    struct stat target;
    if (::lstat(to.constData(), &target) == 0)
        return EEXIST;
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    return errno;
}

bool sameEntry(const QByteArray &a, const QByteArray &b)
{
    struct stat first;
    struct stat second;
    return ::lstat(a.constData(), &first) == 0 && ::lstat(b.constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// On a case-insensitive file system the new name finds the old file itself,
// so a rename that only changes case goes through a free temporary name. On
// a case-sensitive one the two names may be hard links of one file: the
// second step then finds the name taken and the file goes back.
int renameCaseOnly(const QByteArray &from, const QByteArray &to)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray temporary
            = from + ".~vimbrel-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int error = renameWithoutReplacing(from, temporary);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return error;
        const int finalError = renameWithoutReplacing(temporary, to);
        if (finalError != 0)
            renameWithoutReplacing(temporary, from);
        return finalError;
    }
    return EEXIST;
}

#endif // !Q_OS_WIN

// --- Settings -----------------------------------------------------------------

bool canWriteExisting(const QString &fileName)
{
    QFile file(fileName);
    return file.exists() && file.open(QIODevice::ReadWrite);
}

} // namespace

// --- Application --------------------------------------------------------------

void QtPlatformServices::prepareApplication(QApplication &application)
{
    application.setApplicationName(QString::fromUtf8(VIMBREL_TITLE));
    application.setApplicationVersion(QStringLiteral(VIMBREL_VERSION));
    // Ties the window to the installed desktop entry: its icon and name in
    // the task switcher, and the Wayland application id.
    QGuiApplication::setDesktopFileName(QStringLiteral(VIMBREL_APP_ID));

    // A deployed program carries its translations next to itself.
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
    };
    auto *translator = new QTranslator(&application);
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_fr"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

// --- Dialogs ------------------------------------------------------------------

int QtPlatformServices::messageBox(const QString &text, int style, const QString &title)
{
    const QList<QMessageBox::StandardButton> buttons = buttonsOf(style);
    QMessageBox::StandardButtons buttonSet;
    for (const QMessageBox::StandardButton button : buttons)
        buttonSet |= button;

    // Callers break lines with CR LF; a lone CR would show as a glyph.
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // On the heap and watched: the parent window may go while the box waits.
    QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
    box->setObjectName(QStringLiteral("messageBox"));
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(plain);
    box->setIcon(iconOf(style));
    box->setStandardButtons(buttonSet);
    const int defaultPlace = (style >> 8) & 0x3;
    box->setDefaultButton(buttons.at(defaultPlace < buttons.size() ? defaultPlace : 0));

    box->exec();

    const int fallback = buttonSet.testFlag(QMessageBox::Cancel) ? Cancel : Ok;
    if (!box)
        return fallback;
    const int result = resultOf(box->standardButton(box->clickedButton()));
    delete box;
    return result != 0 ? result : fallback;
}

QString QtPlatformServices::inputBox(
    const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    QPointer<QInputDialog> dialog = new QInputDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("inputBox"));
    dialog->setWindowTitle(title);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultAnswer);

    const int accepted = dialog->exec();

    QString answer;
    if (dialog && accepted == QDialog::Accepted)
        answer = dialog->textValue();
    delete dialog;
    return answer;
}

// --- Programs -----------------------------------------------------------------

void QtPlatformServices::launchProgram(const QString &program, const QStringList &arguments)
{
    const auto failure = [&program](const QString &reason) {
        return Failure(Failure::LaunchFailed,
            QStringLiteral("Impossible de lancer « %1 » : %2.").arg(program, reason));
    };
    if (program.isEmpty())
        throw Failure(
            Failure::LaunchFailed, QStringLiteral("Impossible de lancer un programme sans nom."));

    // QProcess only says "failed to start", in English: find out first.
    const bool isPath = program.contains(QLatin1Char('/')) || program.contains(QDir::separator());
    if (isPath) {
        const QFileInfo info(program);
        if (!info.exists())
            throw failure(QStringLiteral("programme introuvable"));
        if (info.isDir() || !info.isExecutable())
            throw failure(QStringLiteral("ce fichier n'est pas un programme"));
    } else if (QStandardPaths::findExecutable(program).isEmpty()) {
        throw failure(QStringLiteral("programme introuvable"));
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached())
        throw failure(QStringLiteral("le système a refusé de le démarrer"));
}

// --- Files --------------------------------------------------------------------

void QtPlatformServices::deleteFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        throw notFound(path);
    if (info.isDir() && !info.isSymLink())
        throw Failure(Failure::PathFileAccessError,
            QStringLiteral("« %1 » est un dossier : il n'a pas été supprimé.")
                .arg(nativePath(path)));

    // The trash keeps a slip undoable. A volume without one (or a refused
    // move) leaves plain removal, which reports the system's reason.
    if (trashAvailable() && QFile::moveToTrash(path))
        return;

#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.remove())
        throw Failure(QFileInfo::exists(path) ? Failure::PermissionDenied : Failure::FileNotFound,
            QStringLiteral("Impossible de supprimer « %1 » : %2")
                .arg(nativePath(path), file.errorString()));
#else
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw pathFailure(errno, path);
#endif
}

void QtPlatformServices::renameFile(const QString &oldPath, const QString &newPath)
{
    const QFileInfo source(oldPath);
    if (!source.exists() && !source.isSymLink())
        throw notFound(oldPath);
    if (oldPath == newPath)
        return;

#ifdef Q_OS_WIN
    // QFile::rename refuses an existing target but lets a name change case.
    QFile file(oldPath);
    if (file.rename(newPath))
        return;
    if (QFileInfo::exists(newPath))
        throw nameTaken(newPath);
    throw Failure(Failure::PathFileAccessError,
        QStringLiteral("Impossible de renommer « %1 » en « %2 » : %3")
            .arg(fileNameOf(oldPath), fileNameOf(newPath), file.errorString()));
#else
    const QByteArray from = QFile::encodeName(oldPath);
    const QByteArray to = QFile::encodeName(newPath);
    int error = renameWithoutReplacing(from, to);
    if (error == EEXIST && oldPath.compare(newPath, Qt::CaseInsensitive) == 0
        && sameEntry(from, to))
        error = renameCaseOnly(from, to);
    if (error == 0)
        return;
    if (error == EEXIST || error == ENOTEMPTY)
        throw nameTaken(newPath);
    if (error == ENOENT && !QFileInfo::exists(oldPath))
        throw notFound(oldPath);
    // The old file is there, so a missing entry is the new name's folder.
    const SystemReason reason = error == ENOENT
        ? SystemReason { Failure::PathNotFound, QStringLiteral("dossier introuvable") }
        : reasonOf(error);
    throw Failure(reason.number,
        QStringLiteral("Impossible de renommer « %1 » en « %2 » : %3.")
            .arg(fileNameOf(oldPath), fileNameOf(newPath), reason.text));
#endif
}

qint64 QtPlatformServices::fileLength(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw notFound(path);
    if (!info.isFile())
        throw Failure(Failure::PathFileAccessError,
            QStringLiteral("« %1 » n'est pas un fichier.").arg(nativePath(path)));
    if (!info.isReadable())
        throw Failure(
            Failure::PermissionDenied, QStringLiteral("Accès refusé : %1").arg(nativePath(path)));
    return info.size();
}

PathPlace QtPlatformServices::locate(const QString &path)
{
    const QFileInfo info(QDir::current(), path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    if (!info.exists())
        throw Failure(Failure::FileNotFound,
            QStringLiteral("Fichier ou dossier introuvable : %1").arg(nativePath(absolute)));
    // A folder is read through its listing, which needs both rights.
    const bool readable = info.isDir() ? info.isReadable() && info.isExecutable() : info.isReadable();
    if (!readable)
        throw Failure(Failure::PermissionDenied,
            QStringLiteral("Accès refusé : %1").arg(nativePath(absolute)));
    if (info.isDir())
        return { nativePath(absolute), QString() };
    return { nativePath(QFileInfo(absolute).absolutePath()), info.fileName() };
}

// --- Settings -----------------------------------------------------------------

QString QtPlatformServices::readSetting(const QString &application, const QString &section,
    const QString &key, const QString &defaultValue)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, section);
    settings.beginGroup(section);
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        // An unquoted comma in a hand-edited file splits the text: join it
        // back the way it was most likely written.
        return value.toStringList().join(QStringLiteral(", "));
    default:
        // Absent, or bytes and typed values no text setting ever holds.
        return defaultValue;
    }
}

void QtPlatformServices::writeSetting(
    const QString &application, const QString &section, const QString &key, const QString &value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, section);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();

    // A damaged file read before the write leaves FormatError standing even
    // when the write went through, and hides a later AccessError.
    const QSettings::Status status = settings.status();
    const bool failed = status == QSettings::AccessError
        || (status == QSettings::FormatError && !canWriteExisting(settings.fileName()));
    if (failed)
        throw Failure(Failure::SettingsWriteFailed,
            QStringLiteral("Impossible d'enregistrer les réglages : le fichier « %1 » "
                           "ne peut pas être écrit.")
                .arg(nativePath(settings.fileName())));
}

// --- Application record ------------------------------------------------------

AppRecord QtPlatformServices::appRecord()
{
    AppRecord record;
    record.title = QString::fromUtf8(VIMBREL_TITLE);
    record.programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    record.comments = QString::fromUtf8(VIMBREL_COMMENTS);
    record.legalCopyright = QString::fromUtf8(VIMBREL_LEGAL_COPYRIGHT);
    record.major = VIMBREL_VERSION_MAJOR;
    record.minor = VIMBREL_VERSION_MINOR;
    record.revision = VIMBREL_VERSION_PATCH;
    return record;
}


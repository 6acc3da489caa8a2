// SPDX-License-Identifier: GPL-3.0-or-later

#include "Trash.h"

#include "PosixFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org trash: the user's own under the data home for files on
// the same volume, else the volume's $top/.Trash/$uid or $top/.Trash-$uid.
// A file on a volume without a usable trash is refused rather than copied
// across volumes: the user then chooses whether to delete it for good.
namespace Trash {

namespace {

    using PosixFiles::makeFolders;
    using PosixFiles::reasonOf;

    // Thrown when the trash, not the file, is the obstacle.
    Failure unavailable(const QString &reason)
    {
        return Failure(Failure::TrashUnavailable, reason);
    }

    Failure folderUnavailable(const QString &folder, int error)
    {
        if (error == ENOTDIR)
            return unavailable(QStringLiteral("« %1 » n'est pas un dossier.")
                                   .arg(QDir::toNativeSeparators(folder)));
        return unavailable(QStringLiteral("le dossier « %1 » ne peut pas servir de corbeille (%2).")
                               .arg(QDir::toNativeSeparators(folder), reasonOf(error).text));
    }

    struct Place
    {
        QString folder; // holds files/ and info/
        QString top; // the volume's top folder; empty for the home trash
    };

    // The top folder of the volume that holds `folder`: the last parent still
    // on the same device.
    QString topOf(const QString &folder, dev_t device)
    {
        QString top = folder;
        while (top != QLatin1String("/")) {
            const QString parent = QFileInfo(top).path();
            struct stat info;
            if (::stat(QFile::encodeName(parent).constData(), &info) != 0 || info.st_dev != device)
                break;
            top = parent;
        }
        return top;
    }

    // $top/.Trash/$uid where an administrator prepared $top/.Trash (a sticky
    // folder, not a link), else $top/.Trash-$uid.
    QString volumeTrash(const QString &top)
    {
        const QString uid = QString::number(::getuid());
        const QString prefix = top == QLatin1String("/") ? QString() : top;
        const QString shared = prefix + QStringLiteral("/.Trash");
        struct stat info;
        if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode)
            && (info.st_mode & S_ISVTX)) {
            const QString own = shared + QLatin1Char('/') + uid;
            if (makeFolders(QFile::encodeName(own), 0700) == 0)
                return own;
        }
        const QString own = prefix + QStringLiteral("/.Trash-") + uid;
        const int error = makeFolders(QFile::encodeName(own), 0700);
        if (error == EROFS)
            // The file's own volume is read-only: no delete can work there.
            throw PosixFiles::pathFailure(EROFS, top);
        return error == 0 ? own : QString();
    }

    Place placeFor(const QString &absolutePath, dev_t device)
    {
        const QString dataHome
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dataHome.isEmpty())
            throw unavailable(QStringLiteral("aucun dossier personnel n'accueille la corbeille."));
        int error = makeFolders(QFile::encodeName(dataHome), 0700);
        if (error != 0)
            throw folderUnavailable(dataHome, error);
        struct stat home;
        if (::stat(QFile::encodeName(dataHome).constData(), &home) != 0)
            throw folderUnavailable(dataHome, errno);
        if (home.st_dev == device)
            return { dataHome + QStringLiteral("/Trash"), QString() };

        const QString top = topOf(QFileInfo(absolutePath).path(), device);
        const QString trash = volumeTrash(top);
        if (trash.isEmpty())
            throw unavailable(QStringLiteral("le disque de ce fichier n'a pas de corbeille "
                                             "utilisable et celle de l'utilisateur est sur un "
                                             "autre disque."));
        return { trash, top };
    }

    // The trash's record names the file by its path, relative to the volume's
    // top for a volume trash, each byte outside the plain set percent-encoded.
    QByteArray recordOf(const QString &absolutePath, const QString &top)
    {
        QString recorded = absolutePath;
        if (!top.isEmpty() && top != QLatin1String("/"))
            recorded = absolutePath.mid(top.size() + 1);
        else if (!top.isEmpty())
            recorded = absolutePath.mid(1);
        return QByteArrayLiteral("[Trash Info]\nPath=")
            + QFile::encodeName(recorded).toPercentEncoding("/")
            + QByteArrayLiteral("\nDeletionDate=")
            + QDateTime::currentDateTime()
                  .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"))
                  .toLatin1()
            + '\n';
    }

    bool writeAll(int fd, const QByteArray &data)
    {
        qsizetype written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + written, data.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += n;
        }
        return true;
    }

    // "a.gif", then "a.2.gif", "a.3.gif"...
    QString candidateName(const QString &name, int attempt)
    {
        if (attempt == 1)
            return name;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString number = QLatin1Char('.') + QString::number(attempt);
        return dot > 0 ? name.left(dot) + number + name.mid(dot) : name + number;
    }

} // namespace

TrashedFile moveToTrash(const QString &path)
{
    const QByteArray source = QFile::encodeName(path);
    struct stat info;
    if (::lstat(source.constData(), &info) != 0)
        throw PosixFiles::pathFailure(errno, path);
    if (S_ISDIR(info.st_mode))
        throw Failure(Failure::PathFileAccessError,
            QStringLiteral("« %1 » est un dossier : il n'a pas été supprimé.")
                .arg(QDir::toNativeSeparators(path)));

    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    const Place place = placeFor(absolutePath, info.st_dev);
    const QString files = place.folder + QStringLiteral("/files");
    const QString infos = place.folder + QStringLiteral("/info");
    for (const QString &folder : { place.folder, files, infos }) {
        const int error = makeFolders(QFile::encodeName(folder), 0700);
        if (error != 0)
            throw folderUnavailable(folder, error);
    }

    const QString name = QFileInfo(absolutePath).fileName();
    const QByteArray record = recordOf(absolutePath, place.top);
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const QString trashedName = candidateName(name, attempt);
        const QString infoPath
            = infos + QLatin1Char('/') + trashedName + QStringLiteral(".trashinfo");
        const QString trashedPath = files + QLatin1Char('/') + trashedName;
        const QByteArray infoName = QFile::encodeName(infoPath);
        const QByteArray trashedNative = QFile::encodeName(trashedPath);

        const int infoFd
            = ::open(infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (infoFd < 0) {
            if (errno == EEXIST)
                continue;
            throw folderUnavailable(infos, errno);
        }
        const bool recorded = writeAll(infoFd, record);
        const int recordError = errno;
        ::close(infoFd);
        if (!recorded) {
            ::unlink(infoName.constData());
            throw folderUnavailable(infos, recordError);
        }

        // Holding the name in files/ first tells a trash that cannot take the
        // file apart from a file that cannot leave its folder.
        const int holder
            = ::open(trashedNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (holder < 0) {
            const int error = errno;
            ::unlink(infoName.constData());
            if (error == EEXIST)
                continue;
            throw folderUnavailable(files, error);
        }
        ::close(holder);

        if (::rename(source.constData(), trashedNative.constData()) == 0)
            return { absolutePath, trashedPath, infoPath };
        const int error = errno;
        ::unlink(trashedNative.constData());
        ::unlink(infoName.constData());
        if (error == EXDEV)
            throw unavailable(QStringLiteral("la corbeille est sur un autre disque."));
        throw PosixFiles::pathFailure(error, path);
    }
    throw unavailable(QStringLiteral("la corbeille a déjà trop de fichiers de ce nom."));
}

void restore(const TrashedFile &file)
{
    const QString name = QFileInfo(file.originalPath).fileName();
    const QString folder = QDir::toNativeSeparators(QFileInfo(file.originalPath).path());
    const QByteArray from = QFile::encodeName(file.trashedPath);
    const int error
        = PosixFiles::renameWithoutReplacing(from, QFile::encodeName(file.originalPath));
    if (error == EEXIST)
        throw Failure(Failure::FileAlreadyExists,
            QStringLiteral("« %1 » ne peut pas revenir : le nom est déjà pris dans « %2 ».")
                .arg(name, folder));
    if (error == ENOENT) {
        struct stat info;
        if (::lstat(from.constData(), &info) != 0)
            throw Failure(Failure::FileNotFound,
                QStringLiteral("« %1 » n'est plus dans la corbeille.").arg(name));
        throw Failure(Failure::PathNotFound,
            QStringLiteral("« %1 » ne peut pas revenir : le dossier « %2 » n'existe plus.")
                .arg(name, folder));
    }
    if (error != 0)
        throw Failure(reasonOf(error).number,
            QStringLiteral("« %1 » ne peut pas revenir dans « %2 » : %3.")
                .arg(name, folder, reasonOf(error).text));
    if (!file.infoPath.isEmpty())
        ::unlink(QFile::encodeName(file.infoPath).constData());
}

} // namespace Trash

// SPDX-License-Identifier: GPL-3.0-or-later

#include "TrashUnix.h"
#include "Trash.h"

#include "PosixFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The freedesktop.org trash: the user's own under the data home for files on
// the same volume, else the volume's $top/.Trash/$uid or $top/.Trash-$uid.
// A file on a volume without a usable trash is refused rather than copied
// across volumes: the user then chooses whether to delete it for good.
//
// Written here rather than left to QFile::moveToTrash, which answers only yes
// or no: the user is told the system's own reason (a read-only disk, a refused
// folder, a trash on another disk) before being asked to delete for good, and
// the undo needs the name of the record to drop it when the file comes back.
//
// A volume's trash lies where other users can write. Each folder of its chain
// is opened without following links and judged on the opened descriptor, and
// the next one is reached from that descriptor: a folder swapped in after the
// check cannot take the file elsewhere.
namespace Trash {

namespace {

    using PosixFiles::reasonOf;

    class Descriptor
    {
    public:
        explicit Descriptor(int fd = -1)
            : m_fd(fd)
        {
        }
        Descriptor(Descriptor &&other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        Descriptor &operator=(Descriptor &&other) noexcept
        {
            std::swap(m_fd, other.m_fd);
            return *this;
        }
        Descriptor(const Descriptor &) = delete;
        Descriptor &operator=(const Descriptor &) = delete;
        ~Descriptor()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }

        int fd() const { return m_fd; }
        bool isOpen() const { return m_fd >= 0; }

    private:
        int m_fd;
    };

    // Thrown when the trash, not the file, is the obstacle.
    Failure unavailable(const QString &reason)
    {
        return Failure(Failure::TrashUnavailable, reason);
    }

    Failure folderUnavailable(const QString &folder, const QString &why)
    {
        return unavailable(QStringLiteral("le dossier « %1 » ne peut pas servir de corbeille (%2).")
                               .arg(QDir::toNativeSeparators(folder), why));
    }

    Failure folderUnavailable(const QString &folder, int error)
    {
        if (error == ENOTDIR)
            return unavailable(QStringLiteral("« %1 » n'est pas un dossier.")
                                   .arg(QDir::toNativeSeparators(folder)));
        return folderUnavailable(folder, reasonOf(error).text);
    }

    Failure noVolumeTrash()
    {
        return unavailable(QStringLiteral("le disque de ce fichier n'a pas de corbeille "
                                          "utilisable et celle de l'utilisateur est sur un "
                                          "autre disque."));
    }

    QString child(const QString &folder, const QString &name)
    {
        return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
    }

    QString uid()
    {
        return QString::number(::getuid());
    }

    // How far a folder of the trash is trusted.
    enum class Trust {
        // Under the user's own data home: taken as it is, a link included.
        Own,
        // On a shared volume: a real folder (never a link) of the user's,
        // which nobody else may write.
        Checked,
    };

    // Makes `name` inside `parent` with mode 0700 unless something of that
    // name is there; returns 0 or the errno of the refusal.
    int make(const Descriptor &parent, const QString &name)
    {
        if (::mkdirat(parent.fd(), QFile::encodeName(name).constData(), 0700) == 0
            || errno == EEXIST)
            return 0;
        return errno;
    }

    // Opens the folder `name` inside `parent` (at `parentPath`) and judges it.
    // Throws TrashUnavailable with the reason.
    Descriptor enter(
        const Descriptor &parent, const QString &parentPath, const QString &name, Trust trust)
    {
        const QString path = child(parentPath, name);
        const QByteArray native = QFile::encodeName(name);
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        if (trust == Trust::Checked)
            flags |= O_NOFOLLOW;
        Descriptor folder(::openat(parent.fd(), native.constData(), flags));
        if (!folder.isOpen()) {
            const int error = errno;
            struct stat link;
            if (trust == Trust::Checked && error == ENOTDIR
                && ::fstatat(parent.fd(), native.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(link.st_mode))
                throw folderUnavailable(path, QStringLiteral("c'est un lien symbolique"));
            throw folderUnavailable(path, error);
        }
        if (trust == Trust::Checked) {
            struct stat info;
            if (::fstat(folder.fd(), &info) != 0)
                throw folderUnavailable(path, errno);
            if (info.st_uid != ::getuid())
                throw folderUnavailable(
                    path, QStringLiteral("il appartient à un autre utilisateur"));
            // Others could take the file out, or swap the record for undo.
            if (info.st_mode & (S_IWGRP | S_IWOTH))
                throw folderUnavailable(
                    path, QStringLiteral("d'autres utilisateurs peuvent y écrire"));
        }
        return folder;
    }

    // A trash folder, opened and judged, with its files/ and info/.
    struct Place
    {
        QString folder;
        QString top; // the volume's top folder; empty for the home trash
        Descriptor files;
        Descriptor info;
    };

    Place placeIn(
        const Descriptor &folder, const QString &folderPath, const QString &top, Trust trust)
    {
        const auto inside = [&](const QString &name) {
            const int error = make(folder, name);
            if (error != 0)
                throw folderUnavailable(child(folderPath, name), error);
            return enter(folder, folderPath, name, trust);
        };
        return { folderPath, top, inside(QStringLiteral("files")), inside(QStringLiteral("info")) };
    }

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

    // $top/.Trash/$uid where an administrator prepared $top/.Trash: a real
    // folder with the sticky bit, so that no user can move another's away.
    // Nothing when any folder of it fails: the user's own $top/.Trash-$uid
    // then serves.
    std::optional<Place> sharedTrash(const Descriptor &topFolder, const QString &top)
    {
        const QString sharedPath = child(top, QStringLiteral(".Trash"));
        const Descriptor shared(
            ::openat(topFolder.fd(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info;
        if (!shared.isOpen() || ::fstat(shared.fd(), &info) != 0 || !(info.st_mode & S_ISVTX))
            return std::nullopt;
        try {
            if (make(shared, uid()) != 0)
                return std::nullopt;
            const Descriptor own = enter(shared, sharedPath, uid(), Trust::Checked);
            return placeIn(own, child(sharedPath, uid()), top, Trust::Checked);
        } catch (const Failure &) {
            return std::nullopt;
        }
    }

    Place volumeTrash(const QString &top)
    {
        const Descriptor topFolder(
            ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!topFolder.isOpen())
            throw noVolumeTrash();
        if (std::optional<Place> shared = sharedTrash(topFolder, top))
            return std::move(*shared);
        const QString name = QStringLiteral(".Trash-") + uid();
        const int error = make(topFolder, name);
        if (error == EROFS)
            // The file's own volume is read-only: no delete can work there.
            throw PosixFiles::pathFailure(EROFS, top);
        if (error != 0)
            throw noVolumeTrash();
        const Descriptor own = enter(topFolder, top, name, Trust::Checked);
        return placeIn(own, child(top, name), top, Trust::Checked);
    }

    // The user's own trash, when the file shares its volume; nothing else.
    std::optional<Place> homeTrash(dev_t device)
    {
        const QString dataHome
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dataHome.isEmpty())
            throw unavailable(QStringLiteral("aucun dossier personnel n'accueille la corbeille."));
        const int error = PosixFiles::makeFolders(QFile::encodeName(dataHome), 0700);
        if (error != 0)
            throw folderUnavailable(dataHome, error);
        const Descriptor data(
            ::open(QFile::encodeName(dataHome).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat home;
        if (!data.isOpen() || ::fstat(data.fd(), &home) != 0)
            throw folderUnavailable(dataHome, errno);
        if (home.st_dev != device)
            return std::nullopt;
        const QString name = QStringLiteral("Trash");
        const int madeError = make(data, name);
        if (madeError != 0)
            throw folderUnavailable(child(dataHome, name), madeError);
        const Descriptor trash = enter(data, dataHome, name, Trust::Own);
        return placeIn(trash, child(dataHome, name), QString(), Trust::Own);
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

    // The file as it stands, refused when it is a folder.
    struct stat sourceOf(const QString &path)
    {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            throw PosixFiles::pathFailure(errno, path);
        if (S_ISDIR(info.st_mode))
            throw Failure(Failure::PathFileAccessError,
                QStringLiteral("« %1 » est un dossier : il n'a pas été supprimé.")
                    .arg(QDir::toNativeSeparators(path)));
        return info;
    }

    TrashedFile moveInto(const Place &place, const QString &path)
    {
        const QByteArray source = QFile::encodeName(path);
        const QString absolutePath = QFileInfo(path).absoluteFilePath();
        const QString files = child(place.folder, QStringLiteral("files"));
        const QString infos = child(place.folder, QStringLiteral("info"));
        const QString name = QFileInfo(absolutePath).fileName();
        const QByteArray record = recordOf(absolutePath, place.top, QDateTime::currentDateTime());
        for (int attempt = 1; attempt < 10000; ++attempt) {
            const QString trashedName = candidateName(name, attempt);
            const QString infoName = trashedName + QStringLiteral(".trashinfo");
            const QByteArray infoNative = QFile::encodeName(infoName);
            const QByteArray trashedNative = QFile::encodeName(trashedName);

            const int infoFd = ::openat(place.info.fd(), infoNative.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (infoFd < 0) {
                if (errno == EEXIST)
                    continue;
                throw folderUnavailable(infos, errno);
            }
            const bool recorded = writeAll(infoFd, record);
            const int recordError = errno;
            ::close(infoFd);
            if (!recorded) {
                ::unlinkat(place.info.fd(), infoNative.constData(), 0);
                throw folderUnavailable(infos, recordError);
            }

            // Holding the name in files/ first tells a trash that cannot take
            // the file apart from a file that cannot leave its folder.
            const int holder = ::openat(place.files.fd(), trashedNative.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (holder < 0) {
                const int error = errno;
                ::unlinkat(place.info.fd(), infoNative.constData(), 0);
                if (error == EEXIST)
                    continue;
                throw folderUnavailable(files, error);
            }
            ::close(holder);

            if (::renameat(
                    AT_FDCWD, source.constData(), place.files.fd(), trashedNative.constData())
                == 0)
                return { absolutePath, child(files, trashedName), child(infos, infoName) };
            const int error = errno;
            ::unlinkat(place.files.fd(), trashedNative.constData(), 0);
            ::unlinkat(place.info.fd(), infoNative.constData(), 0);
            if (error == EXDEV)
                throw unavailable(QStringLiteral("la corbeille est sur un autre disque."));
            throw PosixFiles::pathFailure(error, path);
        }
        throw unavailable(QStringLiteral("la corbeille a déjà trop de fichiers de ce nom."));
    }

} // namespace

// The record names the file by its path, relative to the volume's top for a
// volume trash, each byte outside the plain set percent-encoded.
QByteArray recordOf(const QString &absolutePath, const QString &top, const QDateTime &deletion)
{
    QString recorded = absolutePath;
    if (!top.isEmpty() && top != QLatin1String("/"))
        recorded = absolutePath.mid(top.size() + 1);
    else if (!top.isEmpty())
        recorded = absolutePath.mid(1);
    return QByteArrayLiteral("[Trash Info]\nPath=")
        + QFile::encodeName(recorded).toPercentEncoding("/") + QByteArrayLiteral("\nDeletionDate=")
        + deletion.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

TrashedFile moveToVolumeTrash(const QString &path, const QString &top)
{
    sourceOf(path);
    return moveInto(volumeTrash(QDir::cleanPath(top)), path);
}

TrashedFile moveToTrash(const QString &path)
{
    const dev_t device = sourceOf(path).st_dev;
    if (const std::optional<Place> home = homeTrash(device))
        return moveInto(*home, path);
    const QString folder = QFileInfo(QFileInfo(path).absoluteFilePath()).path();
    return moveInto(volumeTrash(topOf(folder, device)), path);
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

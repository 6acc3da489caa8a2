// SPDX-License-Identifier: GPL-3.0-or-later

#include "TrashUnix.h"
#include "Trash.h"

#include "PosixFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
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
// check cannot take the file elsewhere. The undo walks the same chain again
// from the volume's top, by the same rules, and also asks each folder and the
// file to be the very ones the delete went through: another user who owns the
// top or .Trash can rename the user's trash away and put their own in its
// place.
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
        // The shared $top/.Trash an administrator prepares: a real folder
        // (never a link) with the sticky bit, so that no user can move
        // another's folder in it away.
        Sticky,
        // On a shared volume: a real folder (never a link) of the user's,
        // which nobody else may write, and made private: a file deleted from
        // a private folder must not become readable by every user.
        Checked,
    };

    FileId idOf(const struct stat &info)
    {
        return { quint64(info.st_dev), quint64(info.st_ino) };
    }

    // Makes `name` inside `parent` with mode 0700 unless something of that
    // name is there; returns 0 or the errno of the refusal.
    int make(const Descriptor &parent, const QString &name)
    {
        if (::mkdirat(parent.fd(), QFile::encodeName(name).constData(), 0700) == 0
            || errno == EEXIST)
            return 0;
        return errno;
    }

    // An opened folder of the trash, judged, and what it is.
    struct Entered
    {
        Descriptor folder;
        FileId id;
    };

    // Opens the folder `name` inside `parent` (at `parentPath`) and judges it.
    // Throws TrashUnavailable with the reason.
    Entered enter(
        const Descriptor &parent, const QString &parentPath, const QString &name, Trust trust)
    {
        const QString path = child(parentPath, name);
        const QByteArray native = QFile::encodeName(name);
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        if (trust != Trust::Own)
            flags |= O_NOFOLLOW;
        Descriptor folder(::openat(parent.fd(), native.constData(), flags));
        if (!folder.isOpen()) {
            const int error = errno;
            struct stat link;
            if (trust != Trust::Own && (error == ENOTDIR || error == ELOOP)
                && ::fstatat(parent.fd(), native.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(link.st_mode))
                throw folderUnavailable(path, QStringLiteral("c'est un lien symbolique"));
            throw folderUnavailable(path, error);
        }
        struct stat info;
        if (::fstat(folder.fd(), &info) != 0)
            throw folderUnavailable(path, errno);
        if (trust == Trust::Sticky && !(info.st_mode & S_ISVTX))
            throw folderUnavailable(path, QStringLiteral("il n'a pas le bit sticky"));
        if (trust == Trust::Checked) {
            if (info.st_uid != ::getuid())
                throw folderUnavailable(
                    path, QStringLiteral("il appartient à un autre utilisateur"));
            // Others could take the file out, or swap the record for undo;
            // what they may have left inside stays, so tightening is not
            // enough.
            if (info.st_mode & (S_IWGRP | S_IWOTH))
                throw folderUnavailable(
                    path, QStringLiteral("d'autres utilisateurs peuvent y écrire"));
            // Held open, the folder is changed where it was judged.
            if ((info.st_mode & 077) != 0 && ::fchmod(folder.fd(), 0700) != 0)
                throw folderUnavailable(path, errno);
        }
        return { std::move(folder), idOf(info) };
    }

    // A trash folder, opened and judged, with its files/ and info/.
    struct Place
    {
        QString folder;
        QString top; // the volume's top folder; empty for the home trash
        Descriptor files;
        Descriptor info;
        // Where the chain of folders starts (the top, or the data home), and
        // each folder from there down to files/, then info/.
        QString base;
        QList<FileId> chain;
        bool sharedVolume = false;
    };

    // `chain`: the folders from the base down to `folder`.
    Place placeIn(const Descriptor &folder, const QString &folderPath, const QString &top,
        const QString &base, QList<FileId> chain, Trust trust)
    {
        const auto inside = [&](const QString &name) {
            const int error = make(folder, name);
            if (error != 0)
                throw folderUnavailable(child(folderPath, name), error);
            Entered entered = enter(folder, folderPath, name, trust);
            chain.append(entered.id);
            return std::move(entered.folder);
        };
        Descriptor files = inside(QStringLiteral("files"));
        Descriptor info = inside(QStringLiteral("info"));
        return { folderPath, top, std::move(files), std::move(info), base, chain,
            trust != Trust::Own };
    }

    // The path with every link resolved; the path itself when it cannot be.
    QString realPath(const QString &path)
    {
        char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
        if (!real)
            return path;
        const QString resolved = QFile::decodeName(real);
        ::free(real);
        return resolved;
    }

    // The top folder of the volume that holds `folder`: the last parent still
    // on the same device. Walked on the real path: through a linked folder the
    // parents named would be those of the link, on another volume.
    QString topOf(const QString &realFolder, dev_t device)
    {
        QString top = realFolder;
        while (top != QLatin1String("/")) {
            const QString parent = QFileInfo(top).path();
            struct stat info;
            if (::stat(QFile::encodeName(parent).constData(), &info) != 0 || info.st_dev != device)
                break;
            top = parent;
        }
        return top;
    }

    // The opened top folder, or nothing when it cannot be opened.
    std::optional<Entered> openTop(const QString &top)
    {
        Descriptor folder(
            ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info;
        if (!folder.isOpen() || ::fstat(folder.fd(), &info) != 0)
            return std::nullopt;
        return Entered { std::move(folder), idOf(info) };
    }

    // $top/.Trash/$uid where an administrator prepared $top/.Trash. Nothing
    // when any folder of it fails: the user's own $top/.Trash-$uid then
    // serves.
    std::optional<Place> sharedTrash(const Entered &topFolder, const QString &top)
    {
        try {
            const Entered shared
                = enter(topFolder.folder, top, QStringLiteral(".Trash"), Trust::Sticky);
            if (make(shared.folder, uid()) != 0)
                return std::nullopt;
            const QString sharedPath = child(top, QStringLiteral(".Trash"));
            const Entered own = enter(shared.folder, sharedPath, uid(), Trust::Checked);
            return placeIn(own.folder, child(sharedPath, uid()), top, top,
                { topFolder.id, shared.id, own.id }, Trust::Checked);
        } catch (const Failure &) {
            return std::nullopt;
        }
    }

    Place volumeTrash(const QString &top)
    {
        const std::optional<Entered> topFolder = openTop(top);
        if (!topFolder)
            throw noVolumeTrash();
        if (std::optional<Place> shared = sharedTrash(*topFolder, top))
            return std::move(*shared);
        const QString name = QStringLiteral(".Trash-") + uid();
        const int error = make(topFolder->folder, name);
        if (error == EROFS)
            // The file's own volume is read-only: no delete can work there.
            throw PosixFiles::pathFailure(EROFS, top);
        if (error != 0)
            throw noVolumeTrash();
        const Entered own = enter(topFolder->folder, top, name, Trust::Checked);
        return placeIn(
            own.folder, child(top, name), top, top, { topFolder->id, own.id }, Trust::Checked);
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
        const std::optional<Entered> data = openTop(dataHome);
        if (!data)
            throw folderUnavailable(dataHome, errno);
        if (data->id.volume != quint64(device))
            return std::nullopt;
        const QString name = QStringLiteral("Trash");
        const int madeError = make(data->folder, name);
        if (madeError != 0)
            throw folderUnavailable(child(dataHome, name), madeError);
        const Entered trash = enter(data->folder, dataHome, name, Trust::Own);
        return placeIn(trash.folder, child(dataHome, name), QString(), dataHome,
            { data->id, trash.id }, Trust::Own);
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

    // `recordedPath`: where the record says the file was, the real path on
    // a volume so that it lies under the volume's top.
    TrashedFile moveInto(const Place &place, const QString &path, const QString &recordedPath)
    {
        const QByteArray source = QFile::encodeName(path);
        const QString absolutePath = QFileInfo(path).absoluteFilePath();
        const QString files = child(place.folder, QStringLiteral("files"));
        const QString infos = child(place.folder, QStringLiteral("info"));
        const QString name = QFileInfo(absolutePath).fileName();
        const QByteArray record = recordOf(recordedPath, place.top, QDateTime::currentDateTime());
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
                == 0) {
                TrashedFile trashed { absolutePath, child(files, trashedName),
                    child(infos, infoName) };
                // What arrived is what the undo may bring back.
                struct stat arrived;
                if (::fstatat(
                        place.files.fd(), trashedNative.constData(), &arrived, AT_SYMLINK_NOFOLLOW)
                    == 0)
                    trashed.file = idOf(arrived);
                trashed.trashTop = place.base;
                trashed.trashFolders = place.chain;
                trashed.sharedVolume = place.sharedVolume;
                return trashed;
            }
            const int error = errno;
            ::unlinkat(place.files.fd(), trashedNative.constData(), 0);
            ::unlinkat(place.info.fd(), infoNative.constData(), 0);
            if (error == EXDEV)
                throw unavailable(QStringLiteral("la corbeille est sur un autre disque."));
            throw PosixFiles::pathFailure(error, path);
        }
        throw unavailable(QStringLiteral("la corbeille a déjà trop de fichiers de ce nom."));
    }

    Failure cannotComeBack(const QString &name, const QString &why)
    {
        return Failure(Failure::PathFileAccessError,
            QStringLiteral("« %1 » ne peut pas revenir : %2").arg(name, why));
    }

    Failure notInTrash(const QString &name)
    {
        return Failure(Failure::FileNotFound,
            QStringLiteral("« %1 » n'est plus dans la corbeille.").arg(name));
    }

    // The folders a trashed file went through, opened again from the top the
    // way they were at the delete, each judged by the same rules and found
    // to be the very same folder; throws when one is not.
    struct Reached
    {
        Descriptor files;
        Descriptor info;
    };

    Reached reachAgain(const TrashedFile &file, const QString &name)
    {
        const QString top = file.trashTop;
        const QString inTrash = QFileInfo(file.trashedPath).path();
        const QStringList steps = top.isEmpty() || !inTrash.startsWith(child(top, QString()))
            ? QStringList()
            : inTrash.mid(child(top, QString()).size()).split(QLatin1Char('/'));
        // The top, each step down to files/, then info/ beside it.
        if (steps.isEmpty() || file.trashFolders.size() != steps.size() + 2 || !file.file.isKnown()
            || QFileInfo(QFileInfo(file.infoPath).path()).fileName() != QLatin1String("info"))
            throw notInTrash(name);

        const auto changed = [&](const QString &folder) {
            return cannotComeBack(name,
                QStringLiteral("le dossier « %1 » n'est plus celui de la corbeille où il a été "
                               "mis.")
                    .arg(QDir::toNativeSeparators(folder)));
        };
        std::optional<Entered> current = openTop(top);
        if (!current)
            throw notInTrash(name);
        if (current->id != file.trashFolders.first())
            throw changed(top);
        QString currentPath = top;
        Descriptor parent;
        const auto trustOf = [&](int step) {
            if (!file.sharedVolume)
                return Trust::Own;
            // Only $top/.Trash/$uid has a folder above the user's own.
            return steps.size() == 3 && step == 0 ? Trust::Sticky : Trust::Checked;
        };
        try {
            for (int step = 0; step < steps.size(); ++step) {
                Entered next = enter(current->folder, currentPath, steps[step], trustOf(step));
                currentPath = child(currentPath, steps[step]);
                if (next.id != file.trashFolders[step + 1])
                    throw changed(currentPath);
                parent = std::move(current->folder);
                current = std::move(next);
            }
            Entered info = enter(parent, QFileInfo(currentPath).path(), QStringLiteral("info"),
                trustOf(steps.size()));
            if (info.id != file.trashFolders.last())
                throw changed(QFileInfo(file.infoPath).path());
            return { std::move(current->folder), std::move(info.folder) };
        } catch (const Failure &failure) {
            if (failure.number() != Failure::TrashUnavailable)
                throw;
            throw cannotComeBack(name, failure.description());
        }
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
    const QString realTop = realPath(QDir::cleanPath(top));
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    return moveInto(volumeTrash(realTop), path, child(realPath(file.path()), file.fileName()));
}

TrashedFile moveToTrash(const QString &path)
{
    const dev_t device = sourceOf(path).st_dev;
    if (const std::optional<Place> home = homeTrash(device))
        return moveInto(*home, path, QFileInfo(path).absoluteFilePath());
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    const QString realFolder = realPath(file.path());
    return moveInto(
        volumeTrash(topOf(realFolder, device)), path, child(realFolder, file.fileName()));
}

void restore(const TrashedFile &file)
{
    const QString name = QFileInfo(file.originalPath).fileName();
    const QString folder = QDir::toNativeSeparators(QFileInfo(file.originalPath).path());
    const Reached trash = reachAgain(file, name);
    const QByteArray trashedName = QFile::encodeName(QFileInfo(file.trashedPath).fileName());
    struct stat there;
    if (::fstatat(trash.files.fd(), trashedName.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        throw notInTrash(name);
    if (idOf(there) != file.file)
        throw cannotComeBack(name,
            QStringLiteral("le fichier de ce nom dans la corbeille n'est plus celui qui y a été "
                           "mis."));

    const Descriptor target(
        ::open(QFile::encodeName(QFileInfo(file.originalPath).path()).constData(),
            PosixFiles::LookupOnly | O_DIRECTORY | O_CLOEXEC));
    int error = target.isOpen() ? 0 : errno;
    if (error == 0)
        error = PosixFiles::renameWithoutReplacingAt(
            trash.files.fd(), trashedName, target.fd(), QFile::encodeName(name));
    if (error == EEXIST)
        throw Failure(Failure::FileAlreadyExists,
            QStringLiteral("« %1 » ne peut pas revenir : le nom est déjà pris dans « %2 ».")
                .arg(name, folder));
    if (error == ENOENT) {
        if (!target.isOpen())
            throw Failure(Failure::PathNotFound,
                QStringLiteral("« %1 » ne peut pas revenir : le dossier « %2 » n'existe plus.")
                    .arg(name, folder));
        throw notInTrash(name);
    }
    if (error != 0)
        throw Failure(reasonOf(error).number,
            QStringLiteral("« %1 » ne peut pas revenir dans « %2 » : %3.")
                .arg(name, folder, reasonOf(error).text));
    ::unlinkat(
        trash.info.fd(), QFile::encodeName(QFileInfo(file.infoPath).fileName()).constData(), 0);
}

} // namespace Trash

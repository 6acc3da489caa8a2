// SPDX-License-Identifier: GPL-3.0-or-later

#include "FolderReader.h"

#include "FolderReading.h"

#include "Failure.h"

#include <QDir>
#include <QFileInfo>

using FolderReading::NameCollector;

void FolderReading::throwAccessError(const QString &shownPath)
{
    // It always throws, which is why readEntries can call it where a return or throw would
    // otherwise be needed.
    throw Failure(
        Failure::PathFileAccessError, QStringLiteral("Accès au dossier refusé : ") + shownPath);
}

QStringList FolderNames::toStringList() const
{
    QStringList names;
    names.reserve(count());
    for (int i = 0; i < count(); ++i)
        names << at(i).toString();
    return names;
}

QString FolderReader::cleanPath(const QString &path)
{
    // An empty path is caught here, so it gives an empty result as the header promises and is
    // never resolved.
    if (path.isEmpty())
        return QString();
    // The system's own reading of a path that is not whole: relative to the
    // current folder, and on Windows a root without its drive ("\gifs") or
    // a drive without its root ("d:gifs").
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

FolderNames FolderNames::sorted(const QStringList &names)
{
    // Each name goes through the collector so the buffer and order match those that folder reading
    // builds.
    NameCollector collector;
    for (const QString &name : names)
        collector.add(name);
    FolderNames sorted;
    collector.take(sorted.m_chars, sorted.m_spans);
    return sorted;
}

FolderNames FolderReader::read(const QString &cleanPath, Kind kind, const QString &shownPath,
    FolderNames *gifsAside, void (*stillReading)())
{
    // The folder is reported as not found under the name the user sees, not under the cleaned
    // path.
    if (cleanPath.isEmpty())
        throw Failure::pathNotFound(shownPath);

    NameCollector wanted;
    NameCollector gifs;
    // GIFs are collected aside only when reading sub-folders and a destination is given. Otherwise
    // readEntries gets null and files none.
    const bool setGifsAside = kind == SubFolders && gifsAside;
    FolderReading::Ticker tick(stillReading);
    FolderReading::readEntries(
        cleanPath, kind, shownPath, wanted, setGifsAside ? &gifs : nullptr, tick);

    // This last call comes before the sorts in take, which can be slow on a large folder.
    if (stillReading)
        stillReading();
    // The take call moves the collector's buffer out and resets it, so each FolderNames owns its
    // characters.
    if (setGifsAside)
        gifs.take(gifsAside->m_chars, gifsAside->m_spans);
    FolderNames names;
    wanted.take(names.m_chars, names.m_spans);
    return names;
}

// SPDX-License-Identifier: GPL-3.0-or-later

#include "DirList.h"

#include "BusyCursor.h"
#include "Drives.h"
#include "Failure.h"
#include "FolderReader.h"
#include "PendingGifs.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyledItemDelegate>

#include <algorithm>

// Indents each row by its depth and gives it its folder icon from the row
// number alone, so filling the list sets nothing on the items but their text.
class DirListDelegate : public QStyledItemDelegate
{
public:
    explicit DirListDelegate(DirList *list)
        : QStyledItemDelegate(list)
        , m_list(list)
        , m_openIcon(list->style()->standardIcon(QStyle::SP_DirOpenIcon))
        , m_closedIcon(list->style()->standardIcon(QStyle::SP_DirClosedIcon))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + indent(index.row()));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(index.row());
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = m_list->isAncestor(index.row()) ? m_openIcon : m_closedIcon;
    }

private:
    // Deep folders keep two thirds of the row for their names.
    int indent(int row) const
    {
        return std::min(m_list->fontMetrics().height() / 2 * m_list->depth(row),
            m_list->viewport()->width() / 3);
    }

    DirList *m_list;
    QIcon m_openIcon;
    QIcon m_closedIcon;
};

namespace {

// The folders from the root down to `cleanPath`, by their text alone.
QStringList ancestorsOf(const QString &cleanPath)
{
    QStringList ancestors;
    QString folder = cleanPath;
    for (;;) {
        ancestors.prepend(folder);
        if (QDir(folder).isRoot())
            break;
        const qsizetype slash = folder.lastIndexOf(u'/');
        QString parent = folder.left(slash < 0 ? 0 : slash);
        if (parent.isEmpty() || parent.endsWith(u':'))
            parent += u'/';
        if (parent == folder)
            break;
        folder = parent;
    }
    return ancestors;
}

QString entryText(const QString &folder)
{
    // A root is shown as the drive list shows its drive.
    if (QDir(folder).isRoot())
        return Drives::normalise(folder);
    return folder.mid(folder.lastIndexOf(u'/') + 1);
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

DirList::DirList(QWidget *parent, PendingGifs *pendingGifs)
    : QListWidget(parent)
    , m_pendingGifs(pendingGifs)
{
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
    // Names are cut at the edge, as in the classic control, which leaves the
    // few rows of a small list to the names.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLayoutMode(QListView::Batched);
    setBatchSize(1000);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new DirListDelegate(this));

    // Like the classic control, the list starts on the process's current
    // folder; that is no visit, so choosing its drive still goes to the drive.
    try {
        const QString current = FolderReader::cleanPath(QDir::currentPath());
        fill(current, read(current, current));
    } catch (const Failure &) {
    }
}

QString DirList::path() const
{
    return QDir::toNativeSeparators(m_path);
}

void DirList::setPath(const QString &path)
{
    const QString clean = FolderReader::cleanPath(path);
    if (clean.isEmpty())
        throw Failure::pathNotFound(path);

    // Only a mount point is a key here: the path names a drive, which leads
    // back to the folder last visited on it.
    const QString last = m_driveMemory.lastVisited(clean);
    if (!last.isEmpty() && last != clean) {
        const QString folder = last;
        try {
            fill(folder, read(folder, folder));
            visit(folder);
            return;
        } catch (const Failure &) {
            // Gone or closed since: the drive's own root it is.
        }
    }
    fill(clean, read(clean, path));
    visit(clean);
}

FolderNames DirList::read(const QString &cleanPath, const QString &shownPath)
{
    if (!m_pendingGifs)
        return FolderReader::read(
            cleanPath, FolderReader::SubFolders, shownPath, nullptr, &BusyCursor::stillBusy);
    FolderNames gifs;
    FolderNames subFolders = FolderReader::read(
        cleanPath, FolderReader::SubFolders, shownPath, &gifs, &BusyCursor::stillBusy);
    m_pendingGifs->keep(cleanPath, std::move(gifs));
    return subFolders;
}

void DirList::refresh()
{
    if (m_path.isEmpty())
        return;
    // The file list, re-read next in the same event, takes the GIFs met here.
    const FolderNames subFolders = read(m_path, path());
    BusyCursor::stillBusy();
    const QStringList texts = textsFor(m_ancestors, subFolders);
    bool same = count() == texts.size();
    for (int row = 0; row < count() && same; ++row)
        same = item(row)->text() == texts.at(row);
    if (same)
        return;

    const int current = currentRow();
    const QString standingOn
        = current >= 0 && !isAncestor(current) ? item(current)->text() : QString();
    const int scrolled = verticalScrollBar()->value();
    fill(m_path, subFolders);
    if (!standingOn.isEmpty()) {
        const QList<QListWidgetItem *> found = findItems(standingOn, Qt::MatchExactly);
        for (QListWidgetItem *entry : found) {
            if (!isAncestor(row(entry))) {
                setCurrentItem(entry);
                break;
            }
        }
    }
    verticalScrollBar()->setValue(scrolled);
}

QStringList DirList::textsFor(const QStringList &ancestors, const FolderNames &subFolders) const
{
    QStringList texts;
    texts.reserve(ancestors.size() + subFolders.count());
    for (const QString &ancestor : ancestors)
        texts << entryText(ancestor);
    for (int i = 0; i < subFolders.count(); ++i)
        texts << subFolders.at(i).toString();
    return texts;
}

void DirList::fill(const QString &cleanPath, const FolderNames &subFolders)
{
    BusyCursor::stillBusy();
    const QStringList ancestors = ancestorsOf(cleanPath);
    const QStringList texts = textsFor(ancestors, subFolders);

    // The rows already there take the new texts: creating and deleting
    // thousands of items costs more than the listing. Their one-by-one change
    // signals are held back for a single one over the whole range.
    m_path = cleanPath;
    m_ancestors = ancestors;
    QAbstractItemModel *rows = model();
    const int kept = std::min(count(), int(texts.size()));
    {
        const QSignalBlocker holdBack(rows);
        for (int row = 0; row < kept; ++row)
            item(row)->setText(texts.at(row));
    }
    if (count() > kept)
        rows->removeRows(kept, count() - kept);
    else if (texts.size() > kept)
        insertItems(kept, texts.mid(kept));
    if (kept > 0)
        emit rows->dataChanged(rows->index(0, 0), rows->index(kept - 1, 0));
    setCurrentRow(int(ancestors.size()) - 1);
    scrollToItem(currentItem());
}

void DirList::visit(const QString &cleanPath)
{
    m_driveMemory.visit(QStorageInfo(cleanPath).rootPath(), cleanPath);
}

void DirList::open(int row)
{
    if (row < 0 || row >= count())
        return;
    const QString target
        = isAncestor(row) ? m_ancestors.at(row) : joined(m_path, item(row)->text());
    const BusyCursor busy;
    try {
        const FolderNames subFolders = read(target, QDir::toNativeSeparators(target));
        const bool moved = target != m_path;
        fill(target, subFolders);
        visit(target);
        if (moved)
            emit pathChanged();
    } catch (const Failure &failure) {
        // A folder removed or closed since it was listed: the list stays.
        emit openFailed(failure.number(), failure.description());
    }
}

int DirList::depth(int row) const
{
    return isAncestor(row) ? row : int(m_ancestors.size());
}

void DirList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        open(index.row());
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

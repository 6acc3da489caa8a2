// SPDX-License-Identifier: GPL-3.0-or-later

#include "FileList.h"

#include "BusyCursor.h"
#include "Failure.h"
#include "FolderReader.h"
#include "PendingGifs.h"
#include "VisibleName.h"
#include "WindowCodes.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSet>

// Rows are views into one shared buffer of names; a QString is built only for
// the rows the view paints.
class FileListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(FolderNames &&names)
    {
        beginResetModel();
        m_names = std::move(names);
        endResetModel();
    }

    // Gives the names shown until now back.
    FolderNames replaceNames(FolderNames &&names)
    {
        FolderNames old = std::move(m_names);
        setNames(std::move(names));
        return old;
    }

    const FolderNames &names() const { return m_names; }

    QString name(int row) const { return m_names.at(row).toString(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_names.count();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_names.count())
            return QVariant();
        if (role == Qt::DisplayRole)
            return visibleName(name(index.row()));
        if (role == Qt::EditRole || role == Qt::AccessibleTextRole)
            return name(index.row());
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

private:
    FolderNames m_names;
};

namespace {

int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return 0;
    }
}

} // namespace

FileList::FileList(QWidget *parent, PendingGifs *pendingGifs)
    : QListView(parent)
    , m_model(new FileListModel(this))
    , m_pendingGifs(pendingGifs)
{
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_model);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &FileList::userSelectionChanged);

    // Like the classic control, the list starts on the process's current folder.
    try {
        load(FolderReader::cleanPath(QDir::currentPath()), QDir::currentPath());
    } catch (const Failure &) {
    }
}

QString FileList::path() const
{
    return QDir::toNativeSeparators(m_path);
}

void FileList::setPath(const QString &folder)
{
    load(FolderReader::cleanPath(folder), folder);
}

void FileList::refresh()
{
    if (!m_path.isEmpty())
        load(m_path, path(), true);
}

namespace {

bool sameNames(const FolderNames &a, const FolderNames &b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}

int indexOf(const FolderNames &names, QStringView name)
{
    for (int i = 0; i < names.count(); ++i) {
        if (names.at(i) == name)
            return i;
    }
    return -1;
}

} // namespace

int FileList::reread()
{
    if (m_path.isEmpty())
        return -1;
    // Followed as a whole, the folder is read once, by the directory list
    // just before: what it set aside is as fresh as a reading here.
    std::optional<FolderNames> setAside;
    if (m_pendingGifs)
        setAside = m_pendingGifs->take(m_path);
    FolderNames names = setAside ? std::move(*setAside)
                                 : FolderReader::read(m_path, FolderReader::GifFiles, path(),
                                     nullptr, &BusyCursor::stillBusy);
    BusyCursor::stillBusy();
    // An unchanged folder leaves the rows, and what a user is doing with
    // them, alone.
    if (sameNames(names, m_model->names()))
        return -1;

    const QScopedValueRollback<bool> quiet(m_quiet, true);
    const int oldIndex = listIndex();
    const int topRow = indexAt(QPoint(0, 0)).row();
    const FolderNames old = m_model->replaceNames(std::move(names));
    const FolderNames &now = m_model->names();

    int lost = -1;
    int index = -1;
    if (oldIndex >= 0) {
        index = indexOf(now, old.at(oldIndex));
        if (index < 0) {
            QSet<QStringView> listed;
            listed.reserve(now.count());
            for (int i = 0; i < now.count(); ++i)
                listed.insert(now.at(i));
            lost = 0;
            for (int i = oldIndex - 1; i >= 0; --i) {
                if (listed.contains(old.at(i))) {
                    lost = indexOf(now, old.at(i)) + 1;
                    break;
                }
            }
        }
    }
    if (index >= 0) {
        const QModelIndex entry = m_model->index(index);
        selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clear();
    }
    m_reportedIndex = index;

    // The rows the user was looking at stay in view, as far as they are left.
    const int top = topRow >= 0 ? indexOf(now, old.at(topRow)) : -1;
    if (top >= 0)
        scrollTo(m_model->index(top), QAbstractItemView::PositionAtTop);
    else if (index >= 0)
        scrollTo(m_model->index(index));
    return lost;
}

void FileList::load(const QString &cleanPath, const QString &shownPath, bool fromDisk)
{
    std::optional<FolderNames> setAside;
    if (m_pendingGifs)
        setAside = m_pendingGifs->take(cleanPath);
    FolderNames names = setAside && !fromDisk
        ? std::move(*setAside)
        : FolderReader::read(
            cleanPath, FolderReader::GifFiles, shownPath, nullptr, &BusyCursor::stillBusy);
    BusyCursor::stillBusy();
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    m_model->setNames(std::move(names));
    selectionModel()->clear();
    m_path = cleanPath;
    m_reportedIndex = -1;
    scrollToTop();
}

QString FileList::fileName() const
{
    const int index = listIndex();
    return index < 0 ? QString() : m_model->name(index);
}

QString FileList::fileNameAt(int index) const
{
    return index >= 0 && index < listCount() ? m_model->name(index) : QString();
}

int FileList::listIndex() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    // Ctrl with the arrow keys moves the current entry away from the selection.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileList::setListIndex(int index)
{
    if (index < -1 || index >= listCount())
        throw Failure::invalidPropertyValue();
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    if (index < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex entry = m_model->index(index);
        selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
        scrollTo(entry);
    }
    m_reportedIndex = index;
}

int FileList::listCount() const
{
    return m_model->rowCount();
}

int FileList::rowOf(const QString &name) const
{
    return indexOf(m_model->names(), name);
}

QRect FileList::selectedEntryRect() const
{
    const int index = listIndex();
    return index < 0 ? QRect() : visualRect(m_model->index(index));
}

void FileList::userSelectionChanged()
{
    if (m_quiet)
        return;
    const int index = listIndex();
    if (index == m_reportedIndex)
        return;
    m_reportedIndex = index;
    if (index >= 0)
        emit selectionMade();
}

void FileList::mousePressEvent(QMouseEvent *event)
{
    const int button = buttonNumber(event->button());
    if (button == 0) {
        event->ignore();
        return;
    }
    emit mouseButtonPressed(button);
    // Only a left press on an entry selects; the right button opens the menu
    // on the current selection, and a press on the empty area keeps it.
    m_pressedOnEntry
        = button == MouseButton::Left && indexAt(event->position().toPoint()).isValid();
    m_pressPosition = event->position().toPoint();
    if (m_pressedOnEntry) {
        QListView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void FileList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseReleaseEvent(event);
    else
        event->accept();
}

// Moving away with the button held drags the selected file rather than
// sweeping the selection over the entries passed.
void FileList::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedOnEntry || !(event->buttons() & Qt::LeftButton)) {
        QListView::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - m_pressPosition).manhattanLength()
        >= QApplication::startDragDistance()) {
        m_pressedOnEntry = false;
        emit dragStarted();
    }
    event->accept();
}

// The view's own Ctrl+C would put the entry's text on the clipboard over the
// file the window just copied there.
void FileList::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags FileList::selectionCommand(
    const QModelIndex &index, const QEvent *) const
{
    // The user moves the selection but never takes it away: with Ctrl+click
    // or Ctrl+Space the preview would stay on a file that Delete and F2 no
    // longer reach.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}

void FileList::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // A quick second press of another button is still a press.
        mousePressEvent(event);
        return;
    }
    if (indexAt(event->position().toPoint()).isValid())
        emit entryDoubleClicked();
    event->accept();
}

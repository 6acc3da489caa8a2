// SPDX-License-Identifier: GPL-3.0-or-later

#include "AccessibleControls.h"

#include "DirList.h"
#include "DriveList.h"
#include "FileList.h"
#include "Form1.h"
#include "GifView.h"
#include "StatusBar.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>

#include <utility>
#include <vector>

namespace AccessibleControls {

namespace {

    // The one described entry of each list.
    struct Described
    {
        QPersistentModelIndex index;
        QString text;
    };

    // Keyed by the view's address alone, so the destructor of ListInterface removes its key and a
    // later view at the same address does not inherit a stale description; the hash is built on
    // first use as a function-local static.
    QHash<const QAbstractItemView *, Described> &describedEntries()
    {
        static QHash<const QAbstractItemView *, Described> entries;
        return entries;
    }

    // Rounds to one decimal, drops a trailing ",0" and uses a comma as the decimal mark: 1.7 gives
    // "1,7" and 2.0 gives "2".
    QString oneDecimal(double value)
    {
        QString text = QString::number(value, 'f', 1);
        if (text.endsWith(QLatin1String(".0")))
            text.chop(2);
        return text.replace(QLatin1Char('.'), QLatin1Char(','));
    }

    // Binary units throughout: 1 gives "1 octet", 1023 gives "1023 octets", 1740 bytes is about
    // 1.699 and gives "1,7 kilo-octets", and 1048576 gives "1 méga-octets".
    QString weightInWords(qint64 bytes)
    {
        if (bytes < 1024)
            return bytes == 1 ? QStringLiteral("1 octet") : QStringLiteral("%1 octets").arg(bytes);
        if (bytes < 1024 * 1024)
            return oneDecimal(bytes / 1024.0) + QStringLiteral(" kilo-octets");
        return oneDecimal(bytes / (1024.0 * 1024.0)) + QStringLiteral(" méga-octets");
    }

    // The exact comparisons match because a quarter and a half are exact in binary; any other
    // speed goes through oneDecimal, so 2.0 gives "×2" and 1.5 gives "×1,5".
    QString speedInWords(double speed)
    {
        if (speed == 0.25)
            return QStringLiteral("×¼");
        if (speed == 0.5)
            return QStringLiteral("×½");
        return QStringLiteral("×") + oneDecimal(speed);
    }

    class PreviewInterface : public QAccessibleWidget
    {
    public:
        explicit PreviewInterface(GifView *view)
            : QAccessibleWidget(view, QAccessible::Animation)
        {
        }

        QString text(QAccessible::Text kind) const override
        {
            // widget() is the GifView handed to the constructor, which is what makes the static
            // cast hold.
            const auto *view = static_cast<const GifView *>(widget());
            const QString path = view->path();
            switch (kind) {
            case QAccessible::Name:
                // Without a path the preview still gets a name; with one, only the file's name is
                // given, not its folder.
                return path.isEmpty() ? QStringLiteral("Aperçu") : QFileInfo(path).fileName();
            case QAccessible::Description:
                return gifInWords(view);
            default:
                return QAccessibleWidget::text(kind);
            }
        }
    };

    // An object with no widget of its own, under the widget that holds it: an
    // entry of a list, a piece of news.
    class LeafInterface : public QAccessibleInterface
    {
    public:
        explicit LeafInterface(QWidget *holder)
            : m_holder(holder)
        {
        }

        // QPointer turns null when the holding widget is destroyed, so the leaf reports itself
        // invalid from then on.
        bool isValid() const override { return !m_holder.isNull(); }
        // A leaf has no QObject of its own; the holder supplies its window and parent instead.
        QObject *object() const override { return nullptr; }
        QWindow *window() const override
        {
            return m_holder ? m_holder->window()->windowHandle() : nullptr;
        }
        QAccessibleInterface *childAt(int, int) const override { return nullptr; }
        QAccessibleInterface *parent() const override
        {
            // The parent is whatever interface Qt gives the holder, which for the lists, the
            // preview and the main window comes from create below.
            return QAccessible::queryAccessibleInterface(m_holder.data());
        }
        QAccessibleInterface *child(int) const override { return nullptr; }
        int childCount() const override { return 0; }
        int indexOfChild(const QAccessibleInterface *) const override { return -1; }
        // A leaf's texts are not changed through the accessibility layer.
        void setText(QAccessible::Text, const QString &) override { }

    private:
        QPointer<QWidget> m_holder;
    };

    // An entry of a list. Qt's own says its entry has the focus whenever it
    // is the list's current one, so that a reader looking for the focus at
    // start finds it in a list that has not got it.
    class EntryInterface : public LeafInterface
    {
    public:
        EntryInterface(QAbstractItemView *view, const QModelIndex &index)
            : LeafInterface(view)
            , m_view(view)
            , m_index(index)
        {
        }

        // Removing the row or resetting the model invalidates the persistent index, so an old
        // entry reports itself invalid instead of reading whatever row now stands there.
        bool isValid() const override { return m_view && m_index.isValid(); }

        QString text(QAccessible::Text kind) const override
        {
            if (!isValid())
                return QString();
            switch (kind) {
            case QAccessible::Name: {
                // A model-supplied accessible text wins; the shown text is the fallback.
                const QVariant name = m_index.data(Qt::AccessibleTextRole);
                return name.isValid() ? name.toString() : m_index.data(Qt::DisplayRole).toString();
            }
            case QAccessible::Description: {
                // Only the entry last given to describeEntry for this view has a description, so
                // describing another entry silently takes it away from this one.
                const Described described = describedEntries().value(m_view);
                return described.index == m_index ? described.text : QString();
            }
            default:
                return QString();
            }
        }

        QRect rect() const override
        {
            if (!isValid())
                return QRect();
            // visualRect is in viewport coordinates, while a reader expects screen coordinates,
            // hence the mapping through the viewport.
            const QRect area = m_view->visualRect(m_index);
            return QRect(m_view->viewport()->mapToGlobal(area.topLeft()), area.size());
        }

        QAccessible::Role role() const override { return QAccessible::ListItem; }

        QAccessible::State state() const override
        {
            QAccessible::State state;
            if (!isValid()) {
                state.invalid = true;
                return state;
            }
            state.selectable = true;
            state.focusable = true;
            state.selected = m_view->selectionModel()->isSelected(m_index);
            // The entry counts as focused only while the list itself holds the focus, unlike Qt's
            // own entry interface.
            state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
            // A row scrolled out of the viewport is marked both invisible and offscreen.
            if (!m_view->viewport()->rect().intersects(m_view->visualRect(m_index))) {
                state.invisible = true;
                state.offscreen = true;
            }
            return state;
        }

        // Used by ListInterface::indexOfChild; an invalid persistent index gives -1.
        int row() const { return m_index.row(); }

    private:
        QPointer<QAbstractItemView> m_view;
        QPersistentModelIndex m_index;
    };

    // A list of entries, one child per row: its scroll bars and viewport are
    // not a reader's concern.
    class ListInterface : public QAccessibleWidget
    {
    public:
        // The view's address is kept apart from widget() for the destructor, which may run when
        // only the address is left.
        explicit ListInterface(QAbstractItemView *view)
            : QAccessibleWidget(view, QAccessible::List)
            , m_key(view)
        {
        }

        // Each entry made by this list was registered with Qt, so it is deleted through its id
        // rather than directly.
        ~ListInterface() override
        {
            // The view may be gone already: its address is the key.
            describedEntries().remove(m_key);
            for (const QAccessible::Id id : std::as_const(m_entries))
                QAccessible::deleteAccessibleInterface(id);
        }

        QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }

        // One child per row of the first column; other columns are not exposed.
        int childCount() const override { return view()->model()->rowCount(); }

        // Entries are made lazily and cached by persistent index, so the same row keeps the same
        // interface and id across calls, which a reader needs to follow the focus from entry to
        // entry.
        QAccessibleInterface *child(int index) const override
        {
            const QModelIndex entry = view()->model()->index(index, 0);
            if (!entry.isValid())
                return nullptr;
            auto found = m_entries.constFind(QPersistentModelIndex(entry));
            if (found != m_entries.constEnd())
                return QAccessible::accessibleInterface(*found);
            // Dead entries are swept only when a new one is about to be made, so a cache hit costs
            // nothing and the cache does not keep growing with rows long gone.
            forgetRemovedEntries();
            auto *made = new EntryInterface(view(), entry);
            // The registered id, not the pointer, is stored: the registry owns the interface from
            // here on.
            m_entries.insert(
                QPersistentModelIndex(entry), QAccessible::registerAccessibleInterface(made));
            return made;
        }

        int indexOfChild(const QAccessibleInterface *child) const override
        {
            // Checking the role and that the parent is this list comes before the static cast to
            // EntryInterface.
            if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
                return -1;
            return static_cast<const EntryInterface *>(child)->row();
        }

        QAccessibleInterface *childAt(int x, int y) const override
        {
            // Qt passes screen coordinates, while indexAt wants viewport ones.
            const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
            const QModelIndex entry = view()->indexAt(point);
            return entry.isValid() ? child(entry.row()) : nullptr;
        }

        QAccessibleInterface *focusChild() const override
        {
            const QModelIndex current = view()->currentIndex();
            // With the list unfocused there is no focus child, so a reader looking for the focus
            // does not stop in this list.
            return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
        }

    private:
        // Entries whose rows are gone, the list read again or the file
        // deleted, are let go.
        void forgetRemovedEntries() const
        {
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                // A key turns invalid once its row is removed or the model is reset.
                if (it.key().isValid()) {
                    ++it;
                    continue;
                }
                QAccessible::deleteAccessibleInterface(it.value());
                // erase hands back the next entry, so the loop advances without skipping.
                it = m_entries.erase(it);
            }
        }

        const QAbstractItemView *m_key;
        // Mutable because the const child() fills the cache.
        mutable QHash<QPersistentModelIndex, QAccessible::Id> m_entries;
    };

    // A read-only text of one line, given by a function.
    class LineText : public QAccessibleTextInterface
    {
    public:
        // Every query reads the line anew, so the text follows the widget without any change
        // notification.
        virtual QString line() const = 0;

        // No selection exists and the cursor stays at 0; nothing can be edited through this
        // interface.
        void selection(int, int *startOffset, int *endOffset) const override
        {
            *startOffset = *endOffset = 0;
        }
        int selectionCount() const override { return 0; }
        void addSelection(int, int) override { }
        void removeSelection(int) override { }
        void setSelection(int, int, int) override { }
        int cursorPosition() const override { return 0; }
        void setCursorPosition(int) override { }
        QString text(int startOffset, int endOffset) const override
        {
            // QString::mid clamps out-of-range offsets, so a request past the end gives a shorter
            // or empty string rather than failing.
            return line().mid(startOffset, endOffset - startOffset);
        }
        int characterCount() const override { return int(line().size()); }
        QRect characterRect(int) const override { return QRect(); }
        int offsetAtPoint(const QPoint &) const override { return -1; }
        void scrollToSubstring(int, int) override { }
        // One run without attributes over the whole line: a reader joins the
        // runs it is given.
        QString attributes(int, int *startOffset, int *endOffset) const override
        {
            *startOffset = 0;
            *endOffset = characterCount();
            return QString();
        }
    };

    // The drive box, named by its own name ("Lecteur") with the drive chosen
    // as its text, as a reader says a combo box's value. Qt names a combo
    // box by its current text.
    class DriveInterface : public QAccessibleWidget, public LineText
    {
    public:
        explicit DriveInterface(DriveList *box)
            : QAccessibleWidget(box, QAccessible::ComboBox)
        {
        }

        // The text is whatever the box's drive() gives at the moment of the query.
        QString line() const override { return static_cast<DriveList *>(widget())->drive(); }

        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Value)
                return line();
            return QAccessibleWidget::text(kind);
        }

        // No children are reported, so the box's popup and its rows stay out of the reader's tree.
        int childCount() const override { return 0; }
        QAccessibleInterface *child(int) const override { return nullptr; }
        int indexOfChild(const QAccessibleInterface *) const override { return -1; }

        void *interface_cast(QAccessible::InterfaceType type) override
        {
            // Only the text interface is added; every other type is answered as the base widget
            // answers it.
            if (type == QAccessible::TextInterface)
                return static_cast<QAccessibleTextInterface *>(this);
            return QAccessibleWidget::interface_cast(type);
        }
    };

    // A line of text that shows what is typed: the path box, the rename box's
    // name. Qt's own gives each character a run of attributes of its own
    // that ends where it starts, so a reader joining the runs loses the last
    // character of the line.
    class LineEditInterface : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface
    {
    public:
        explicit LineEditInterface(QLineEdit *box)
            : QAccessibleWidget(box, QAccessible::EditableText)
        {
        }

        QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }

        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Value)
                return box()->text();
            return QAccessibleWidget::text(kind);
        }
        // Only the Value text writes into the box; names and descriptions go to the base.
        void setText(QAccessible::Text kind, const QString &text) override
        {
            if (kind == QAccessible::Value)
                box()->setText(text);
            else
                QAccessibleWidget::setText(kind, text);
        }

        QAccessible::State state() const override
        {
            QAccessible::State state = QAccessibleWidget::state();
            // editable and readOnly always mirror each other, following the box's read-only flag.
            state.editable = !box()->isReadOnly();
            state.readOnly = box()->isReadOnly();
            // Text can be selected in a read-only box as well.
            state.selectableText = true;
            return state;
        }

        int childCount() const override { return 0; }
        QAccessibleInterface *child(int) const override { return nullptr; }
        int indexOfChild(const QAccessibleInterface *) const override { return -1; }

        void *interface_cast(QAccessible::InterfaceType type) override
        {
            if (type == QAccessible::TextInterface)
                return static_cast<QAccessibleTextInterface *>(this);
            if (type == QAccessible::EditableTextInterface)
                return static_cast<QAccessibleEditableTextInterface *>(this);
            return QAccessibleWidget::interface_cast(type);
        }

        void selection(int selectionIndex, int *startOffset, int *endOffset) const override
        {
            *startOffset = *endOffset = 0;
            // A QLineEdit holds at most one selection, so only index 0 ever reports one.
            if (selectionIndex == 0 && box()->hasSelectedText()) {
                *startOffset = box()->selectionStart();
                *endOffset = box()->selectionEnd();
            }
        }
        int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
        // As there is only one selection, adding one replaces the current one.
        void addSelection(int startOffset, int endOffset) override
        {
            setSelection(0, startOffset, endOffset);
        }
        void removeSelection(int) override { box()->deselect(); }
        void setSelection(int, int startOffset, int endOffset) override
        {
            // QLineEdit takes a start and a length: offsets 2 to 5 select the 3 characters from 2.
            box()->setSelection(startOffset, endOffset - startOffset);
        }
        int cursorPosition() const override { return box()->cursorPosition(); }
        void setCursorPosition(int position) override { box()->setCursorPosition(position); }
        QString text(int startOffset, int endOffset) const override
        {
            return box()->text().mid(startOffset, endOffset - startOffset);
        }
        int characterCount() const override { return int(box()->text().size()); }
        // Where the character stands while the text is not scrolled.
        QRect characterRect(int offset) const override
        {
            // Assumes left-aligned text starting at the contents rectangle plus the text margin.
            const QFontMetrics metrics = box()->fontMetrics();
            const QString text = box()->text();
            const QRect contents = box()->contentsRect();
            const int left = contents.left() + box()->textMargins().left()
                + metrics.horizontalAdvance(text.left(offset));
            // Past the last character the rectangle has no width: an offset equal to the text's
            // length gives a zero-wide box just after the text.
            const int width = offset < text.size() ? metrics.horizontalAdvance(text.at(offset)) : 0;
            // The line is centred vertically: a contents height of 24 with a font height of 16
            // puts the top 4 pixels below the contents' top.
            const int top = contents.top() + (contents.height() - metrics.height()) / 2;
            return QRect(box()->mapToGlobal(QPoint(left, top)), QSize(width, metrics.height()));
        }
        int offsetAtPoint(const QPoint &point) const override
        {
            // cursorPositionAt wants widget coordinates, hence mapFromGlobal on the reader's
            // screen point.
            return box()->cursorPositionAt(box()->mapFromGlobal(point));
        }
        void scrollToSubstring(int startIndex, int) override
        {
            // Moving the cursor to the substring's start makes the box scroll it into view; the
            // end offset is not needed for that.
            box()->setCursorPosition(startIndex);
        }
        QString attributes(int, int *startOffset, int *endOffset) const override
        {
            *startOffset = 0;
            *endOffset = characterCount();
            return QString();
        }

        void deleteText(int startOffset, int endOffset) override
        {
            replaceText(startOffset, endOffset, QString());
        }
        void insertText(int offset, const QString &text) override
        {
            replaceText(offset, offset, text);
        }
        void replaceText(int startOffset, int endOffset, const QString &text) override
        {
            // A read-only box refuses edits from a reader just as it refuses them from the
            // keyboard.
            if (box()->isReadOnly())
                return;
            // The whole text is set anew: replaceText(0, 5, "image") on "photo.gif" gives
            // "image.gif".
            box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
        }
    };

    // What a reader says at once, wherever the focus is: a notification
    // shown anew with each piece of news. Qt 6.4 hands AT-SPI readers a
    // changed name or description as the object itself rather than its text,
    // so Orca cannot say those changes.
    class NewsInterface : public LeafInterface
    {
    public:
        explicit NewsInterface(QWidget *window)
            : LeafInterface(window)
        {
        }

        // The news takes effect on the next ObjectShow event sent by tell.
        void setNews(const QString &news) { m_news = news; }

        QString text(QAccessible::Text kind) const override
        {
            return kind == QAccessible::Name ? m_news : QString();
        }
        // No rectangle and no state: the notification has no place on screen, only its name.
        QRect rect() const override { return QRect(); }
        QAccessible::Role role() const override { return QAccessible::Notification; }
        QAccessible::State state() const override { return QAccessible::State(); }

    private:
        QString m_news;
    };

} // namespace

QString gifInWords(const GifView *view)
{
    const QString path = view->path();
    if (path.isEmpty())
        return QString();
    if (!view->isReadable())
        return QStringLiteral("GIF illisible");
    // The view's own width and height are what is reported.
    QString words = QStringLiteral("%1 × %2 pixels").arg(view->width()).arg(view->height());
    const QFileInfo file(path);
    // A file gone since it was opened still gets its dimensions, only without a weight.
    if (file.exists())
        words += QStringLiteral(", ") + weightInWords(file.size());
    return words;
}

QString playerInWords(const GifView *view, PlayerChange change)
{
    // The count is not known until the decoder has read the whole file.
    QString frame = QStringLiteral("image %1").arg(view->frameNumber());
    if (view->frameCount() > 0)
        frame += QStringLiteral(" sur %1").arg(view->frameCount());
    switch (change) {
    case PlayerChange::Paused:
        // Resuming play says only "Lecture", without the frame.
        return view->isPaused() ? QStringLiteral("Pause, ") + frame : QStringLiteral("Lecture");
    case PlayerChange::Stepped:
        // Only the first letter is raised: "image 4 sur 12" becomes "Image 4 sur 12".
        return frame.left(1).toUpper() + frame.mid(1);
    case PlayerChange::Speed:
        // Speed leaves the switch, and so does any value not listed, ending in the speed text
        // below.
        break;
    }
    return QStringLiteral("Vitesse ") + speedInWords(view->speed());
}

void describeEntry(QAbstractItemView *view, int row, const QString &text)
{
    // QHash::insert replaces the view's earlier entry, so one entry per list stays described; a
    // row outside the model gives an invalid index that matches no entry.
    describedEntries().insert(view, { QPersistentModelIndex(view->model()->index(row, 0)), text });
}

void tell(QWidget *window, const QString &news)
{
    // With no reader active, no news interface is made at all.
    if (!QAccessible::isActive())
        return;
    // One news interface per window, keyed by address, kept across calls so the same object is
    // shown again with each piece of news.
    static QHash<const QWidget *, QAccessible::Id> newsOf;
    auto *interface = static_cast<NewsInterface *>(
        QAccessible::accessibleInterface(newsOf.value(window)));
    // Another window may stand where a closed one stood.
    if (!interface || !interface->isValid()) {
        // A dead interface is unregistered before a new one takes over the window's key.
        if (interface)
            QAccessible::deleteAccessibleInterface(newsOf.value(window));
        interface = new NewsInterface(window);
        newsOf.insert(window, QAccessible::registerAccessibleInterface(interface));
    }
    interface->setNews(news);
    // ObjectShow is sent on every call, even for the same text, so repeated news is said again.
    QAccessibleEvent shown(interface, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void focusCurrentEntry(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    // Nothing is sent unless a reader is active, the list holds the focus and it has a current
    // row.
    if (!QAccessible::isActive() || !view->hasFocus() || !current.isValid())
        return;
    QAccessibleEvent focused(view, QAccessible::Focus);
    // The child is given by row, which Qt resolves through ListInterface::child to the entry's
    // interface.
    focused.setChild(current.row());
    QAccessible::updateAccessibility(&focused);
}

QAccessibleInterface *create(const QString &className, QObject *object)
{
    // Objects are recognised by qobject_cast, not by the class name Qt passes.
    Q_UNUSED(className);
    // The checks run in order and the first match wins.
    if (auto *form = qobject_cast<Form1 *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    if (auto *bar = qobject_cast<StatusBar *>(object))
        return new QAccessibleWidget(bar, QAccessible::StatusBar);
    if (auto *view = qobject_cast<GifView *>(object))
        return new PreviewInterface(view);
    if (auto *files = qobject_cast<FileList *>(object))
        return new ListInterface(files);
    if (auto *folders = qobject_cast<DirList *>(object))
        return new ListInterface(folders);
    if (auto *drives = qobject_cast<DriveList *>(object))
        return new DriveInterface(drives);
    // A hidden text is Qt's to tell.
    if (auto *box = qobject_cast<QLineEdit *>(object); box && box->echoMode() == QLineEdit::Normal)
        return new LineEditInterface(box);

    // Any other object gets the interface Qt would give it anyway.
    return nullptr;
}

void install()
{
    // A function-local static is initialised once, so the factory is installed once however often
    // install runs.
    static const bool installed = [] {
        QAccessible::installFactory(&create);
        return true;
    }();
    // Only silences the unused-variable warning.
    Q_UNUSED(installed);
}

} // namespace AccessibleControls

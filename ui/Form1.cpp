// SPDX-License-Identifier: GPL-3.0-or-later

#include "Form1.h"

#include "AccessibleControls.h"
#include "BusyCursor.h"
#include "DirList.h"
#include "DriveList.h"
#include "Failure.h"
#include "FileList.h"
#include "FolderWatcher.h"
#include "GifView.h"
#include "KeyCodes.h"
#include "PendingGifs.h"
#include "StatusBar.h"
#include "SystemColours.h"
#include "Twips.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QFocusEvent>
#include <QIcon>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <utility>
#include <vector>

namespace {

// Places and sizes in twips, relative to the parent.
struct Place
{
    double left;
    double top;
    double width;
    double height;
};

constexpr double FormWidth = 6450;
constexpr double FormHeight = 4545;
constexpr Place SB1Place { 0, 0, FormWidth, 375 };
constexpr Place Frame1Place { 240, 300, 5955, 4215 };
constexpr Place Text1Place { 300, 3840, 5175, 255 };
constexpr Place Frame2Place { 2160, 300, 3315, 3135 };
constexpr Place Gif89a1Place { 1020, 960, 1125, 1170 };
constexpr Place Drive1Place { 300, 360, 1575, 315 };
constexpr Place Dir1Place { 300, 720, 1575, 765 };
constexpr Place File1Place { 300, 1560, 1575, 1845 };
// Filled rectangles drawn on Frame1 beneath the controls, as their shadows.
constexpr Place Shape2Place { 540, 540, 1515, 3135 };
constexpr Place Shape1Place { 2520, 600, 3255, 3075 };

constexpr double PanelMinimumWidth = 1440;
const QList<double> PanelWidths { 3510, 1440, 1440 };

QRect pixels(const Place &place, const QWidget *widget)
{
    return QRect(Twips::toPixels(place.left, widget), Twips::toPixels(place.top, widget),
        Twips::toPixels(place.width, widget), Twips::toPixels(place.height, widget));
}

void place(QWidget *widget, const Place &where)
{
    widget->setGeometry(pixels(where, widget));
}

// The window's bold "MS Sans Serif", or the nearest sans serif the system
// has at the same size.
QFont boldSansSerif()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif") });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

void setColour(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, int number)
{
    QPalette palette = widget->palette();
    const QColor colour = SystemColours::colour(number);
    for (QPalette::ColorRole role : roles)
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

void setBackground(QWidget *widget, int number)
{
    setColour(widget, { QPalette::Window }, number);
    widget->setAutoFillBackground(true);
}

// A frame with filled rectangles painted on its surface, so that the child
// controls stand over them.
class ShapeFrame : public QFrame
{
public:
    using QFrame::QFrame;

    void addShape(const Place &where, int colourNumber)
    {
        m_shapes.emplace_back(where, colourNumber);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        for (const auto &[where, colourNumber] : m_shapes)
            painter.fillRect(pixels(where, this), SystemColours::colour(colourNumber));
        painter.end();
        QFrame::paintEvent(event);
    }

private:
    std::vector<std::pair<Place, int>> m_shapes;
};

// Stands in until the controller is given, so the window never follows a
// null pointer.
class NoEvents : public WindowEvents
{
public:
    void form1Load() override { }
    void form1Unload() override { }
    void form1KeyDown(int, int) override { }
    void drive1Change() override { }
    void dir1Change() override { }
    void file1Click() override { }
    void file1DoubleClick() override { }
    void file1MouseDown(int) override { }
    void file1KeyDown(int, int) override { }
    void frame2DoubleClick() override { }
    void mnuRenClick() override { }
    void mnuDelClick() override { }
    void mnuQuiClick() override { }
    void shownFolderChanged() override { }
    void shownGifChanged() override { }
    void dir1OpenFailed(const Failure &) override { }
    void file1DragStart() override { }
    void gif89a1DragStart() override { }
};

NoEvents noEvents;

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
    , m_events(&noEvents)
{
    // The icon lives in this static library: its resources must be pulled in.
    Q_INIT_RESOURCE(Form1);
    // Before any control exists, so that a screen reader meets every one with
    // its role.
    AccessibleControls::install();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vimbrel"));
    // Every drawn size, so the title bar, the task switcher and a 2x screen
    // each pick a sharp one rather than a scaled 32-pixel image.
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/vimbrel-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // A tool window gets no taskbar button (the X11 utility type, the Windows
    // tool-window style); the hints keep the close button alone.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Tool windows do not count as the application's windows by default; this
    // one is the program, so a box closed while it is open must not end it.
    setAttribute(Qt::WA_QuitOnClose, true);
    setBackground(this, SystemColours::ToolTipBackground);

    buildControls();
    buildMenu();
    placeClientArea();
    orderTabs();
    m_watcher = new FolderWatcher(this);
    connectEvents();
    watchShownFolders();
    showFocus(m_dir1, false);
    showFocus(m_file1, false);
    m_file1->setFocus();
    watchKeys(this);
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto *frame1 = new ShapeFrame(this);
    frame1->addShape(Shape2Place, SystemColours::Desktop);
    frame1->addShape(Shape1Place, SystemColours::Desktop);
    m_frame1 = frame1;
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_frame1->setFont(boldSansSerif());
    setBackground(m_frame1, SystemColours::TitleBarText);
    setColour(m_frame1, { QPalette::WindowText }, SystemColours::MenuText);

    m_text1 = new QLineEdit(m_frame1);
    m_text1->setObjectName(QStringLiteral("Text1"));
    place(m_text1, Text1Place);
    setColour(m_text1, { QPalette::Base }, SystemColours::ScrollBar);
    m_text1->setToolTip(QStringLiteral("<F2> pour modifier le Titre"));
    m_text1->setAccessibleName(QStringLiteral("Chemin du GIF"));

    m_frame2 = new QFrame(m_frame1);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    place(m_frame2, Frame2Place);
    m_frame2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    setBackground(m_frame2, SystemColours::ToolTipBackground);
    m_frame2->setToolTip(
        QStringLiteral("<F1> Aide <F2> Renommer <SUPPR.> Détruire <DBL-CLIC> = Explorateur"));

    m_gif89a1 = new GifView(m_frame2);
    m_gif89a1->setObjectName(QStringLiteral("Gif89a1"));
    place(m_gif89a1, Gif89a1Place);
    m_gif89a1->setLeftTwips(Gif89a1Place.left);
    m_gif89a1->setTopTwips(Gif89a1Place.top);
    // The view's own clicks are not the frame's: a double-click on the image
    // must not open the explorer.
    m_gif89a1->setAttribute(Qt::WA_NoMousePropagation);

    connect(m_gif89a1, &GifView::frameInfoChanged, this, &Form1::showFrameInfo);

    m_drive1 = new DriveList(m_frame1);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    place(m_drive1, Drive1Place);
    setColour(m_drive1, { QPalette::Base, QPalette::Button }, SystemColours::ThreeDLight);
    m_drive1->setAccessibleName(QStringLiteral("Lecteur"));

    // The directory list sets aside the GIFs it meets for the file list,
    // which follows it within the same event.
    auto *pendingGifs = new PendingGifs(this);
    m_dir1 = new DirList(m_frame1, pendingGifs);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    place(m_dir1, Dir1Place);
    setColour(m_dir1, { QPalette::Base }, SystemColours::ThreeDLight);
    m_dir1->setAccessibleName(QStringLiteral("Dossiers"));

    m_file1 = new FileList(m_frame1, pendingGifs);
    m_file1->setObjectName(QStringLiteral("File1"));
    place(m_file1, File1Place);
    setColour(m_file1, { QPalette::Base }, SystemColours::ToolTipBackground);
    m_file1->setToolTip(QStringLiteral("Double Clic => Explorateur"));
    m_file1->setAccessibleName(QStringLiteral("Fichiers GIF"));

    // Made after Frame1 so that it lies over the frame's upper edge.
    m_sb1 = new StatusBar(PanelWidths, PanelMinimumWidth, this);
    m_sb1->setObjectName(QStringLiteral("SB1"));
    m_sb1->setAccessibleName(QStringLiteral("Barre d'état"));
    m_sb1->setFont(boldSansSerif());
    // The bar has the face of the system's controls, not the window's colour.
    setBackground(m_sb1, SystemColours::ButtonFace);
}

void Form1::buildMenu()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    m_menuBar->setNativeMenuBar(false);

    m_fileMenu = m_menuBar->addMenu(QStringLiteral("&Fichier"));
    m_fileMenu->setObjectName(QStringLiteral("mnuFILE"));
    QAction *rename = m_fileMenu->addAction(QStringLiteral("&Renommer"));
    rename->setObjectName(QStringLiteral("mnuREN"));
    QAction *remove = m_fileMenu->addAction(QStringLiteral("&Supprimer"));
    remove->setObjectName(QStringLiteral("mnuDEL"));
    QAction *separator = m_fileMenu->addSeparator();
    separator->setObjectName(QStringLiteral("b"));
    QAction *quit = m_fileMenu->addAction(QStringLiteral("&Quitter"));
    quit->setObjectName(QStringLiteral("mnuQUI"));

    connect(rename, &QAction::triggered, this, [this] { m_events->mnuRenClick(); });
    connect(remove, &QAction::triggered, this, [this] { m_events->mnuDelClick(); });
    connect(quit, &QAction::triggered, this, [this] { m_events->mnuQuiClick(); });
}

// The inner area keeps its design size; a visible menu bar is added above it.
void Form1::placeClientArea()
{
    const int menuHeight
        = m_fileMenu->menuAction()->isVisible() ? m_menuBar->sizeHint().height() : 0;
    const int width = Twips::toPixels(FormWidth, this);
    m_menuBar->setGeometry(0, 0, width, menuHeight);
    place(m_sb1, SB1Place);
    place(m_frame1, Frame1Place);
    m_sb1->move(m_sb1->pos() + QPoint(0, menuHeight));
    m_frame1->move(m_frame1->pos() + QPoint(0, menuHeight));
    setFixedSize(width, Twips::toPixels(FormHeight, this) + menuHeight);
    m_sb1->raise();
}

// Frames, the status bar and the view never take the focus, yet they keep
// their place in the chain; Qt orders only widgets that accept focus, so each
// does for the moment of ordering.
void Form1::orderTabs()
{
    QWidget *const order[]
        = { m_frame1, m_file1, m_dir1, m_drive1, m_sb1, m_frame2, m_gif89a1, m_text1 };
    std::vector<Qt::FocusPolicy> policies;
    for (QWidget *widget : order) {
        policies.push_back(widget->focusPolicy());
        widget->setFocusPolicy(Qt::TabFocus);
    }
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    for (std::size_t i = 0; i < std::size(order); ++i)
        order[i]->setFocusPolicy(policies[i]);
}

void Form1::connectEvents()
{
    connect(m_drive1, &DriveList::driveChanged, this, [this] {
        const BusyCursor busy;
        m_events->drive1Change();
    });
    connect(m_dir1, &DirList::pathChanged, this, [this] {
        watchShownFolders();
        m_events->dir1Change();
    });
    connect(m_dir1, &DirList::openFailed, this, [this](int number, const QString &description) {
        m_events->dir1OpenFailed(Failure(number, description));
    });
    connect(m_watcher, &FolderWatcher::changed, this, [this] {
        const BusyCursor busy;
        m_events->shownFolderChanged();
    });
    connect(m_watcher, &FolderWatcher::fileChanged, this, [this] {
        const BusyCursor busy;
        m_events->shownGifChanged();
    });
    connect(m_file1, &FileList::selectionMade, this, [this] { m_events->file1Click(); });
    connect(m_file1, &FileList::entryDoubleClicked, this, [this] { m_events->file1DoubleClick(); });
    connect(m_file1, &FileList::mouseButtonPressed, this,
        [this](int button) { m_events->file1MouseDown(button); });
    connect(m_file1, &FileList::dragStarted, this, [this] { m_events->file1DragStart(); });
    connect(m_gif89a1, &GifView::dragStarted, this, [this] { m_events->gif89a1DragStart(); });
}

void Form1::setEvents(WindowEvents *events)
{
    m_events = events ? events : &noEvents;
}

void Form1::load()
{
    m_events->form1Load();
    const QRect available
        = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available));
    show();
    raise();
    activateWindow();
}

// --- Key preview and the frame's double-click ---------------------------------

void Form1::watchKeys(QWidget *widget)
{
    widget->installEventFilter(this);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            watchKeys(static_cast<QWidget *>(child));
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *receiver = static_cast<QWidget *>(watched);
        m_keyConsumed = false;
        previewKey(receiver, key);
        if (m_keyConsumed)
            return true;
        // The list's own key-down follows the window's preview.
        if (watched == m_file1 && !key->isAutoRepeat()) {
            const int keyCode = KeyCodes::fromQtKey(key->key(), key->modifiers());
            if (keyCode != 0)
                m_events->file1KeyDown(keyCode, KeyCodes::shiftState(key->modifiers()));
        }
        // Ctrl+C put the GIF on the clipboard; a control's own copy (a row's
        // text, the path box's selection) would come after and replace it.
        if (key->matches(QKeySequence::Copy) && receiver->window() == this)
            return true;
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == m_dir1 || watched == m_file1) {
            auto *list = static_cast<QAbstractItemView *>(watched);
            showFocus(list, event->type() == QEvent::FocusIn);
            // Qt tells a reader of the list alone; its current entry is told
            // once the list's own news is out.
            if (event->type() == QEvent::FocusIn)
                QMetaObject::invokeMethod(
                    list, [list] { AccessibleControls::focusCurrentEntry(list); },
                    Qt::QueuedConnection);
        } else if (watched == m_text1 && event->type() == QEvent::FocusIn) {
            // Reached by a key, Qt's box selects its whole text before it
            // tells of its focus, and drops the selection as it loses it: a
            // reader says the path twice on the way in and "deselected" on
            // the way out. The box takes the focus as a plain text box does,
            // its caret where it was.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason) {
                QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(m_text1, &plain);
                return true;
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        // A double-click is the left button's, as on the file list.
        if (watched == m_frame2 && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_events->frame2DoubleClick();
        break;
    default:
        break;
    }
    // Nothing else is consumed: the control still gets the key or the click.
    return false;
}

// A key press goes first to the focused control, then up through its parents
// while none takes it; only its first arrival is previewed. Keys of other
// windows (message boxes, input boxes, popups), though some are children of
// this one, are theirs alone. A held key is previewed once.
void Form1::previewKey(QWidget *receiver, QKeyEvent *event)
{
    if (event == m_previewedKey && receiver == m_previewedKeyNext) {
        m_previewedKeyNext = receiver->isWindow() ? nullptr : receiver->parentWidget();
        return;
    }
    if (receiver->window() != this || event->isAutoRepeat())
        return;
    m_previewedKey = event;
    m_previewedKeyNext = receiver->isWindow() ? nullptr : receiver->parentWidget();

    const int keyCode = KeyCodes::fromQtKey(event->key(), event->modifiers());
    if (keyCode != 0)
        m_events->form1KeyDown(keyCode, KeyCodes::shiftState(event->modifiers()));
}

// Both lists keep a selection: the one without the focus shows it in grey, so
// that the eye, like a screen reader, knows where the keys go.
void Form1::showFocus(QAbstractItemView *list, bool focused)
{
    QPalette palette = list->palette();
    const QPalette &base = QApplication::palette(list);
    palette.setColor(
        QPalette::Highlight, focused ? base.color(QPalette::Highlight) : base.color(QPalette::Mid));
    palette.setColor(QPalette::HighlightedText,
        focused ? base.color(QPalette::HighlightedText) : base.color(QPalette::Text));
    list->setPalette(palette);
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (!m_unloaded) {
        m_unloaded = true;
        m_events->form1Unload();
    }
    event->accept();
    // The window is the program; a tool window may not end it by closing.
    QCoreApplication::quit();
}

// --- WindowModel --------------------------------------------------------------

void Form1::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void Form1::closeWindow()
{
    close();
}

QString Form1::drive() const
{
    return m_drive1->drive();
}

// Code-made changes raise their event by a direct call, never through a Qt
// signal: a Failure thrown by the controller must reach our caller.
void Form1::setDrive(const QString &drive)
{
    const BusyCursor busy;
    m_drive1->setDrive(drive);
    m_events->drive1Change();
}

QString Form1::dirPath() const
{
    return m_dir1->path();
}

void Form1::setDirPath(const QString &path)
{
    const BusyCursor busy;
    m_dir1->setPath(path);
    watchShownFolders();
    m_events->dir1Change();
}

void Form1::refreshDirs()
{
    const BusyCursor busy;
    m_dir1->refresh();
}

void Form1::setFilePath(const QString &folder)
{
    const BusyCursor busy;
    m_file1->setPath(folder);
    watchShownFolders();
}

void Form1::watchShownFolders()
{
    m_watcher->watch({ m_dir1->path(), m_file1->path() });
}

QString Form1::fileName() const
{
    return m_file1->fileName();
}

int Form1::listIndex() const
{
    return m_file1->listIndex();
}

void Form1::setListIndex(int index)
{
    m_file1->setListIndex(index);
    m_events->file1Click();
}

int Form1::listCount() const
{
    return m_file1->listCount();
}

QString Form1::fileNameAt(int index) const
{
    return m_file1->fileNameAt(index);
}

QString Form1::driveOf(const QString &path) const
{
    return m_drive1->driveOf(path);
}

void Form1::refreshFiles()
{
    const BusyCursor busy;
    m_file1->refresh();
}

int Form1::rereadFiles()
{
    const BusyCursor busy;
    const int lost = m_file1->reread();
    // Followed again: the same name may now be another folder, made anew.
    watchShownFolders();
    return lost;
}

int Form1::fileIndex(const QString &name) const
{
    return m_file1->rowOf(name);
}

// Offered as a copy only: a drop that moved the file would take it out of
// the folder behind the list's back.
void Form1::dragFile(const QString &path)
{
    auto *mime = new QMimeData;
    mime->setUrls({ QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()) });
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

QString Form1::text1() const
{
    return m_text1->text();
}

void Form1::setText1(const QString &text)
{
    m_text1->setText(text);
}

double Form1::frame2Width() const
{
    return Twips::fromPixels(m_frame2->width(), m_frame2);
}

double Form1::frame2Height() const
{
    return Twips::fromPixels(m_frame2->height(), m_frame2);
}

QString Form1::gifPath() const
{
    return m_gif89a1->path();
}

void Form1::setGifPath(const QString &path)
{
    // Followed from before it is read: a change made while the view reads
    // it is a change to what it shows.
    m_watcher->watchFile(path);
    m_stepToTell = false;
    m_gif89a1->setPath(path);
    // The preview is named by its file and described by its size.
    QAccessibleEvent named(m_gif89a1, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent described(m_gif89a1, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    // The preview takes no focus: the file's entry carries what it shows,
    // read with the name as the arrows reach it.
    AccessibleControls::describeEntry(
        m_file1, shownEntry(), AccessibleControls::gifInWords(m_gif89a1));
}

// The file list's entry for the GIF on show, when the list shows its folder.
int Form1::shownEntry() const
{
    const QFileInfo shown(m_gif89a1->path());
    if (m_gif89a1->path().isEmpty()
        || QDir::cleanPath(shown.absolutePath())
            != QDir::cleanPath(QFileInfo(m_file1->path()).absoluteFilePath()))
        return -1;
    return m_file1->rowOf(shown.fileName());
}

// A change the user made to the player is said once, whatever has the focus;
// frames that play on say nothing.
void Form1::tellPlayer(AccessibleControls::PlayerChange change)
{
    AccessibleControls::tell(this, AccessibleControls::playerInWords(m_gif89a1, change));
}

bool Form1::gifReadable() const
{
    return m_gif89a1->isReadable();
}

double Form1::gifWidth() const
{
    return m_gif89a1->widthTwips();
}

double Form1::gifHeight() const
{
    return m_gif89a1->heightTwips();
}

void Form1::setGifLeft(double left)
{
    m_gif89a1->setLeftTwips(left);
}

void Form1::setGifTop(double top)
{
    m_gif89a1->setTopTwips(top);
}

void Form1::prepareGifs(const QStringList &paths)
{
    m_gif89a1->prepare(paths);
}

// A label over the foot of Frame2 and the image, which a screen reader reads
// like any other and hears change (its name is its text). It exists only
// while there is something to tell: at normal play the window holds exactly
// its own controls.
void Form1::showFrameInfo(const QString &info)
{
    if (info.isEmpty()) {
        delete m_frameInfo;
        m_frameInfo = nullptr;
        return;
    }
    if (!m_frameInfo) {
        m_frameInfo = new QLabel(m_frame2);
        m_frameInfo->setObjectName(QStringLiteral("FrameInfo"));
        m_frameInfo->setAlignment(Qt::AlignCenter);
        m_frameInfo->setAutoFillBackground(true);
        m_frameInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside the frame's border, whatever width the style gives it.
        const QRect inside = m_frame2->contentsRect();
        const int height = m_frameInfo->sizeHint().height();
        m_frameInfo->setGeometry(
            inside.left(), inside.bottom() + 1 - height, inside.width(), height);
    }
    m_frameInfo->setText(info);
    m_frameInfo->show();
    m_frameInfo->raise();
    tellStepOnceShown();
}

bool Form1::gifEnded() const
{
    return m_gif89a1->hasEnded();
}

bool Form1::pathBoxHasFocus() const
{
    return focusWidget() == m_text1;
}

void Form1::consumeKey()
{
    m_keyConsumed = true;
}

bool Form1::gifPaused() const
{
    return m_gif89a1->isPaused();
}

void Form1::setGifPaused(bool paused)
{
    m_gif89a1->setPaused(paused);
    tellPlayer(AccessibleControls::PlayerChange::Paused);
}

void Form1::stepGif(int direction)
{
    m_gif89a1->step(direction);
    m_stepToTell = true;
    tellStepOnceShown();
}

// A step is told with the frame it shows, which may come after the key.
void Form1::tellStepOnceShown()
{
    if (!m_stepToTell || m_gif89a1->isStepping())
        return;
    m_stepToTell = false;
    tellPlayer(AccessibleControls::PlayerChange::Stepped);
}

double Form1::gifSpeed() const
{
    return m_gif89a1->speed();
}

void Form1::setGifSpeed(double speed)
{
    m_gif89a1->setSpeed(speed);
    tellPlayer(AccessibleControls::PlayerChange::Speed);
}

int Form1::gifFrameNumber() const
{
    return m_gif89a1->frameNumber();
}

// Encoded in memory, so that writing the file is one checked step of bytes.
QByteArray Form1::gifFramePng() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(m_gif89a1->frameImage().convertToFormat(QImage::Format_ARGB32)))
        throw Failure(Failure::PathFileAccessError, writer.errorString());
    return bytes;
}

void Form1::setPanelText(int panel, const QString &text)
{
    m_sb1->setPanelText(panel, text);
}

void Form1::setMenuVisible(bool visible)
{
    m_fileMenu->menuAction()->setVisible(visible);
    m_menuBar->setVisible(visible);
    placeClientArea();
}

void Form1::popupMenu()
{
    m_fileMenu->popup(QCursor::pos());
}

void Form1::popupMenuAtSelection()
{
    const QRect entry = m_file1->selectedEntryRect();
    const QPoint corner = entry.isValid() ? entry.bottomLeft() : QPoint(0, 0);
    m_fileMenu->popup(m_file1->viewport()->mapToGlobal(corner));
}

// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifView.h"

#include "FrameSchedule.h"
#include "FrameSurface.h"
#include "GifPlayer.h"
#include "TextFormat.h"
#include "Twips.h"

#include <QApplication>
#include <QChildEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace {

const QString UnreadableNotice = QStringLiteral("GIF illisible");

// Only X11 makes every paint wait for the server; elsewhere the shared
// backing store is the short way to the screen.
bool surfaceWanted()
{
    static const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return onX11;
}

std::string nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

} // namespace

GifView::GifView(QWidget *parent)
    : QWidget(parent)
    , m_schedule(new FrameSchedule(this))
    , m_store(this)
{
    // Transparent pixels let the parent's background through: this widget
    // never fills its own.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_schedule->setPresenter(&m_store);
    connect(m_schedule, &FrameSchedule::frameShown, this, &GifView::tellFrameInfo);
    resize(0, 0);
    // The surface is placed again whenever a widget over the view comes,
    // goes, moves or is raised.
    if (parent) {
        parent->installEventFilter(this);
        for (QObject *sibling : parent->children())
            watchSibling(sibling);
    }
}

void GifView::watchSibling(QObject *object)
{
    if (object != this && object->isWidgetType())
        object->installEventFilter(this);
}

bool GifView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::ChildAdded) {
            watchSibling(static_cast<QChildEvent *>(event)->child());
            placeSurfaceLater();
        } else if (event->type() == QEvent::ChildRemoved) {
            placeSurfaceLater();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
        placeSurfaceLater();
        break;
    default:
        break;
    }
    return false;
}

QRegion GifView::uncoveredRegion() const
{
    QRegion region = visibleRegion();
    const QWidget *parent = parentWidget();
    if (!parent)
        return region;
    // Children are kept in stacking order, the topmost last.
    const QObjectList &siblings = parent->children();
    for (int i = int(siblings.indexOf(const_cast<GifView *>(this))) + 1; i < siblings.size(); ++i) {
        const QWidget *sibling = qobject_cast<const QWidget *>(siblings.at(i));
        if (sibling && sibling->isVisible() && !sibling->isWindow())
            region -= sibling->geometry().translated(-pos());
    }
    return region;
}

GifView::~GifView()
{
    // Joins the decoding thread, and stops presenting, before the presenters go.
    delete m_schedule;
    m_schedule = nullptr;
    // The surface belongs to the window, which may outlive this view; it
    // paints through this view, so it goes first.
    delete m_surface;
}

QString GifView::path() const
{
    return m_path;
}

void GifView::setPath(const QString &path)
{
    m_path = path;
    m_readable = false;
    m_pixelSize = QSize();

    if (path.isEmpty()) {
        m_schedule->unload();
    } else {
        m_readable = m_schedule->load(nativePath(path)) == vimbrel::GifDecoder::Status::Ok;
        if (m_readable) {
            const vimbrel::GifPlayer &player = m_schedule->player();
            m_pixelSize = QSize(player.width(), player.height());
        } else {
            const QFontMetrics metrics = fontMetrics();
            m_pixelSize = QSize(metrics.horizontalAdvance(UnreadableNotice), metrics.height());
        }
    }
    resize(m_pixelSize.isValid() ? m_pixelSize : QSize(0, 0));
    // Under a surface the shared store is not seen: the surface is painted
    // whole when it is placed.
    if (!surfaceShown())
        m_schedule->setPresenter(&m_store);
    placeSurfaceLater();
    tellFrameInfo();
}

QImage GifView::playerFrame() const
{
    const vimbrel::GifPlayer &player = m_schedule->player();
    if (!player.isLoaded())
        return QImage();
    return QImage(reinterpret_cast<const uchar *>(player.pixels()), player.width(), player.height(),
        player.width() * 4, QImage::Format_ARGB32_Premultiplied);
}

QImage GifView::frameImage() const
{
    return playerFrame().copy();
}

bool GifView::isPaused() const
{
    return m_schedule->isPaused();
}

void GifView::setPaused(bool paused)
{
    m_schedule->setPaused(paused);
}

bool GifView::hasEnded() const
{
    return m_schedule->hasEnded();
}

void GifView::step(int direction)
{
    m_schedule->step(direction);
}

bool GifView::isStepping() const
{
    return m_schedule->isStepping();
}

double GifView::speed() const
{
    return m_schedule->speed();
}

void GifView::setSpeed(double speed)
{
    m_schedule->setSpeed(speed);
}

int GifView::frameNumber() const
{
    return m_schedule->player().frameIndex() + 1;
}

int GifView::frameCount() const
{
    return m_schedule->frameCount();
}

int GifView::frameDelayMs() const
{
    return m_schedule->player().delayMs();
}

void GifView::tellFrameInfo()
{
    // Nothing to tell of a frame not decoded yet: told once it is shown.
    const bool told = hasFrame() && (m_schedule->isPaused() || m_schedule->speed() != 1.0);
    const QString info = told ? TextFormat::frameInfo(frameNumber(), frameCount(), frameDelayMs(),
                             m_schedule->speed(), m_schedule->isPaused())
                              : QString();
    if (info == m_frameInfo)
        return;
    m_frameInfo = info;
    emit frameInfoChanged(info);
}

void GifView::prepare(const QStringList &paths)
{
    std::vector<std::string> native;
    for (const QString &path : paths)
        native.push_back(nativePath(path));
    m_schedule->prepare(native);
}

bool GifView::isReadable() const
{
    return m_readable;
}

bool GifView::hasFrame() const
{
    return m_readable && m_schedule->player().framesShown() > 0;
}

double GifView::widthTwips() const
{
    return Twips::fromPixels(m_pixelSize.isValid() ? m_pixelSize.width() : 0, this);
}

double GifView::heightTwips() const
{
    return Twips::fromPixels(m_pixelSize.isValid() ? m_pixelSize.height() : 0, this);
}

double GifView::leftTwips() const
{
    return m_left;
}

double GifView::topTwips() const
{
    return m_top;
}

void GifView::setLeftTwips(double left)
{
    m_left = left;
    placeInParent();
}

void GifView::setTopTwips(double top)
{
    m_top = top;
    placeInParent();
}

void GifView::placeInParent()
{
    move(Twips::toPixels(m_left, this), Twips::toPixels(m_top, this));
}

void GifView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_readable) {
        // One image pixel per logical pixel; on a high-density screen each is
        // blown up without smoothing so the picture stays sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QImage frame = playerFrame();
        const QRect area = event->rect() & frame.rect();
        painter.drawImage(area, frame, area);
    } else if (!m_path.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, UnreadableNotice);
    }
}

void GifView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_schedule->setShown(true);
    placeSurfaceLater();
}

void GifView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_schedule->setShown(false);
    if (m_surface)
        m_surface->hide();
    if (m_schedule->presenter() != &m_store)
        m_schedule->setPresenter(&m_store);
}

void GifView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The parent's colours lie under transparent pixels.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        placeSurfaceLater();
}

void GifView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeSurfaceLater();
}

void GifView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSurfaceLater();
}

bool GifView::surfaceShown() const
{
    return m_surface && m_surface->isVisible();
}

void GifView::placeSurfaceLater()
{
    // A new image is sized, then moved: placed once, when both are done.
    if (m_surfacePlacing || !surfaceWanted())
        return;
    m_surfacePlacing = true;
    // A surface about to be placed again is then painted whole; until then
    // the frames wait rather than land at the old place.
    if (surfaceShown())
        m_schedule->setPresenter(nullptr);
    QMetaObject::invokeMethod(this, &GifView::placeSurface, Qt::QueuedConnection);
}

void GifView::placeSurface()
{
    m_surfacePlacing = false;
    QWindow *top = window()->windowHandle();
    const QRegion visible = isVisible() && m_readable ? uncoveredRegion() : QRegion();
    // On a high-density screen the image is scaled: the shared store does it.
    if (!top || visible.isEmpty() || devicePixelRatioF() != 1.0) {
        if (m_surface)
            m_surface->hide();
        // The shared store takes over, from the frame of the moment.
        if (m_schedule->presenter() != &m_store)
            m_schedule->setPresenter(&m_store);
        return;
    }
    if (!m_surface) {
        m_surface = new FrameSurface(
            top, [this](QPainter &painter, const QRect &area) { paintSurfaceArea(painter, area); });
        // Another screen may scale, which the surface leaves to the shared store.
        connect(top, &QWindow::screenChanged, this, &GifView::placeSurfaceLater);
        // Gone with its window: the schedule must not present through it.
        FramePresenter *surface = m_surface;
        connect(m_surface, &QObject::destroyed, this, [this, surface] {
            if (m_schedule && m_schedule->presenter() == surface)
                m_schedule->setPresenter(&m_store);
        });
    }
    const QRect bounds = visible.boundingRect();
    m_underlay = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    if (QWidget *parent = parentWidget()) {
        m_underlay.fill(parent->palette().color(parent->backgroundRole()));
        parent->render(&m_underlay, QPoint(), QRegion(bounds.translated(pos())),
            QWidget::DrawWindowBackground);
    } else {
        m_underlay.fill(palette().color(backgroundRole()));
    }
    m_surface->setImageOffset(bounds.topLeft());
    m_surface->setGeometry(QRect(mapTo(window(), bounds.topLeft()), bounds.size()));
    m_surface->setMask(
        visible == QRegion(bounds) ? QRegion() : visible.translated(-bounds.topLeft()));
    m_surface->show();
    m_schedule->setPresenter(m_surface);
}

void GifView::paintSurfaceArea(QPainter &painter, const QRect &area)
{
    const QPoint offset = m_surface->imageOffset();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), m_underlay, area);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage frame = playerFrame();
    const QRect source = area.translated(offset) & frame.rect();
    if (!source.isEmpty())
        painter.drawImage(source.topLeft() - offset, frame, source);
}

void GifView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPosition = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void GifView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength()
            >= QApplication::startDragDistance()) {
        m_pressed = false;
        emit dragStarted();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

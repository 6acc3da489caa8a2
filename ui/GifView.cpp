// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifView.h"

#include "FrameSurface.h"
#include "FrameTimer.h"
#include "GifPlayer.h"
#include "Twips.h"

#include <QApplication>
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
    , m_player(std::make_unique<vimbrel::GifPlayer>())
    , m_timer(new FrameTimer(this))
{
    // Transparent pixels let the parent's background through: this widget
    // never fills its own.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    connect(m_timer, &FrameTimer::timeout, this, &GifView::showDueFrame);
    // A frame decoded after its due time: show it as soon as it is ready.
    m_player->setReadyHandler(
        [this] { QMetaObject::invokeMethod(this, &GifView::showDueFrame, Qt::QueuedConnection); });
    resize(0, 0);
}

GifView::~GifView()
{
    // Joins the decoding thread before the handler's target goes away.
    m_player.reset();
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
    m_timer->stop();
    m_aheadPainted = false;
    m_frame = QImage();
    m_player->unload();
    m_path = path;
    m_readable = false;
    m_pixelSize = QSize();

    if (!path.isEmpty()) {
        m_readable = m_player->load(nativePath(path)) == vimbrel::GifDecoder::Status::Ok;
        if (m_readable) {
            m_pixelSize = QSize(m_player->width(), m_player->height());
            m_frame = QImage(reinterpret_cast<const uchar *>(m_player->pixels()), m_player->width(),
                m_player->height(), m_player->width() * 4, QImage::Format_ARGB32_Premultiplied);
            if (!isVisible())
                m_player->pause();
        } else {
            const QFontMetrics metrics = fontMetrics();
            m_pixelSize = QSize(metrics.horizontalAdvance(UnreadableNotice), metrics.height());
        }
    }
    resize(m_pixelSize.isValid() ? m_pixelSize : QSize(0, 0));
    // Under a surface the shared store is not seen: the surface is painted
    // when it is placed, or the store when the surface goes.
    if (!surfaceShown())
        update();
    placeSurfaceLater();
    scheduleNextFrame();
}

void GifView::prepare(const QStringList &paths)
{
    std::vector<std::string> native;
    for (const QString &path : paths)
        native.push_back(nativePath(path));
    m_player->prepare(native);
}

bool GifView::isReadable() const
{
    return m_readable;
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
        const QRect area = event->rect() & m_frame.rect();
        painter.drawImage(area, m_frame, area);
    } else if (!m_path.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, UnreadableNotice);
    }
}

void GifView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_player->resume();
    placeSurfaceLater();
    showDueFrame();
}

void GifView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
    m_player->pause();
    if (m_surface)
        m_surface->hide();
    m_aheadPainted = false;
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
    QMetaObject::invokeMethod(this, &GifView::placeSurface, Qt::QueuedConnection);
}

void GifView::placeSurface()
{
    m_surfacePlacing = false;
    QWindow *top = window()->windowHandle();
    const QRegion visible = isVisible() && m_readable ? visibleRegion() : QRegion();
    // On a high-density screen the image is scaled: the shared store does it.
    if (!top || visible.isEmpty() || devicePixelRatioF() != 1.0) {
        if (surfaceShown()) {
            // The shared store takes over, from the frame of the moment.
            m_surface->hide();
            m_aheadPainted = false;
            update();
            scheduleNextFrame();
        }
        return;
    }
    if (!m_surface) {
        m_surface = new FrameSurface(
            top, [this](QPainter &painter, const QRect &area) { paintSurfaceArea(painter, area); });
        // Another screen may scale, which the surface leaves to the shared store.
        connect(top, &QWindow::screenChanged, this, &GifView::placeSurfaceLater);
    }
    const QRect bounds = visible.boundingRect();
    m_surfaceOffset = bounds.topLeft();
    m_underlay = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    if (QWidget *parent = parentWidget()) {
        m_underlay.fill(parent->palette().color(parent->backgroundRole()));
        parent->render(&m_underlay, QPoint(), QRegion(bounds.translated(pos())),
            QWidget::DrawWindowBackground);
    } else {
        m_underlay.fill(palette().color(backgroundRole()));
    }
    m_surface->setGeometry(QRect(mapTo(window(), bounds.topLeft()), bounds.size()));
    m_surface->setMask(
        visible == QRegion(bounds) ? QRegion() : visible.translated(-bounds.topLeft()));
    m_surface->show();
    // Whatever was painted ahead is on show from now on.
    m_aheadPainted = false;
    m_surface->repaintNow();
    scheduleNextFrame();
}

void GifView::paintSurfaceArea(QPainter &painter, const QRect &area)
{
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), m_underlay, area);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect source = area.translated(m_surfaceOffset) & m_frame.rect();
    if (!source.isEmpty())
        painter.drawImage(source.topLeft() - m_surfaceOffset, m_frame, source);
}

void GifView::showDueFrame()
{
    if (!m_player->isLoaded() || m_player->isPaused() || !isVisible())
        return;
    const auto now = vimbrel::GifPlayer::Clock::now();
    if (surfaceShown()) {
        // The surface is about to be placed again, and then painted whole.
        if (m_surfacePlacing)
            return;
        if (m_aheadPainted) {
            if (now < m_aheadDue) {
                m_timer->start(m_aheadDue);
                return;
            }
            m_surface->present();
            m_aheadPainted = false;
        }
        if (!m_player->isAnimating()) {
            m_timer->stop();
            return;
        }
        // The next frame, painted now and sent at its due time.
        const auto due = m_player->nextDue();
        vimbrel::GifRect changed;
        // Still being decoded: the ready handler calls again.
        if (!m_player->advance(due, &changed))
            return;
        if (!changed.isEmpty()) {
            m_surface->paintAhead(QRect(changed.x, changed.y, changed.width, changed.height)
                                      .translated(-m_surfaceOffset));
        }
        m_aheadPainted = true;
        m_aheadDue = due;
        m_timer->start(due);
        return;
    }
    if (now >= m_player->nextDue()) {
        vimbrel::GifRect changed;
        // Nothing shown: either the animation is over, or the frame is still
        // being decoded and the ready handler will call again.
        if (!m_player->advance(now, &changed))
            return;
        if (!changed.isEmpty())
            update(changed.x, changed.y, changed.width, changed.height);
    }
    scheduleNextFrame();
}

void GifView::scheduleNextFrame()
{
    if (!m_player->isLoaded() || m_player->isPaused()) {
        m_timer->stop();
        return;
    }
    if (surfaceShown()) {
        if (m_aheadPainted)
            m_timer->start(m_aheadDue);
        else if (m_player->isAnimating())
            m_timer->start(vimbrel::GifPlayer::Clock::now()); // paint the next one ahead
        else
            m_timer->stop();
        return;
    }
    if (!m_player->isAnimating()) {
        m_timer->stop();
        return;
    }
    m_timer->start(m_player->nextDue());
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

#include "GifView.h"

#include "FrameTimer.h"
#include "GifPlayer.h"
#include "Twips.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>


namespace {

const QString UnreadableNotice = QStringLiteral("GIF illisible");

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
}

QString GifView::path() const
{
    return m_path;
}

void GifView::setPath(const QString &path)
{
    m_timer->stop();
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
    update();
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
    showDueFrame();
}

void GifView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
    m_player->pause();
}

void GifView::showDueFrame()
{
    if (!m_player->isLoaded() || m_player->isPaused() || !isVisible())
        return;
    const auto now = vimbrel::GifPlayer::Clock::now();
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
    if (!m_player->isLoaded() || m_player->isPaused() || !m_player->isAnimating()) {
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

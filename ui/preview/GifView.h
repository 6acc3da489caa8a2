// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "StorePresenter.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class FrameSchedule;
class FrameSurface;
class QPainter;

// The animated-GIF view, a thin widget over the playback engine. It takes the
// size of the loaded image; the parent's background shows through transparent
// pixels. A file it cannot show is said so in its place ("GIF illisible").
// Its FrameSchedule decides when frames are shown; they reach the screen
// through the window's shared store, or on X11 at scale 1 through a
// FrameSurface over the view, less the widgets stacked over the view (a
// label over the image), which the surface leaves uncovered.
class GifView : public QWidget
{
    Q_OBJECT

public:
    explicit GifView(QWidget *parent = nullptr);
    ~GifView() override;

    QString path() const;
    // Loads the GIF and starts the animation; an empty path shows nothing.
    void setPath(const QString &path);
    bool isReadable() const;
    // The first frame is on show: it is decoded aside after the GIF's header
    // gave the size, and the view stays empty until then.
    bool hasFrame() const;
    // GIFs likely to be shown next: their first frames are made ready aside.
    void prepare(const QStringList &paths);

    // Frame control, beyond the original view: see FrameSchedule.
    bool isPaused() const;
    void setPaused(bool paused);
    bool hasEnded() const;
    void step(int direction);
    bool isStepping() const;
    double speed() const;
    void setSpeed(double speed);
    // The frame on show, numbered from 1, and the frames in a pass.
    int frameNumber() const;
    int frameCount() const;
    int frameDelayMs() const;
    // The frame on show, the whole canvas at 1:1 with its transparency.
    QImage frameImage() const;

    // Size of the shown image (or of the unreadable notice), in twips.
    double widthTwips() const;
    double heightTwips() const;
    // Position inside the parent, in twips; fractional or negative values are
    // kept as given and painted at the nearest pixel.
    double leftTwips() const;
    double topTwips() const;
    void setLeftTwips(double left);
    void setTopTwips(double top);

signals:
    // The left button pressed on the view moved far enough to start a drag.
    void dragStarted();
    // What to tell about the frame on show while paused or off x1 ("12/50",
    // its delay, the speed); empty at normal play.
    void frameInfoChanged(const QString &info);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeInParent();
    void watchSibling(QObject *object);
    // What the surface may cover: the visible part of the view less the
    // widgets stacked over it, which a native window would hide.
    QRegion uncoveredRegion() const;
    bool surfaceShown() const;
    void placeSurfaceLater();
    void placeSurface();
    void paintSurfaceArea(QPainter &painter, const QRect &area);
    void tellFrameInfo();
    // The player's pixels, not a copy: valid until it takes another frame.
    QImage playerFrame() const;

    QString m_path;
    FrameSchedule *m_schedule = nullptr;
    StorePresenter m_store;
    QString m_frameInfo;
    bool m_readable = false;
    QSize m_pixelSize;
    double m_left = 0.0;
    double m_top = 0.0;
    QPoint m_pressPosition;
    bool m_pressed = false;

    // Where the X server shows the frames (see FrameSurface); null elsewhere.
    QPointer<FrameSurface> m_surface;
    QImage m_underlay; // the parent as painted under the surface
    bool m_surfacePlacing = false;
};

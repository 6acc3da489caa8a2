// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FramePresenter.h"

#include <QBackingStore>
#include <QRegion>
#include <QWindow>

#include <functional>

class QPainter;

// A child window with a store of its own, over the preview's visible part:
// the presenter of the X11 frames.
//
// The X11 backing store that Qt shares among a window's widgets waits for the
// X server before every paint over pixels it sent before, so that the server
// never reads them while they change. For an animation that is one round trip
// per frame, in the middle of showing it; on a loaded machine the server and
// then our thread may each wait out another program's time slice (about 4 ms)
// before the frame reaches the screen. With a store of its own the view paints
// a frame ahead, while such a wait costs nothing, and at the due time only
// sends it: one request, no reply awaited.
//
// The window takes no input: clicks and drags reach the widgets under it.
class FrameSurface : public QWindow, public FramePresenter
{
    Q_OBJECT

public:
    // Paints `area` (in this window's coordinates) completely.
    using Painter = std::function<void(QPainter &painter, const QRect &area)>;

    FrameSurface(QWindow *parent, Painter painter);

    // Where this window's top-left pixel lies in the image.
    QPoint imageOffset() const { return m_imageOffset; }
    void setImageOffset(const QPoint &offset) { m_imageOffset = offset; }

    bool paintsAhead() const override { return true; }
    // Paints the area into the store now; it reaches the screen at present().
    void paintAhead(const QRect &area) override;
    // Sends what was painted ahead since the last present().
    void present() override;
    void repaintAll() override;

protected:
    void exposeEvent(QExposeEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureStoreSize();
    void paintRegion(const QRegion &region);

    QBackingStore m_store;
    Painter m_painter;
    QPoint m_imageOffset;
    QRegion m_unsent;
};

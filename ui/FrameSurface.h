// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QBackingStore>
#include <QRegion>
#include <QWindow>

#include <functional>

class QPainter;

// A child window with a store of its own, over the preview's visible part.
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
class FrameSurface : public QWindow
{
    Q_OBJECT

public:
    // Paints `area` (in this window's coordinates) completely.
    using Painter = std::function<void(QPainter &painter, const QRect &area)>;

    FrameSurface(QWindow *parent, Painter painter);

    // Paints `region` into the store now; it reaches the screen at present().
    void paintAhead(const QRegion &region);
    // Sends what was painted ahead since the last present().
    void present();
    // Paints everything again and shows it at once (new image, new place).
    void repaintNow();

protected:
    void exposeEvent(QExposeEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureStoreSize();

    QBackingStore m_store;
    Painter m_painter;
    QRegion m_unsent;
};

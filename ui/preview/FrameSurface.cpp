// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameSurface.h"

#include <QExposeEvent>
#include <QPainter>
#include <QResizeEvent>

#include <utility>

FrameSurface::FrameSurface(QWindow *parent, Painter painter)
    : QWindow(parent)
    , m_store(this)
    , m_painter(std::move(painter))
{
    setSurfaceType(QSurface::RasterSurface);
    setFlag(Qt::WindowTransparentForInput);
}

void FrameSurface::ensureStoreSize()
{
    // The store only grows: a new image of another size then costs no new
    // shared memory, and no round trip to the server to set it up.
    if (m_store.size().width() < width() || m_store.size().height() < height())
        m_store.resize(m_store.size().expandedTo(size()));
}

void FrameSurface::paintAhead(const QRect &area)
{
    paintRegion(area.translated(-m_imageOffset));
}

void FrameSurface::paintRegion(const QRegion &region)
{
    ensureStoreSize();
    const QRegion area = region & QRect(QPoint(), size());
    if (area.isEmpty())
        return;
    // This is where the store may wait for the server to have read what it
    // was sent last: ahead of the due time, where the wait is harmless.
    m_store.beginPaint(area);
    {
        QPainter painter(m_store.paintDevice());
        for (const QRect &rect : area)
            m_painter(painter, rect);
    }
    m_store.endPaint();
    m_unsent |= area;
}

void FrameSurface::present()
{
    if (m_unsent.isEmpty() || !isExposed())
        return;
    m_store.flush(m_unsent);
    m_unsent = QRegion();
}

void FrameSurface::repaintAll()
{
    paintRegion(QRect(QPoint(), size()));
    present();
}

void FrameSurface::exposeEvent(QExposeEvent *)
{
    if (!isExposed())
        return;
    // Painted whole from the frame of the moment: the store may be new, or
    // have been grown since. A frame painted ahead so shows a little early,
    // which beats a stale one.
    repaintAll();
}

void FrameSurface::resizeEvent(QResizeEvent *)
{
    // What was painted ahead and still lies inside is kept for the next
    // present(), which may come before the owner paints everything again;
    // outside the new size there is nothing to send.
    m_unsent &= QRect(QPoint(), size());
}

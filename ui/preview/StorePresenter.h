// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FramePresenter.h"

#include <QRegion>

class QWidget;

// Frames through the window's shared backing store: the view repaints the
// changed area from the player's frame in its paint event. Whatever reaches
// that store may show at the next flush, so nothing is painted ahead.
class StorePresenter : public FramePresenter
{
public:
    explicit StorePresenter(QWidget *view);

    bool paintsAhead() const override { return false; }
    void paintAhead(const QRect &area) override;
    void present() override;
    void repaintAll() override;

private:
    QWidget *m_view;
    QRegion m_unsent;
};

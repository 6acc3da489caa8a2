// SPDX-License-Identifier: GPL-3.0-or-later

#include "StorePresenter.h"

#include <QWidget>

StorePresenter::StorePresenter(QWidget *view)
    : m_view(view)
{
}

void StorePresenter::paintAhead(const QRect &area)
{
    // Collected until present(); nothing is painted here.
    m_unsent |= area;
}

void StorePresenter::present()
{
    if (!m_unsent.isEmpty())
        m_view->update(m_unsent);
    // Cleared so the next present() repaints only newly added areas.
    m_unsent = QRegion();
}

void StorePresenter::repaintAll()
{
    // The full update below covers any pending area.
    m_unsent = QRegion();
    m_view->update();
}

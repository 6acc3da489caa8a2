// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>
#include <QList>

class QLabel;

// A status bar of text panels addressed by index from 1, each a sunken bevel
// laid out from the left edge at its own width. A panel after the first whose
// text would be cut grows to show it, and the first panel gives way, down to
// the smallest width.
class StatusBar : public QFrame
{
    Q_OBJECT

public:
    // Widths and the smallest width a panel may take, in twips.
    StatusBar(
        const QList<double> &panelWidths, double minimumPanelWidth, QWidget *parent = nullptr);

    int panelCount() const;
    QLabel *panel(int index) const;
    QString panelText(int index) const;
    // Throws Failure for an index outside 1 to panelCount().
    void setPanelText(int index, const QString &text);

private:
    QLabel *checkedPanel(int index) const;
    void fitPanels();

    QList<QLabel *> m_panels;
    QList<int> m_widths; // pixels
    int m_minimumWidth = 0;
};

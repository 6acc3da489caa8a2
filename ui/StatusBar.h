#pragma once

#include <QFrame>
#include <QList>

class QLabel;

// A status bar of text panels addressed by index from 1, each a sunken bevel
// of a fixed width, laid out from the left edge.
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

    QList<QLabel *> m_panels;
};

// SPDX-License-Identifier: GPL-3.0-or-later

#include "StatusBar.h"

#include "Failure.h"
#include "Twips.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

// Room kept around the panels and between two of them, in pixels, as the
// classic common-controls bar draws it.
constexpr int Margin = 2;
constexpr int Spacing = 2;
// Subscript out of range, in the classic run-time numbering.
constexpr int BadIndex = 9;

} // namespace

StatusBar::StatusBar(const QList<double> &panelWidths, double minimumPanelWidth, QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, Margin, 0, Margin);
    layout->setSpacing(Spacing);

    m_minimumWidth = Twips::toPixels(minimumPanelWidth, parent);
    for (int i = 0; i < panelWidths.size(); ++i) {
        const QString name = QStringLiteral("Panel%1").arg(i + 1);
        auto *label = new QLabel(this);
        label->setObjectName(name);
        // No name of its own: a panel is known by its text.
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        label->setIndent(Margin);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const int width = Twips::toPixels(std::max(panelWidths.at(i), minimumPanelWidth), parent);
        label->setFixedWidth(width);
        layout->addWidget(label);
        m_panels.append(label);
        m_widths.append(width);
    }
    layout->addStretch(1);
}

int StatusBar::panelCount() const
{
    return m_panels.size();
}

QLabel *StatusBar::panel(int index) const
{
    return index >= 1 && index <= m_panels.size() ? m_panels.at(index - 1) : nullptr;
}

QLabel *StatusBar::checkedPanel(int index) const
{
    QLabel *label = panel(index);
    if (!label)
        throw Failure(BadIndex, QStringLiteral("L'indice n'appartient pas à la sélection."));
    return label;
}

QString StatusBar::panelText(int index) const
{
    return checkedPanel(index)->text();
}

void StatusBar::setPanelText(int index, const QString &text)
{
    QLabel *label = checkedPanel(index);
    label->setText(text);
    fitPanels();
    // A panel is named by its text: a screen reader hears the new one.
    QAccessibleEvent renamed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

// The size and weight of a large GIF ("Taille: 10500*10500") are wider than
// their panels in a bold font; the name in the first panel rarely fills it.
void StatusBar::fitPanels()
{
    int grown = 0;
    for (int i = 1; i < m_panels.size(); ++i) {
        QLabel *label = m_panels.at(i);
        const int needed = label->fontMetrics().horizontalAdvance(label->text())
            + 2 * (label->indent() + label->frameWidth()) + Margin;
        const int width = std::max(m_widths.at(i), needed);
        grown += width - m_widths.at(i);
        label->setFixedWidth(width);
    }
    if (!m_panels.isEmpty())
        m_panels.first()->setFixedWidth(std::max(m_minimumWidth, m_widths.first() - grown));
}

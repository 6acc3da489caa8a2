// SPDX-License-Identifier: GPL-3.0-or-later

#include "DriveList.h"

#include "Drives.h"
#include "Failure.h"

#include <QDir>

DriveList::DriveList(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    // The drive of the process's current folder, where the directory list starts.
    const QStringList drives = Drives::mounted();
    QString current = Drives::driveOf(QDir::currentPath(), drives);
    if (current.isEmpty() && !drives.isEmpty())
        current = drives.first();
    fill(drives, current);
    // activated comes after the current index changed, and only from the user.
    connect(this, &QComboBox::activated, this, &DriveList::userPicked);
}

void DriveList::userPicked()
{
    if (currentText() == m_chosen)
        return;
    m_chosen = currentText();
    emit driveChanged();
}

QString DriveList::drive() const
{
    return currentText();
}

void DriveList::setDrive(const QString &drive)
{
    const QStringList drives = Drives::mounted();
    if (!Drives::isAvailable(drive, drives))
        throw Failure::deviceUnavailable(drive);
    fill(drives, Drives::normalise(drive));
}

QString DriveList::driveOf(const QString &path) const
{
    return Drives::driveOf(path, Drives::mounted());
}

void DriveList::refreshDrives()
{
    fill(Drives::mounted(), drive());
}

void DriveList::showPopup()
{
    refreshDrives();
    QComboBox::showPopup();
}

void DriveList::fill(const QStringList &drives, const QString &current)
{
    QStringList items = drives;
    // A drive taken away while chosen stays chosen: the widget's drive only
    // changes when someone chooses another.
    if (!current.isEmpty() && !items.contains(current))
        items << current;
    bool same = count() == items.size();
    for (int i = 0; i < count() && same; ++i)
        same = itemText(i) == items.at(i);
    if (!same) {
        const QIcon hardDisk = style()->standardIcon(QStyle::SP_DriveHDIcon);
        clear();
        for (const QString &item : items)
            addItem(hardDisk, item);
    }
    setCurrentIndex(int(items.indexOf(current)));
    m_chosen = currentText();
}

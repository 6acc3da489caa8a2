// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QComboBox>

// The drive list: the drives a user would pick, as Drives::mounted gives
// them. A drive's text is its mount point's path on Unix ("/", "/media/usb"),
// its letter on Windows ("C:\").
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget *parent = nullptr);

    QString drive() const;
    // Selects the drive whose text is `drive`; throws Failure (device
    // unavailable) for a drive that is not mounted or cannot be read, and then
    // changes nothing. Never emits driveChanged.
    void setDrive(const QString &drive);
    // The mounted drive that holds `path`, or an empty text.
    QString driveOf(const QString &path) const;

    // Re-reads the mounted volumes, keeping the current drive when it is still there.
    void refreshDrives();

signals:
    // The user picked another drive (not emitted for setDrive, nor for the
    // drive already chosen).
    void driveChanged();

public:
    // The list is read again as it opens, so that media mounted since show up.
    void showPopup() override;

private:
    void fill(const QStringList &drives, const QString &current);
    void userPicked();

    QString m_chosen;
};

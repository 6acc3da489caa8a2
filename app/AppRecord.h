// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// What the program knows about itself; constant for the run.
struct AppRecord
{
    QString title;
    QString programFolder;
    QString comments;
    QString legalCopyright;
    qint16 major = 0;
    qint16 minor = 0;
    qint16 revision = 0;
};

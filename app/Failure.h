// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// A failed platform or window operation. The number follows the classic
// run-time error numbering so that callers can tell kinds apart; the
// description is French and written for the user, who sees it in a box.
class Failure
{
public:
    enum Number {
        None = 0,
        BadFileName = 52,
        FileNotFound = 53,
        FileAlreadyExists = 58,
        DeviceUnavailable = 68,
        PermissionDenied = 70,
        PathFileAccessError = 75,
        PathNotFound = 76,
        LaunchFailed = 5,
        InvalidPropertyValue = 380,
        SettingsWriteFailed = 31036,
        TrashUnavailable = 31037,
    };

    Failure() = default;
    Failure(int number, QString description)
        : m_number(number)
        , m_description(std::move(description))
    {
    }

    // The failures the window's controls and the fakes standing in for them
    // share, worded once.
    static Failure fileNotFound(const QString &path)
    {
        return Failure(FileNotFound, QStringLiteral("Fichier introuvable : ") + path);
    }
    static Failure pathNotFound(const QString &path)
    {
        return Failure(PathNotFound, QStringLiteral("Dossier introuvable : ") + path);
    }
    static Failure deviceUnavailable(const QString &drive)
    {
        return Failure(DeviceUnavailable, QStringLiteral("Lecteur non disponible : ") + drive);
    }
    static Failure invalidPropertyValue()
    {
        return Failure(InvalidPropertyValue, QStringLiteral("Valeur de propriété non valide"));
    }

    int number() const { return m_number; }
    QString description() const { return m_description; }
    bool isFailure() const { return m_number != None; }

private:
    int m_number = None;
    QString m_description;
};

// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayList>
#include <QString>

// What the program is asked on its command line:
//   vimbrel [--help] [--version] [DOSSIER | FICHIER.gif]
// Help and version are answered in the terminal and a refused option is
// reported there, all before a display is needed; otherwise the window
// starts, on the first path given if there is one. Where windows need a
// display server and none is named, the start is refused in the terminal
// too, before Qt would look for one and abort.
class CommandLine
{
public:
    // Where a window could open, as the environment tells.
    struct Display
    {
        // The system's windows go through a display server (X11, Wayland).
        bool serverNeeded = false;
        // One is named (DISPLAY, WAYLAND_DISPLAY...), or Qt is told which
        // platform to use.
        bool named = false;

        static Display current();
    };

    enum class Action {
        Start, // open the window
        Print, // write text() on the standard output and end with 0
        Refuse, // write text() on the error output and end with 1
    };

    // `arguments` are argv as the system handed it, the program's name first:
    // paths are the file system's bytes, and Qt's own options (-platform,
    // -style...), which QApplication takes out later, pass.
    static CommandLine parse(
        const QByteArrayList &arguments, const QString &version, const Display &display);
    // As if no display server were needed.
    static CommandLine parse(const QByteArrayList &arguments, const QString &version)
    {
        return parse(arguments, version, Display());
    }

    Action action() const { return m_action; }
    // The path to open, as typed; empty for the stored location.
    QString startPath() const { return m_startPath; }
    QString text() const { return m_text; }
    int exitCode() const { return m_action == Action::Refuse ? 1 : 0; }

private:
    Action m_action = Action::Start;
    QString m_startPath;
    QString m_text;
};

// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Failure.h"
#include "WindowModel.h"

#include <QStringList>

#include <functional>

// Stands in for the controller: notes each event it is given, in order, and can
// look at the window while the event runs.
class RecordingEvents : public WindowEvents
{
public:
    // Each event's name and arguments, in the order received. Delete with no modifier, for
    // example, is "file1KeyDown(46,0)". A test compares this list against the sequence it expects.
    QStringList calls;
    // Runs inside every event, after it is noted.
    std::function<void(const QString &)> onEvent;

    void form1Load() override { note(QStringLiteral("form1Load")); }
    void form1Unload() override { note(QStringLiteral("form1Unload")); }
    // The key code and shift state go into the text unchanged, so a test can build the expected
    // string from KeyCodes results.
    void form1KeyDown(int keyCode, int shift) override
    {
        note(QStringLiteral("form1KeyDown(%1,%2)").arg(keyCode).arg(shift));
    }
    void drive1Change() override { note(QStringLiteral("drive1Change")); }
    void dir1Change() override { note(QStringLiteral("dir1Change")); }
    void file1Click() override { note(QStringLiteral("file1Click")); }
    void file1DoubleClick() override { note(QStringLiteral("file1DoubleClick")); }
    void file1MouseDown(int button) override
    {
        note(QStringLiteral("file1MouseDown(%1)").arg(button));
    }
    void file1KeyDown(int keyCode, int shift) override
    {
        note(QStringLiteral("file1KeyDown(%1,%2)").arg(keyCode).arg(shift));
    }
    void frame2DoubleClick() override { note(QStringLiteral("frame2DoubleClick")); }
    void mnuRenClick() override { note(QStringLiteral("mnuRenClick")); }
    void mnuDelClick() override { note(QStringLiteral("mnuDelClick")); }
    void mnuQuiClick() override { note(QStringLiteral("mnuQuiClick")); }
    void shownFolderChanged() override { note(QStringLiteral("shownFolderChanged")); }
    void shownGifChanged() override { note(QStringLiteral("shownGifChanged")); }
    // Only the failure's description is kept, so two failures with the same text are recorded
    // alike.
    void dir1OpenFailed(const Failure &failure) override
    {
        note(QStringLiteral("dir1OpenFailed(%1)").arg(failure.description()));
    }
    void file1DragStart() override { note(QStringLiteral("file1DragStart")); }
    void gif89a1DragStart() override { note(QStringLiteral("gif89a1DragStart")); }

private:
    // Every override funnels through here, so a test sees each call noted the same way.
    void note(const QString &call)
    {
        calls.append(call);
        // The call is appended first, so onEvent already finds it at the end of calls. An unset
        // onEvent is skipped.
        if (onEvent)
            onEvent(call);
    }
};

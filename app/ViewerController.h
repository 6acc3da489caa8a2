// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "PlatformFacts.h"
#include "TrashedFile.h"
#include "WindowModel.h"

class Failure;
#include <optional>

class PlatformServices;

// The behaviour behind the main window. The controls are the state; the one
// thing kept between events is the last GIF this run sent to the trash, for
// Ctrl+Z. Every event entry runs one operation to completion.
//
// A failure met inside an operation travels up to the outermost running
// event: there the start sequence remembers it and goes on, and any other
// event shows its description in a critical box and leaves the controls as
// they were.
//
// Names: an event entry keeps the window's name for it (file1Click). An
// operation, the whole of what one event or one step of the start and end
// sequences does, is PascalCase (ShowPreview, UndoDelete, SaveLocation), and
// so is FullPath, the selection's path under the name every operation knows
// it by; a helper that operations share is camelCase (clearPreview).
class ViewerController : public WindowEvents
{
public:
    ViewerController(WindowModel &model, PlatformServices &services,
        const PlatformFacts &facts = PlatformFacts::current());

    // A folder or a file to open at start in place of the stored location
    // (empty: the stored one). Given before the window loads.
    void setStartPath(const QString &path) { m_startPath = path; }

    void form1Load() override;
    void form1Unload() override;
    void form1KeyDown(int keyCode, int shift) override;
    void drive1Change() override;
    void dir1Change() override;
    void file1Click() override;
    void file1DoubleClick() override;
    void file1MouseDown(int button) override;
    void file1KeyDown(int keyCode, int shift) override;
    void frame2DoubleClick() override;
    void mnuRenClick() override;
    void mnuDelClick() override;
    void mnuQuiClick() override;
    void shownFolderChanged() override;
    void shownGifChanged() override;
    void dir1OpenFailed(const Failure &failure) override;
    void file1DragStart() override;
    void gif89a1DragStart() override;

    // The selected file's path: the folder, a separator and the name, joined
    // as they stand (at a root folder the separator is doubled; with no
    // selection the path ends in the separator).
    QString FullPath() const;

    // The folder that holds `folder`, by its text alone; empty for a root.
    QString parentFolder(const QString &folder) const;

private:
    void ShowPreview();
    void ShowPreviewAgain();
    void DeleteSelected();
    void RenameSelected();
    void ShowKeyHelp();
    void ShowFileMenu(int button);
    void OpenFolderInExplorer();
    void OpenFileInExplorer();
    void UndoDelete();
    void CopySelected();
    void ShowFileMenuAtSelection();
    void DragSelected();
    void DragPreview();
    // The preview as a player, beyond the original window.
    void PlayerKey(int keyCode, int shift);
    void ChangeSpeed(double factor);
    void SaveShownFrame();
    void ShowFrameKeysHelp();

    template <typename Operation> void runEvent(Operation operation);
    // Runs a command on the selected file, and passes on what it returns.
    template <typename Command> auto rereadIfGone(Command command);
    template <typename Step> void resumeNext(Failure &lastFailure, Step step);

    void RestoreLocation(Failure &lastFailure);
    QString OpenStartPath();
    void SelectStartFile(const QString &name);
    void BuildCaption();
    void SaveLocation();
    void SayFarewell();
    // After a failed move the drive list names the drive of the folder on
    // show, so that what is shown, and stored at the end, is one place.
    void showDriveOfShownFolder();

    // Brings both lists in line with the disk, keeping the selected file by
    // name; a vanished folder gives way to its nearest existing parent.
    void RereadShownFolder();

    void showFailure(const Failure &failure);
    bool hasSelection() const;
    // A name in the shown folder joined the way FullPath joins the selection.
    QString pathInShownFolder(const QString &name) const;
    void moveToExistingParent();
    void selectAfterReread(int index);
    bool confirmRemoveForGood(const QString &path, const QString &name, const QString &reason);
    void showInPreview(const QString &path, const QString &name);
    void clearPreview();

    WindowModel &m_model;
    PlatformServices &m_services;
    const PlatformFacts m_facts;
    QString m_startPath;
    // How many events are running inside each other; an event raised from
    // inside a setter is nested and lets its failure travel to its caller.
    int m_eventDepth = 0;
    // Set while the drive list is put back: its change event must not move
    // the lists, which are where they should be.
    bool m_puttingDriveBack = false;

    struct TrashedGif
    {
        TrashedFile file;
        QString folder; // Dir1's path when it was deleted
        QString name;
    };
    std::optional<TrashedGif> m_lastTrashed;
};

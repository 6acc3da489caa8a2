// SPDX-License-Identifier: GPL-3.0-or-later

#include "ViewerController.h"

#include "Failure.h"
#include "PlatformServices.h"
#include "TextFormat.h"
#include "VisibleName.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

const QString SettingsApplication = QStringLiteral("QUORVEL");
const QString DriveKey = QStringLiteral("DRIVE1");
const QString DirKey = QStringLiteral("DIR1");
const QString WeightPattern = QStringLiteral("#,ko ###");
const QString CrLf = QStringLiteral("\r\n");

// Integer conversion of a size, ties to the even integer.
qint64 roundHalfEven(double value)
{
    return static_cast<qint64>(std::nearbyint(value));
}

class EventDepthGuard
{
public:
    explicit EventDepthGuard(int &depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~EventDepthGuard() { --m_depth; }
    EventDepthGuard(const EventDepthGuard &) = delete;
    EventDepthGuard &operator=(const EventDepthGuard &) = delete;

private:
    int &m_depth;
};

} // namespace

ViewerController::ViewerController(
    WindowModel &model, PlatformServices &services, const PlatformFacts &facts)
    : m_model(model)
    , m_services(services)
    , m_facts(facts)
{
}

template <typename Operation> void ViewerController::runEvent(Operation operation)
{
    const bool outermost = m_eventDepth == 0;
    EventDepthGuard guard(m_eventDepth);
    if (!outermost) {
        operation();
        return;
    }
    try {
        operation();
    } catch (const Failure &failure) {
        showFailure(failure);
    }
}

void ViewerController::showFailure(const Failure &failure)
{
    m_services.messageBox(
        failure.description(), PlatformServices::Critical, m_services.appRecord().title);
}

// A failing step is skipped, and remembered as the last failure when it is.
template <typename Step> void ViewerController::resumeNext(Failure &lastFailure, Step step)
{
    try {
        step();
    } catch (const Failure &failure) {
        lastFailure = failure;
    }
}

// --- Start-up and shut-down -------------------------------------------------

void ViewerController::form1Load()
{
    EventDepthGuard guard(m_eventDepth);
    Failure lastFailure;

    // A path from the command line that cannot be opened is reported like
    // any failed step, and the stored location stands in for it.
    QString startFile;
    bool opened = false;
    if (!m_startPath.isEmpty())
        resumeNext(lastFailure, [&] {
            startFile = OpenStartPath();
            opened = true;
        });
    if (!opened)
        RestoreLocation(lastFailure);
    if (lastFailure.isFailure())
        showDriveOfShownFolder();
    resumeNext(lastFailure, [&] { SelectStartFile(startFile); });
    resumeNext(lastFailure, [this] { BuildCaption(); });
    resumeNext(lastFailure, [this] { m_model.setMenuVisible(false); });

    if (lastFailure.isFailure())
        m_services.messageBox(
            lastFailure.description(), PlatformServices::Critical, QStringLiteral("form load"));
}

void ViewerController::RestoreLocation(Failure &lastFailure)
{
    const QString section = m_services.appRecord().title;
    resumeNext(lastFailure, [&] {
        m_model.setDrive(
            m_services.readSetting(SettingsApplication, section, DriveKey, m_facts.defaultDrive));
    });
    resumeNext(lastFailure, [&] {
        m_model.setDirPath(m_services.readSetting(
            SettingsApplication, section, DirKey, m_services.appRecord().programFolder));
    });
}

// Returns the name of the file to select, empty for a folder.
QString ViewerController::OpenStartPath()
{
    const PathPlace place = m_services.locate(m_startPath);
    m_model.setDrive(m_model.driveOf(place.folder));
    m_model.setDirPath(place.folder);
    return place.fileName;
}

// The named file when the list holds it (a file that is no GIF is not
// listed), else the first one. The name is as typed: where the disk ignores
// case it may differ from the listed one in case alone.
void ViewerController::SelectStartFile(const QString &name)
{
    const int count = m_model.listCount();
    if (count == 0)
        return;
    const auto find = [&](Qt::CaseSensitivity sensitivity) {
        for (int i = 0; i < count; ++i) {
            if (m_model.fileNameAt(i).compare(name, sensitivity) == 0)
                return i;
        }
        return -1;
    };
    int index = name.isEmpty() ? -1 : find(Qt::CaseSensitive);
    if (index < 0 && !name.isEmpty())
        index = find(Qt::CaseInsensitive);
    m_model.setListIndex(index < 0 ? 0 : index);
}

void ViewerController::BuildCaption()
{
    const AppRecord record = m_services.appRecord();
    m_model.setCaption(record.comments + QStringLiteral(" v:") + QString::number(record.major)
        + QLatin1Char('.') + QString::number(record.minor) + QLatin1Char('.')
        + QString::number(record.revision));
}

void ViewerController::form1Unload()
{
    EventDepthGuard guard(m_eventDepth);
    try {
        SaveLocation();
    } catch (const Failure &failure) {
        // The location is lost for the next run; say so before leaving.
        m_services.messageBox(
            failure.description(), PlatformServices::Critical, m_services.appRecord().title);
    }
    SayFarewell();
}

void ViewerController::SaveLocation()
{
    const QString section = m_services.appRecord().title;
    m_services.writeSetting(SettingsApplication, section, DriveKey, m_model.drive());
    m_services.writeSetting(SettingsApplication, section, DirKey, m_model.dirPath());
}

void ViewerController::SayFarewell()
{
    const AppRecord record = m_services.appRecord();
    m_services.messageBox(record.legalCopyright + QStringLiteral(" vous remercie d'utiliser ")
            + CrLf + record.comments,
        PlatformServices::Information, QStringLiteral("***{:-) Kénavo"));
}

// --- Folder browsing --------------------------------------------------------

void ViewerController::drive1Change()
{
    if (m_puttingDriveBack)
        return;
    runEvent([this] {
        try {
            m_model.setDirPath(m_model.drive());
        } catch (const Failure &) {
            showDriveOfShownFolder();
            throw;
        }
    });
}

void ViewerController::showDriveOfShownFolder()
{
    const QString drive = m_model.driveOf(m_model.dirPath());
    if (drive.isEmpty() || drive == m_model.drive())
        return;
    m_puttingDriveBack = true;
    try {
        m_model.setDrive(drive);
    } catch (const Failure &) {
        // Gone too: the list keeps what it shows, the failure said already.
    }
    m_puttingDriveBack = false;
}

void ViewerController::dir1Change()
{
    runEvent([this] { m_model.setFilePath(m_model.dirPath()); });
}

void ViewerController::dir1OpenFailed(const Failure &failure)
{
    runEvent([&] { throw failure; });
}

void ViewerController::shownFolderChanged()
{
    runEvent([this] { RereadShownFolder(); });
}

// Nothing here is the user's doing, so nothing here ends in a box: a folder
// that cannot be read any more is left for its parent.
void ViewerController::RereadShownFolder()
{
    int lost = -1;
    try {
        m_model.refreshDirs();
        lost = m_model.rereadFiles();
    } catch (const Failure &) {
        moveToExistingParent();
        return;
    }
    if (lost >= 0)
        selectAfterReread(lost > 0 ? lost - 1 : 0);
}

void ViewerController::moveToExistingParent()
{
    const QString gone = m_model.dirPath();
    QString folder = gone;
    for (;;) {
        folder = parentFolder(folder);
        if (folder.isEmpty())
            return;
        try {
            m_model.setDirPath(folder);
            break;
        } catch (const Failure &) {
        }
    }
    // The file previewed went with its folder.
    QString goneFolder = gone;
    if (!goneFolder.endsWith(m_facts.separator))
        goneFolder += m_facts.separator;
    if (m_model.gifPath().startsWith(goneFolder))
        clearPreview();
}

QString ViewerController::parentFolder(const QString &folder) const
{
    const QString sep = m_facts.separator;
    QString path = folder;
    while (path.size() > 1 && path.endsWith(sep) && !path.endsWith(QStringLiteral(":") + sep))
        path.chop(sep.size());
    const qsizetype last = path.lastIndexOf(sep);
    if (last < 0 || last == path.size() - sep.size())
        return QString(); // a root, or no folder at all
    if (last == 0)
        return sep;
    if (path.at(last - 1) == QLatin1Char(':'))
        return path.left(last + sep.size()); // "c:\"
    return path.left(last);
}

QString ViewerController::pathInShownFolder(const QString &name) const
{
    return m_model.dirPath() + m_facts.separator + name;
}

QString ViewerController::FullPath() const
{
    return pathInShownFolder(m_model.fileName());
}

// --- Preview and status line ------------------------------------------------

void ViewerController::file1Click()
{
    runEvent([this] { ShowPreview(); });
}

void ViewerController::ShowPreview()
{
    showInPreview(FullPath(), m_model.fileName());
}

void ViewerController::shownGifChanged()
{
    runEvent([this] { ShowPreviewAgain(); });
}

// The GIF on show changed on disk: it is shown anew as if just selected,
// panels included, but the selection stays where it is and raises nothing.
// A preview the lists have moved away from (to another folder) stays the
// file it shows.
void ViewerController::ShowPreviewAgain()
{
    const QString path = m_model.gifPath();
    if (path.isEmpty())
        return;
    if (m_model.listIndex() >= 0 && path == FullPath()) {
        ShowPreview();
        return;
    }
    const QString &sep = m_facts.separator;
    showInPreview(path, path.mid(path.lastIndexOf(sep) + sep.size()));
}

void ViewerController::showInPreview(const QString &path, const QString &name)
{
    m_model.setText1(path);
    m_model.setGifPath(m_model.text1());
    m_model.setPanelText(StatusPanel::Name, visibleName(TextFormat::upperCase(name)));

    // A file the view cannot show is said so in the view itself; a box here
    // would stop a user browsing with the arrow keys at every broken file.
    const double gifWidth = m_model.gifWidth();
    const double gifHeight = m_model.gifHeight();
    if (m_model.gifReadable())
        m_model.setPanelText(StatusPanel::Size,
            QStringLiteral("Taille: ") + TextFormat::numberText(gifWidth) + QLatin1Char('*')
                + TextFormat::numberText(gifHeight));
    else
        m_model.setPanelText(StatusPanel::Size, QString());

    QString weight;
    try {
        weight = QStringLiteral("Poids: ")
            + TextFormat::formatNumber(m_services.fileLength(m_model.gifPath()), WeightPattern);
    } catch (const Failure &) {
        // Gone or unreadable meanwhile: no weight to show, and no box either.
    }
    m_model.setPanelText(StatusPanel::Weight, weight);

    const float left
        = (static_cast<float>(m_model.frame2Width()) - static_cast<float>(gifWidth)) / 2.0f;
    const qint64 top = roundHalfEven(m_model.frame2Height()) / 2 - roundHalfEven(gifHeight) / 2;
    m_model.setGifLeft(left);
    m_model.setGifTop(static_cast<double>(top));

    // The arrow keys show a neighbour next: have both ready, the one below first.
    QStringList neighbours;
    const int index = m_model.listIndex();
    for (const int next : { index + 1, index - 1 }) {
        if (index >= 0 && next >= 0 && next < m_model.listCount())
            neighbours.append(pathInShownFolder(m_model.fileNameAt(next)));
    }
    m_model.prepareGifs(neighbours);
}

void ViewerController::clearPreview()
{
    m_model.setText1(QString());
    m_model.setGifPath(QString());
    m_model.prepareGifs({});
    for (const int panel : { StatusPanel::Name, StatusPanel::Size, StatusPanel::Weight })
        m_model.setPanelText(panel, QString());
}

// --- File commands ----------------------------------------------------------

// With no selection the path names the folder itself: never touch it.
bool ViewerController::hasSelection() const
{
    return m_model.listIndex() >= 0 && !m_model.fileName().isEmpty();
}

// A file gone behind the list's back: the box comes over the folder as it now
// is, so that the next command does not meet the same ghost.
template <typename Command> auto ViewerController::rereadIfGone(Command command)
{
    try {
        return command();
    } catch (const Failure &failure) {
        if (failure.number() == Failure::FileNotFound)
            RereadShownFolder();
        throw;
    }
}

void ViewerController::mnuDelClick()
{
    runEvent([this] { DeleteSelected(); });
}

void ViewerController::mnuRenClick()
{
    runEvent([this] { RenameSelected(); });
}

void ViewerController::DeleteSelected()
{
    if (!hasSelection())
        return;
    const QString path = FullPath();
    const int index = m_model.listIndex();
    const QString folder = m_model.dirPath();
    const QString name = m_model.fileName();

    if (m_services.messageBox(
            QStringLiteral("DETRUIRE CE GIF ???"), PlatformServices::OkCancelQuestion, path)
        != PlatformServices::Ok)
        return;

    const bool removed = rereadIfGone([&] {
        try {
            m_lastTrashed = TrashedGif { m_services.moveToTrash(path), folder, name };
        } catch (const Failure &failure) {
            if (failure.number() != Failure::TrashUnavailable)
                throw;
            // Taken before the question: while the box is open another user
            // may put something else under the name, even swap its folder.
            const FileIdentity shown = m_services.identifyFile(path);
            if (!confirmRemoveForGood(path, name, failure.description()))
                return false;
            m_services.deleteFile(path, shown);
            // The last delete cannot be undone; an older one is not its undo.
            m_lastTrashed.reset();
        }
        return true;
    });
    if (!removed)
        return;
    m_model.refreshFiles();
    selectAfterReread(index > 1 ? index - 1 : 0);
}

// Only a second yes erases a file the trash cannot keep; Annuler is the
// default so that a hurried Enter keeps it.
bool ViewerController::confirmRemoveForGood(
    const QString &path, const QString &name, const QString &reason)
{
    return m_services.messageBox(
               QStringLiteral("Impossible de mettre « %1 » à la corbeille : %2 Le supprimer "
                              "définitivement ?")
                   .arg(name, reason),
               PlatformServices::OkCancelQuestion | PlatformServices::SecondButtonDefault, path)
        == PlatformServices::Ok;
}

void ViewerController::RenameSelected()
{
    if (!hasSelection())
        return;
    const QString oldPath = FullPath();
    const int index = m_model.listIndex();
    const QString oldName = m_model.fileName();

    const QString answer = m_services.inputBox(
        QStringLiteral("Modifier le nom du GIF ?"), QStringLiteral("MODIFICATION"), oldName);
    if (answer.isEmpty() || answer == oldName)
        return;

    const QString reason = m_facts.nameRefusal(answer);
    if (!reason.isEmpty()) {
        m_services.messageBox(reason, PlatformServices::Critical, QStringLiteral("MODIFICATION"));
        return;
    }

    rereadIfGone([&] { m_services.renameFile(oldPath, pathInShownFolder(answer)); });
    m_model.refreshFiles();
    selectAfterReread(index);
}

// The entry at the wanted place may be gone with the file: fall back to the
// last entry, and when nothing is left clear what showed the vanished file.
void ViewerController::selectAfterReread(int index)
{
    const int count = m_model.listCount();
    if (count <= 0) {
        clearPreview();
        return;
    }
    m_model.setListIndex(index < count ? index : count - 1);
}

void ViewerController::UndoDelete()
{
    if (!m_lastTrashed)
        return;
    // A refusal keeps the record: once the name is free again, so is the undo.
    m_services.restoreFromTrash(m_lastTrashed->file);
    const TrashedGif restored = *m_lastTrashed;
    m_lastTrashed.reset();

    if (m_model.dirPath() == restored.folder)
        m_model.refreshFiles();
    else
        m_model.setDirPath(restored.folder);
    const int index = m_model.fileIndex(restored.name);
    if (index >= 0)
        m_model.setListIndex(index);
}

void ViewerController::CopySelected()
{
    if (!hasSelection())
        return;
    m_services.copyFileToClipboard(FullPath());
}

void ViewerController::file1DragStart()
{
    runEvent([this] { DragSelected(); });
}

void ViewerController::gif89a1DragStart()
{
    runEvent([this] { DragPreview(); });
}

void ViewerController::DragSelected()
{
    if (!hasSelection())
        return;
    m_model.dragFile(FullPath());
}

// The preview may still show a file after the lists moved on: it is the one
// the user sees, so it is the one dragged.
void ViewerController::DragPreview()
{
    if (!m_model.gifPath().isEmpty())
        m_model.dragFile(m_model.gifPath());
}

// --- Keys, mouse and menu ---------------------------------------------------

// Delete, F1 and F2 work whatever else is held; the added keys only with
// exactly their modifiers, so that Ctrl+Shift+Z or Alt+C stay free.
void ViewerController::form1KeyDown(int keyCode, int shift)
{
    runEvent([this, keyCode, shift] {
        if (keyCode == VirtualKey::Delete)
            DeleteSelected();
        else if (keyCode == VirtualKey::F1)
            ShowKeyHelp();
        else if (keyCode == VirtualKey::F2)
            RenameSelected();
        else if (keyCode == VirtualKey::Z && shift == ShiftBit::Ctrl)
            UndoDelete();
        else if (keyCode == VirtualKey::C && shift == ShiftBit::Ctrl)
            CopySelected();
        else if ((keyCode == VirtualKey::F10 && shift == ShiftBit::Shift)
            || (keyCode == VirtualKey::Menu && shift == 0))
            ShowFileMenuAtSelection();
        else if (keyCode == VirtualKey::Return && shift == ShiftBit::Ctrl)
            OpenFileInExplorer();
        else if (keyCode == VirtualKey::S && shift == ShiftBit::Ctrl)
            SaveShownFrame();
        else
            PlayerKey(keyCode, shift);
    });
}

// Without a mouse: Return on the file list does what its double-click does,
// as Ctrl+Return anywhere does the frame's.
void ViewerController::file1KeyDown(int keyCode, int shift)
{
    runEvent([this, keyCode, shift] {
        if (keyCode == VirtualKey::Return && shift == 0)
            OpenFolderInExplorer();
    });
}

// --- The preview as a player -------------------------------------------------

// These keys type text in the path box, so they stay its own there; anywhere
// else they are taken, lest a list also jump to a name beginning with one.
// Shift may be needed for the punctuation, and AltGr (Ctrl+Alt) on some
// layouts; Ctrl or Alt alone leave them free.
void ViewerController::PlayerKey(int keyCode, int shift)
{
    const int held = shift & (ShiftBit::Ctrl | ShiftBit::Alt);
    if ((held != 0 && held != (ShiftBit::Ctrl | ShiftBit::Alt)) || m_model.pathBoxHasFocus())
        return;
    if (keyCode == VirtualKey::Slash) {
        m_model.consumeKey();
        ShowFrameKeysHelp();
        return;
    }
    if (!m_model.gifReadable())
        return;
    if (keyCode == VirtualKey::Space)
        m_model.setGifPaused(!m_model.gifPaused() && !m_model.gifEnded());
    else if (keyCode == VirtualKey::Period)
        m_model.stepGif(1);
    else if (keyCode == VirtualKey::Comma)
        m_model.stepGif(-1);
    else if (keyCode == VirtualKey::BracketLeft)
        ChangeSpeed(0.5);
    else if (keyCode == VirtualKey::BracketRight)
        ChangeSpeed(2.0);
    else if (keyCode == VirtualKey::Backspace)
        ChangeSpeed(0.0);
    else
        return;
    m_model.consumeKey();
}

// Halves or doubles between x1/4 and x4; a factor of 0 goes back to x1.
void ViewerController::ChangeSpeed(double factor)
{
    const double speed = factor == 0.0 ? 1.0 : m_model.gifSpeed() * factor;
    m_model.setGifSpeed(std::clamp(speed, 0.25, 4.0));
}

// NAME-N.png beside the GIF, N the frame's number, in the path's own form.
// The frame is taken at the key press: the animation goes on under the box.
void ViewerController::SaveShownFrame()
{
    if (!m_model.gifReadable())
        return;
    // The save box is modal: the key must not reach the list once it closes.
    m_model.consumeKey();
    const int number = m_model.gifFrameNumber();
    const QByteArray png = m_model.gifFramePng();
    const QString gif = m_model.gifPath();
    const QFileInfo info(gif);
    const QString folder = gif.left(gif.size() - info.fileName().size());
    const QString proposed
        = folder + info.completeBaseName() + QStringLiteral("-%1.png").arg(number);
    const QString path = m_services.savePngName(QStringLiteral("Enregistrer l'image"), proposed);
    if (path.isEmpty())
        return;
    try {
        m_services.saveFile(path, png);
    } catch (const Failure &failure) {
        throw Failure(failure.number(),
            QStringLiteral("Impossible d'enregistrer ") + path + QStringLiteral(" : ")
                + failure.description());
    }
}

void ViewerController::ShowFrameKeysHelp()
{
    m_services.messageBox(QStringLiteral("<ESPACE> pause / lecture") + CrLf
            + QStringLiteral("<.> image suivante, <,> image précédente") + CrLf
            + QStringLiteral("<[> deux fois moins vite, <]> deux fois plus vite (de x1/4 à x4)")
            + CrLf + QStringLiteral("<RETOUR ARRIÈRE> vitesse normale") + CrLf
            + QStringLiteral("<CTRL+S> enregistrer l'image affichée en PNG") + CrLf
            + QStringLiteral("<?> ces touches"),
        PlatformServices::Information, QStringLiteral("AIDE ") + m_services.appRecord().title);
}

void ViewerController::ShowFileMenuAtSelection()
{
    m_model.popupMenuAtSelection();
}

void ViewerController::ShowKeyHelp()
{
    m_services.messageBox(QStringLiteral("Tapez F1 pour de l'aide") + CrLf
            + QStringLiteral("Tapez F2 pour modifierle Nom du GIF") + CrLf
            + QStringLiteral("Tapez <SUPPR.> pour le supprimer"),
        PlatformServices::Information, QStringLiteral("AIDE ") + m_services.appRecord().title);
}

void ViewerController::file1MouseDown(int button)
{
    runEvent([this, button] { ShowFileMenu(button); });
}

void ViewerController::ShowFileMenu(int button)
{
    if (button == MouseButton::Right)
        m_model.popupMenu();
}

void ViewerController::file1DoubleClick()
{
    runEvent([this] { OpenFolderInExplorer(); });
}

void ViewerController::frame2DoubleClick()
{
    runEvent([this] { OpenFileInExplorer(); });
}

void ViewerController::OpenFolderInExplorer()
{
    m_services.launchProgram(m_facts.fileManager, { m_model.dirPath() });
}

void ViewerController::OpenFileInExplorer()
{
    m_services.launchProgram(m_facts.fileManager, { FullPath() });
}

void ViewerController::mnuQuiClick()
{
    runEvent([this] { m_model.closeWindow(); });
}

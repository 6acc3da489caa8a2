// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"

#include "FixedSizeWindows.h"
#include "PlatformFacts.h"
#include "PlatformFiles.h"
#include "ProcessScheduling.h"
#include "Trash.h"
#include "Version.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include <future>
#include <optional>
#include <thread>

namespace {

// --- Message boxes ------------------------------------------------------------

// Results as the callers number them.
int resultOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return 1;
    case QMessageBox::Cancel:
        return 2;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        return 0;
    }
}

// The style is the sum of a button set (0 to 5), an icon kind (16 to 64) and
// the place of the default button (0, 256 or 512).
QList<QMessageBox::StandardButton> buttonsOf(int style)
{
    switch (style & 0x0F) {
    case 1:
        return { QMessageBox::Ok, QMessageBox::Cancel };
    case 2:
        return { QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore };
    case 3:
        return { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel };
    case 4:
        return { QMessageBox::Yes, QMessageBox::No };
    case 5:
        return { QMessageBox::Retry, QMessageBox::Cancel };
    default:
        return { QMessageBox::Ok };
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A word wider than the box can be (a long path, a long name) loses its
// middle; so does a line that would wrap into too many rows, and a text with
// too many lines. The box then stays within the screen whatever it shows.
QString fitToWidth(const QString &text, const QFontMetrics &metrics, int width)
{
    constexpr int MaxRowsPerLine = 4;
    constexpr int MaxLines = 24;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        QStringList words = line.split(QLatin1Char(' '));
        for (QString &word : words) {
            if (metrics.horizontalAdvance(word) > width)
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
        }
        line = words.join(QLatin1Char(' '));
        if (metrics.horizontalAdvance(line) > width * MaxRowsPerLine)
            line = metrics.elidedText(line, Qt::ElideMiddle, width * MaxRowsPerLine);
    }
    if (lines.size() > MaxLines)
        lines = lines.mid(0, MaxLines / 2) + QStringList { QStringLiteral("…") }
            + lines.mid(lines.size() - MaxLines / 2 + 1);
    return lines.join(QLatin1Char('\n'));
}

// The widest a box's text may run: well inside the screen that shows it.
int boxTextWidth(const QWidget *parent)
{
    const QScreen *screen
        = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().width() : 800;
    return qBound(160, available / 2, 900);
}

using PlatformFiles::nativePath;
using PlatformFiles::notFound;

// --- Settings -----------------------------------------------------------------

// The value of `key` in `section` exactly as the file holds it, blanks at
// its ends aside, when nothing in it needs unescaping.
std::optional<QString> rawIniValue(
    const QString &fileName, const QString &section, const QString &key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inSection = false;
    std::optional<QString> found;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inSection && equals > 0 && line.left(equals).trimmed() == key)
            found = line.mid(equals + 1).trimmed(); // the last one wins, as in QSettings
    }
    if (!found || found->contains(QLatin1Char('"')) || found->contains(QLatin1Char('\\'))
        || found->startsWith(QLatin1Char('@')))
        return std::nullopt;
    return found;
}

// Qt's own box asks before replacing only what a name leads to, so a link to
// nowhere would go without a word; the save replaces the name's own entry,
// so the question is asked of that entry. A name that renaming refuses is
// refused here by the same rule, and the box stays open.
class SaveBox : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        const QFileInfo chosen(files.isEmpty() ? QString() : files.constFirst());
        // Qt's own handling opens a folder and ignores an empty name.
        if (files.isEmpty() || chosen.isDir()) {
            QFileDialog::accept();
            return;
        }
        const QString refusal = PlatformFacts::current().nameRefusal(chosen.fileName());
        if (!refusal.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), refusal);
            return;
        }
        if (chosen.exists() || chosen.isSymLink()) {
            const QString question
                = QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                      .arg(chosen.fileName());
            if (QMessageBox::warning(this, windowTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
                return;
        }
        QFileDialog::accept();
    }
};

bool canWriteExisting(const QString &fileName)
{
    QFile file(fileName);
    return file.exists() && file.open(QIODevice::ReadWrite);
}

} // namespace

// --- Application --------------------------------------------------------------

void QtPlatformServices::prepareApplication(QApplication &application)
{
    application.setApplicationName(QString::fromUtf8(VIMBREL_TITLE));
    application.setApplicationVersion(QStringLiteral(VIMBREL_VERSION));
    // Ties the window to the installed desktop entry: its icon and name in
    // the task switcher, and the Wayland application id.
    QGuiApplication::setDesktopFileName(QStringLiteral(VIMBREL_APP_ID));
    application.installEventFilter(new FixedSizeWindows(&application));
    // Before any thread of ours starts: they inherit it.
    ProcessScheduling::askForShortSlices();

    // A deployed program carries its translations next to itself.
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
    };
    auto *translator = new QTranslator(&application);
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_fr"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

// --- Dialogs ------------------------------------------------------------------

int QtPlatformServices::messageBox(const QString &text, int style, const QString &title)
{
    const QList<QMessageBox::StandardButton> buttons = buttonsOf(style);
    QMessageBox::StandardButtons buttonSet;
    for (const QMessageBox::StandardButton button : buttons)
        buttonSet |= button;

    // Callers break lines with CR LF; a lone CR would show as a glyph.
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // On the heap and watched: the parent window may go while the box waits.
    QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
    box->setObjectName(QStringLiteral("messageBox"));
    const QFontMetrics metrics(box->font());
    const int width = boxTextWidth(box->parentWidget());
    box->setWindowTitle(metrics.elidedText(title, Qt::ElideMiddle, width));
    box->setTextFormat(Qt::PlainText);
    box->setText(fitToWidth(plain, metrics, width));
    box->setIcon(iconOf(style));
    box->setStandardButtons(buttonSet);
    const int defaultPlace = (style >> 8) & 0x3;
    box->setDefaultButton(buttons.at(defaultPlace < buttons.size() ? defaultPlace : 0));

    box->exec();

    const int fallback = buttonSet.testFlag(QMessageBox::Cancel) ? Cancel : Ok;
    if (!box)
        return fallback;
    const int result = resultOf(box->standardButton(box->clickedButton()));
    delete box;
    return result != 0 ? result : fallback;
}

QString QtPlatformServices::inputBox(
    const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    QPointer<QInputDialog> dialog = new QInputDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("inputBox"));
    dialog->setWindowTitle(title);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultAnswer);

    const int accepted = dialog->exec();

    QString answer;
    if (dialog && accepted == QDialog::Accepted)
        answer = dialog->textValue();
    delete dialog;
    return answer;
}

// Qt's own box, the same on every system; SaveBox asks before replacing.
QString QtPlatformServices::savePngName(const QString &title, const QString &proposed)
{
    QPointer<QFileDialog> dialog
        = new SaveBox(QApplication::activeWindow(), title, proposed, QStringLiteral("PNG (*.png)"));
    dialog->setObjectName(QStringLiteral("saveBox"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(proposed);

    const int accepted = dialog->exec();

    QString answer;
    if (dialog && accepted == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        answer = dialog->selectedFiles().constFirst();
    delete dialog;
    return answer;
}

// --- Programs -----------------------------------------------------------------

void QtPlatformServices::launchProgram(const QString &program, const QStringList &arguments)
{
    const auto failure = [&program](const QString &reason) {
        return Failure(Failure::LaunchFailed,
            QStringLiteral("Impossible de lancer « %1 » : %2.").arg(program, reason));
    };
    if (program.isEmpty())
        throw Failure(
            Failure::LaunchFailed, QStringLiteral("Impossible de lancer un programme sans nom."));

    // QProcess only says "failed to start", in English: find out first.
    const bool isPath = program.contains(QLatin1Char('/')) || program.contains(QDir::separator());
    if (isPath) {
        const QFileInfo info(program);
        if (!info.exists())
            throw failure(QStringLiteral("programme introuvable"));
        if (info.isDir() || !info.isExecutable())
            throw failure(QStringLiteral("ce fichier n'est pas un programme"));
    } else if (QStandardPaths::findExecutable(program).isEmpty()) {
        throw failure(QStringLiteral("programme introuvable"));
    }

    QProcess process;
    process.setProgram(program);
    handArguments(process, arguments);
    if (!process.startDetached())
        throw failure(QStringLiteral("le système a refusé de le démarrer"));
}

// --- Files --------------------------------------------------------------------

TrashedFile QtPlatformServices::moveToTrash(const QString &path)
{
    return Trash::moveToTrash(path);
}

void QtPlatformServices::restoreFromTrash(const TrashedFile &file)
{
    Trash::restore(file);
}

qint64 QtPlatformServices::fileLength(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw notFound(path);
    if (!info.isFile())
        throw Failure(Failure::PathFileAccessError,
            QStringLiteral("« %1 » n'est pas un fichier.").arg(nativePath(path)));
    if (!info.isReadable())
        throw Failure(
            Failure::PermissionDenied, QStringLiteral("Accès refusé : %1").arg(nativePath(path)));
    return info.size();
}

namespace {

// A GIF too big to hold twice in memory goes as a file alone.
constexpr qint64 MaxClipboardBytes = qint64(64) << 20;

const QString GifType = QStringLiteral("image/gif");

// Offers the GIF's bytes while another thread reads them, so that the window
// never waits for the file at the copy; a paste asking for them before they
// are read waits for them.
class CopiedGif : public QMimeData
{
public:
    explicit CopiedGif(std::shared_future<QByteArray> bytes)
        : m_bytes(std::move(bytes))
    {
    }

    bool hasFormat(const QString &type) const override
    {
        return type == GifType || QMimeData::hasFormat(type);
    }
    QStringList formats() const override { return QMimeData::formats() << GifType; }

protected:
    QVariant retrieveData(const QString &type, QMetaType metaType) const override
    {
        if (type == GifType)
            return m_bytes.get();
        return QMimeData::retrieveData(type, metaType);
    }

private:
    std::shared_future<QByteArray> m_bytes;
};

} // namespace

void QtPlatformServices::copyFileToClipboard(const QString &path)
{
    PlatformFiles::CopySource source = PlatformFiles::openForCopy(path);
    QMimeData *mime = nullptr;
    if (source.size > 0 && source.size <= MaxClipboardBytes) {
        std::promise<QByteArray> read;
        mime = new CopiedGif(read.get_future().share());
        // Left to finish on its own: the clipboard may drop the data first.
        std::thread([read = std::move(read), bytes = std::move(source.read)]() mutable {
            read.set_value(bytes());
        }).detach();
    } else {
        mime = new QMimeData;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    mime->setUrls({ url });
    // What GNOME's and other file managers read to paste a copied file.
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    QGuiApplication::clipboard()->setMimeData(mime);
}

PathPlace QtPlatformServices::locate(const QString &path)
{
    const QFileInfo info(QDir::current(), path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    if (!info.exists() && PlatformFiles::isTooLong(absolute))
        throw Failure(Failure::BadFileName,
            QStringLiteral("Nom ou chemin trop long : %1").arg(nativePath(absolute)));
    if (!info.exists())
        throw Failure(Failure::FileNotFound,
            QStringLiteral("Fichier ou dossier introuvable : %1").arg(nativePath(absolute)));
    // A folder is read through its listing, which needs both rights.
    const bool readable
        = info.isDir() ? info.isReadable() && info.isExecutable() : info.isReadable();
    if (!readable)
        throw Failure(Failure::PermissionDenied,
            QStringLiteral("Accès refusé : %1").arg(nativePath(absolute)));
    if (info.isDir())
        return { nativePath(absolute), QString() };
    return { nativePath(QFileInfo(absolute).absolutePath()), info.fileName() };
}

// --- Settings -----------------------------------------------------------------

QString QtPlatformServices::readSetting(const QString &application, const QString &section,
    const QString &key, const QString &defaultValue)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, section);
    settings.beginGroup(section);
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        // An unquoted comma in a hand-edited file splits the text and loses
        // the blanks around it: take the line as written where it is plain.
        return rawIniValue(settings.fileName(), section, key)
            .value_or(value.toStringList().join(QLatin1Char(',')));
    default:
        // Absent, or bytes and typed values no text setting ever holds.
        return defaultValue;
    }
}

void QtPlatformServices::writeSetting(
    const QString &application, const QString &section, const QString &key, const QString &value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, section);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();

    // A damaged file read before the write leaves FormatError standing even
    // when the write went through, and hides a later AccessError.
    const QSettings::Status status = settings.status();
    const bool failed = status == QSettings::AccessError
        || (status == QSettings::FormatError && !canWriteExisting(settings.fileName()));
    if (failed)
        throw Failure(Failure::SettingsWriteFailed,
            QStringLiteral("Impossible d'enregistrer les réglages : le fichier « %1 » "
                           "ne peut pas être écrit.")
                .arg(nativePath(settings.fileName())));
}

// --- Application record ------------------------------------------------------

AppRecord QtPlatformServices::appRecord()
{
    AppRecord record;
    record.title = QString::fromUtf8(VIMBREL_TITLE);
    record.programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    record.comments = QString::fromUtf8(VIMBREL_COMMENTS);
    record.legalCopyright = QString::fromUtf8(VIMBREL_LEGAL_COPYRIGHT);
    record.major = VIMBREL_VERSION_MAJOR;
    record.minor = VIMBREL_VERSION_MINOR;
    record.revision = VIMBREL_VERSION_PATCH;
    return record;
}

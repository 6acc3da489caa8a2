// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"
#include "Sandbox.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

// The modal boxes, shown offscreen and answered the way a user would.
class PlatformDialogsTest : public QObject
{
    Q_OBJECT

public:
    // How a watch answers a box. Q_ENUM registers both enums with the meta-type system, so they
    // can serve as QTest column types.
    enum Action { ClickOk, ClickCancel, ClickYes, ClickNo, PressEscape, CloseWindow };
    Q_ENUM(Action)
    enum Entry { Nothing, File, LinkToFile, LinkToNowhere };
    Q_ENUM(Entry)

private slots:
    void initTestCase();

    void messageBoxStyle_data();
    void messageBoxStyle();
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void messageBoxTextStaysPlain();
    void buttonsSpeakFrench();
    void longTextsAreElidedInTheMiddle_data();
    void longTextsAreElidedInTheMiddle();

    void inputBoxOffersTheDefault();
    void inputBoxAnswers_data();
    void inputBoxAnswers();

    void saveBoxAsksBeforeReplacingAnyEntry_data();
    void saveBoxAsksBeforeReplacingAnyEntry();

private:
    // Runs 'act' on the box once its exec() is running. Whatever 'act' sees
    // is to be checked after the box has returned. The watch ends with the
    // returned timer, so a box that never showed cannot be answered later
    // in another test.
    template <typename Box>
    [[nodiscard]] static std::unique_ptr<QTimer> whenShown(std::function<void(Box *)> act);

    // The object under test. Its box methods block in exec() until a watch answers, so every test
    // arms a watch before calling them.
    QtPlatformServices m_services;
};

// The box is created and shown inside the blocking call, so no pointer to it exists beforehand. A
// timer polls every 5 ms and keeps firing inside the box's own event loop, which is how act gets
// to run while exec() is waiting.
template <typename Box>
std::unique_ptr<QTimer> PlatformDialogsTest::whenShown(std::function<void(Box *)> act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer *watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, watch, [watch, act] {
        // qobject_cast yields null for a modal of another type. This is how a QMessageBox raised
        // over a QFileDialog reaches only the QMessageBox watch, even while both watches poll.
        auto *box = qobject_cast<Box *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopping before act runs means each watch answers once only, even if act spins a nested
        // event loop or a second box of the same type appears.
        watch->stop();
        act(box);
    });
    watch->start();
    return timer;
}

// Fails the whole case unless the sandbox is active, then checks through the application name that
// prepareApplication ran.
void PlatformDialogsTest::initTestCase()
{
    QVERIFY(Sandbox::isActive());
    QtPlatformServices::prepareApplication(*qApp);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vimbrel"));
}

// Each row gives a style number and the icon, standard buttons and default button the box must
// show. Rows written as bare numbers use styles that have no named constant here.
void PlatformDialogsTest::messageBoxStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");

    const int ok = QMessageBox::Ok;
    const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    QTest::newRow("16 critical") << int(PlatformServices::Critical) << int(QMessageBox::Critical)
                                 << ok << ok;
    QTest::newRow("33 question") << int(PlatformServices::OkCancelQuestion)
                                 << int(QMessageBox::Question) << okCancel << ok;
    QTest::newRow("64 information")
        << int(PlatformServices::Information) << int(QMessageBox::Information) << ok << ok;
    QTest::newRow("48 warning") << 48 << int(QMessageBox::Warning) << ok << ok;
    QTest::newRow("0 no icon") << 0 << int(QMessageBox::NoIcon) << ok << ok;
    QTest::newRow("36 question yes no")
        << 36 << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
        << int(QMessageBox::Yes);
    // Adding SecondButtonDefault to OkCancelQuestion must keep the Question icon and the OK/Cancel
    // buttons and only move the default from OK to Cancel.
    QTest::newRow("289 second button default")
        << PlatformServices::OkCancelQuestion + PlatformServices::SecondButtonDefault
        << int(QMessageBox::Question) << okCancel << int(QMessageBox::Cancel);
}

// The style decodes into an icon kind and a button set; the title is the
// window's, which is how end-to-end tests find the box.
void PlatformDialogsTest::messageBoxStyle()
{
    QFETCH(int, style);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);

    int seenIcon = -1;
    int seenButtons = -1;
    int seenDefault = -1;
    QString seenTitle;
    QString seenName;
    // The lambda captures by reference. That is sound because it runs inside messageBox's exec(),
    // before messageBox returns, so the locals are still alive and already filled when the
    // comparisons run.
    const auto watch = whenShown<QMessageBox>([&](QMessageBox *box) {
        seenIcon = box->icon();
        seenButtons = int(box->standardButtons());
        seenDefault = box->standardButton(box->defaultButton());
        seenTitle = box->windowTitle();
        seenName = box->objectName();
        // Any click ends exec(), and this test does not check the result, so the first button is
        // enough.
        box->buttons().constFirst()->click();
    });
    m_services.messageBox(QStringLiteral("Texte"), style, QString::fromUtf8("***{:-) Kénavo"));

    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenButtons, buttons);
    QCOMPARE(seenDefault, defaultButton);
    QCOMPARE(seenTitle, QString::fromUtf8("***{:-) Kénavo"));
    QCOMPARE(seenName, QStringLiteral("messageBox"));
}

// The rows expect 1 for OK, 2 for Cancel, 6 for Yes and 7 for No. Escape and closing the window
// give Cancel's 2 when a Cancel button exists, and OK's 1 when OK stands alone.
void PlatformDialogsTest::messageBoxAnswers_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("result");

    QTest::newRow("OK in OK/Cancel") << int(PlatformServices::OkCancelQuestion) << ClickOk << 1;
    QTest::newRow("Cancel in OK/Cancel")
        << int(PlatformServices::OkCancelQuestion) << ClickCancel << 2;
    QTest::newRow("Escape in OK/Cancel")
        << int(PlatformServices::OkCancelQuestion) << PressEscape << 2;
    QTest::newRow("closing OK/Cancel")
        << int(PlatformServices::OkCancelQuestion) << CloseWindow << 2;
    QTest::newRow("OK alone") << int(PlatformServices::Critical) << ClickOk << 1;
    QTest::newRow("Escape with OK alone") << int(PlatformServices::Critical) << PressEscape << 1;
    QTest::newRow("closing OK alone") << int(PlatformServices::Information) << CloseWindow << 1;
    QTest::newRow("Yes in Yes/No") << 36 << ClickYes << 6;
    QTest::newRow("No in Yes/No") << 36 << ClickNo << 7;
}

void PlatformDialogsTest::messageBoxAnswers()
{
    QFETCH(int, style);
    QFETCH(Action, action);
    QFETCH(int, result);

    const auto watch = whenShown<QMessageBox>([action](QMessageBox *box) {
        // box->button returns null when the style has no such button.
        const auto click = [box](QMessageBox::StandardButton which) {
            if (QAbstractButton *button = box->button(which))
                button->click();
            else
                box->close(); // missing button: fail on the result, not hang
        };
        switch (action) {
        case ClickOk:
            click(QMessageBox::Ok);
            break;
        case ClickCancel:
            click(QMessageBox::Cancel);
            break;
        case ClickYes:
            click(QMessageBox::Yes);
            break;
        case ClickNo:
            click(QMessageBox::No);
            break;
        // Escape goes through the keyboard, so the box chooses the button it treats as its escape
        // button, rather than the test clicking one.
        case PressEscape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case CloseWindow:
            box->close();
            break;
        }
    });
    QCOMPARE(m_services.messageBox(
                 QStringLiteral("DETRUIRE CE GIF ???"), style, QStringLiteral("/tmp/a.gif")),
        result);
}

// CR LF breaks lines; a path with < or & shows as it is.
void PlatformDialogsTest::messageBoxTextStaysPlain()
{
    // Each CR LF pair must reach the label as a single line feed, and the tags and ampersand must
    // show literally.
    const QString text = QStringLiteral("Tapez F1 pour de l'aide\r\nTapez <SUPPR.> pour le "
                                        "supprimer\r\n/tmp/<b>a & b</b>.gif");
    // Starts as RichText, so a watch that never ran cannot pass the PlainText check by accident.
    Qt::TextFormat format = Qt::RichText;
    QString shownText;
    const auto watch = whenShown<QMessageBox>([&](QMessageBox *box) {
        format = box->textFormat();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            shownText = label->text();
        box->button(QMessageBox::Ok)->click();
    });
    m_services.messageBox(text, PlatformServices::Information, QStringLiteral("AIDE Vimbrel"));

    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shownText,
        QStringLiteral("Tapez F1 pour de l'aide\nTapez <SUPPR.> pour le "
                       "supprimer\n/tmp/<b>a & b</b>.gif"));
}

// Qt's own French: the standard buttons read as the rest of the program.
void PlatformDialogsTest::buttonsSpeakFrench()
{
    // Two boxes in turn, each with its own watch. Both watches live until the test ends, but each
    // stops once it has answered its own box.
    QString boxCancel;
    const auto boxWatch = whenShown<QMessageBox>([&](QMessageBox *box) {
        boxCancel = box->button(QMessageBox::Cancel)->text();
        box->button(QMessageBox::Cancel)->click();
    });
    m_services.messageBox(QStringLiteral("DETRUIRE CE GIF ???"), PlatformServices::OkCancelQuestion,
        QStringLiteral("/tmp/a.gif"));

    QString inputCancel;
    const auto inputWatch = whenShown<QInputDialog>([&](QInputDialog *dialog) {
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            inputCancel = buttons->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    m_services.inputBox(QStringLiteral("Modifier le nom du GIF ?"), QStringLiteral("MODIFICATION"),
        QStringLiteral("a.gif"));

    // An ampersand marks a mnemonic in a button's text, so it is removed before comparing.
    QCOMPARE(boxCancel.remove(QLatin1Char('&')), QStringLiteral("Annuler"));
    QCOMPARE(inputCancel.remove(QLatin1Char('&')), QStringLiteral("Annuler"));
}

void PlatformDialogsTest::longTextsAreElidedInTheMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    // A folder name of 10 240 characters, far wider than any screen.
    const QString longFolder = QStringLiteral("/data/") + QString(10 * 1024, QLatin1Char('d'));
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".gif");
    QTest::newRow("10 KB folder in the text")
        << QString::fromUtf8("Chemin introuvable : %1/fin").arg(longFolder)
        << QStringLiteral("form load");
    // The title here is "/tmp/" plus the 304-character name, 309 characters in all, so it also
    // goes through the title branch for long titles below.
    QTest::newRow("300-character name in text and title")
        << QString::fromUtf8("Impossible de mettre « %1 » à la corbeille : raison. Le supprimer "
                             "définitivement ?")
               .arg(longName)
        << QStringLiteral("/tmp/") + longName;
    // 2048 'w' characters, replaced four at a time, become 512 words "mot " (2048 characters);
    // with "fin" added the text is 2051 characters.
    QTest::newRow("10 KB of words")
        << QString(2 * 1024, QLatin1Char('w')).replace(QLatin1String("wwww"), QLatin1String("mot "))
            + QStringLiteral("fin")
        << QStringLiteral("AIDE Vimbrel");
}

// Whatever a box has to say, it stays within the screen: the middle of what
// is too long gives way, its beginning and its end stay readable.
void PlatformDialogsTest::longTextsAreElidedInTheMiddle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);

    QSize boxSize;
    QString shownText;
    QString shownTitle;
    const auto watch = whenShown<QMessageBox>([&](QMessageBox *box) {
        boxSize = box->frameGeometry().size();
        shownTitle = box->windowTitle();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            shownText = label->text();
        box->button(QMessageBox::Ok)->click();
    });
    m_services.messageBox(text, PlatformServices::Critical, title);

    // availableGeometry leaves out space the desktop reserves, and the whole frame, title bar
    // included, must fit inside it.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY2(boxSize.width() <= screen.width() && boxSize.height() <= screen.height(),
        qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                       .arg(boxSize.width())
                       .arg(boxSize.height())
                       .arg(screen.width())
                       .arg(screen.height())));
    QVERIFY(shownText.size() < text.size());
    QVERIFY(shownText.contains(QStringLiteral("…")));
    // Both ends must survive the elision: in the folder row the text must still start with "Chemin
    // i" and end with "fin".
    QCOMPARE(shownText.left(8), text.left(8));
    QCOMPARE(shownText.right(3), text.right(3));
    // Only the 309-character title passes 100 characters; the other titles must show exactly as
    // given.
    if (title.size() > 100) {
        QVERIFY(shownTitle.contains(QStringLiteral("…")));
        QVERIFY(shownTitle.startsWith(QStringLiteral("/tmp/nnn")));
        QVERIFY(shownTitle.endsWith(QStringLiteral("n.gif")));
    } else {
        QCOMPARE(shownTitle, title);
    }
}

// The current name stands in the field, selected, so typing replaces it.
void PlatformDialogsTest::inputBoxOffersTheDefault()
{
    QString seenTitle;
    QString seenPrompt;
    QString seenText;
    QString seenSelection;
    QString seenName;
    // The watch reads what the dialog shows, then rejects it so that inputBox returns; the
    // returned value is not checked here.
    const auto watch = whenShown<QInputDialog>([&](QInputDialog *dialog) {
        seenTitle = dialog->windowTitle();
        seenPrompt = dialog->labelText();
        seenName = dialog->objectName();
        if (auto *edit = dialog->findChild<QLineEdit *>()) {
            seenText = edit->text();
            seenSelection = edit->selectedText();
        }
        dialog->reject();
    });
    m_services.inputBox(QStringLiteral("Modifier le nom du GIF ?"), QStringLiteral("MODIFICATION"),
        QString::fromUtf8("été.gif"));

    QCOMPARE(seenTitle, QStringLiteral("MODIFICATION"));
    QCOMPARE(seenPrompt, QStringLiteral("Modifier le nom du GIF ?"));
    QCOMPARE(seenName, QStringLiteral("inputBox"));
    QCOMPARE(seenText, QString::fromUtf8("été.gif"));
    QCOMPARE(seenSelection, QString::fromUtf8("été.gif"));
}

void PlatformDialogsTest::inputBoxAnswers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("result");

    // Typed keys go to a line edit whose whole text is selected, so "nouveau.gif" replaces
    // "anim.gif" instead of being added to it. Any way out other than OK gives an empty string,
    // even after typing.
    QTest::newRow("OK keeps the default") << "" << ClickOk << "anim.gif";
    QTest::newRow("typing replaces the default") << "nouveau.gif" << ClickOk << "nouveau.gif";
    QTest::newRow("Cancel after typing") << "nouveau.gif" << ClickCancel << "";
    QTest::newRow("Escape") << "" << PressEscape << "";
    QTest::newRow("closing the window") << "" << CloseWindow << "";
}

void PlatformDialogsTest::inputBoxAnswers()
{
    QFETCH(QString, typed);
    QFETCH(Action, action);
    QFETCH(QString, result);

    const auto watch = whenShown<QInputDialog>([typed, action](QInputDialog *dialog) {
        // With nothing typed the edit keeps the default, so OK returns "anim.gif".
        if (auto *edit = dialog->findChild<QLineEdit *>(); edit && !typed.isEmpty())
            QTest::keyClicks(edit, typed);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        switch (action) {
        case ClickOk:
            buttons->button(QDialogButtonBox::Ok)->click();
            break;
        case ClickCancel:
            buttons->button(QDialogButtonBox::Cancel)->click();
            break;
        case PressEscape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        // CloseWindow, and any action without its own case, closes the window.
        default:
            dialog->close();
            break;
        }
    });
    QCOMPARE(m_services.inputBox(QStringLiteral("Modifier le nom du GIF ?"),
                 QStringLiteral("MODIFICATION"), QStringLiteral("anim.gif")),
        result);
}

void PlatformDialogsTest::saveBoxAsksBeforeReplacingAnyEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Entry>("entry"); // what stands at the name
    QTest::addColumn<bool>("replace"); // the answer to a question
    QTest::addColumn<QString>("told"); // the box shown over the save box
    QTest::addColumn<bool>("chosen"); // the name comes back; else the box stays open

    // %1 is filled with the typed name alone, without its folder.
    const QString question
        = QString::fromUtf8("Le fichier %1 existe déjà\nVoulez-vous l'écraser ?");
    const QString control = QStringLiteral("Le nom ne peut pas contenir de caractère de contrôle.");
    QTest::newRow("a new name") << "neuf.png" << Nothing << false << QString() << true;
    QTest::newRow("a file, replaced")
        << "pris.png" << File << true << question.arg(QStringLiteral("pris.png")) << true;
    QTest::newRow("a file, kept") << "pris.png" << File << false
                                  << question.arg(QStringLiteral("pris.png")) << false;
    QTest::newRow("a link to a file, kept")
        << "lien.png" << LinkToFile << false << question.arg(QStringLiteral("lien.png")) << false;
    QTest::newRow("a link to nowhere, kept")
        << "a-1.png" << LinkToNowhere << false << question.arg(QStringLiteral("a-1.png")) << false;
    QTest::newRow("a link to nowhere, replaced")
        << "a-1.png" << LinkToNowhere << true << question.arg(QStringLiteral("a-1.png")) << true;
    // Names with control characters, a line break among them, must bring up the refusal and leave
    // the save box open.
    QTest::newRow("control characters")
        << QStringLiteral("bad\x01name\x1b.png") << Nothing << false << control << false;
    QTest::newRow("a line break") << QStringLiteral("a\nb.png") << Nothing << false << control
                                  << false;
}

// The question names the entry that the save would replace, a link too, even
// one leading nowhere; a name renaming refuses is refused with its reason.
void PlatformDialogsTest::saveBoxAsksBeforeReplacingAnyEntry()
{
    QFETCH(QString, typed);
    QFETCH(Entry, entry);
    QFETCH(bool, replace);
    QFETCH(QString, told);
    QFETCH(bool, chosen);
#ifdef Q_OS_WIN
    if (entry == LinkToFile || entry == LinkToNowhere)
        QSKIP("a link a user can make on Windows is a shortcut, another file");
#endif

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(typed);
    const QString other = folder.filePath(QStringLiteral("autre.png"));
    // A File row creates the typed name itself; a LinkToFile row creates "autre.png" as the target
    // of the link.
    if (entry == File || entry == LinkToFile) {
        QFile file(entry == File ? path : other);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Both link rows put a symbolic link at the typed name: to "autre.png", or to "nulle", which
    // is never created, so that link leads nowhere but still takes up the name.
    if (entry != Nothing && entry != File)
        QVERIFY(QFile::link(
            entry == LinkToFile ? other : folder.filePath(QStringLiteral("nulle")), path));

    QString seenTold;
    bool stayedOpen = false;
    // Answers Yes to replace and No to keep. A box with neither button, such as the
    // control-character refusal, is closed with OK.
    const auto answer = whenShown<QMessageBox>([&](QMessageBox *box) {
        seenTold = box->text();
        QAbstractButton *button = box->button(replace ? QMessageBox::Yes : QMessageBox::No);
        (button ? button : box->button(QMessageBox::Ok))->click();
    });
    // Armed after the answer watch; each watch only acts on its own type of box, so the question
    // raised during accept is answered by the other one.
    const auto save = whenShown<QFileDialog>([&](QFileDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        // invokeMethod with the default connection calls the accept slot right away on this
        // thread. Any question box runs and is answered inside that call, so the visibility read
        // just after shows whether the dialog took the name.
        QMetaObject::invokeMethod(dialog, "accept");
        stayedOpen = dialog->isVisible();
        // A dialog left open is rejected, so that savePngName returns and the test does not hang.
        if (stayedOpen)
            dialog->reject();
    });
    // The start path lies in the temporary folder, and a chosen name is expected back as that
    // folder's path for the typed name.
    const QString result = m_services.savePngName(
        QStringLiteral("Enregistrer l'image"), folder.filePath(QStringLiteral("anim-1.png")));

    // Rows that raise no box expect seenTold to stay empty.
    QCOMPARE(seenTold, told);
    QCOMPARE(result, chosen ? path : QString());
    QCOMPARE(stayedOpen, !chosen);
}

VIMBREL_SANDBOXED_TEST_MAIN(PlatformDialogsTest)
#include "PlatformDialogsTest.moc"

// SPDX-License-Identifier: GPL-3.0-or-later

#include "DisplayOpening.h"

#include "Terminal.h"

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <vector>

namespace {

// One Qt message copied whole. The context's category, file and function are copied into texts
// because the destructor rebuilds a context from them after the call that lent them has returned.
struct HeldMessage
{
    QtMsgType type;
    QString category;
    QString file;
    QString function;
    int line;
    QString text;
};

// A message handler is a plain function: what it needs lives here, for the
// one opening at a time the program makes.
QMutex heldLock;
// The handler installed before the constructor ran, possibly none; the destructor puts it back.
QtMessageHandler handlerBefore = nullptr;
// Messages in the order they came, guarded by heldLock because Qt may log from any thread.
std::vector<HeldMessage> held;

void holdBack(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Qt aborts once this returns: say it in French and end here instead.
        Terminal::write(Terminal::Stream::Errors, DisplayOpening::refusal());
        // std::_Exit ends the process without running destructors or exit handlers, so Qt never
        // reaches its abort and English text, and the held messages are dropped with it.
        std::_Exit(1);
    }
    const QMutexLocker locker(&heldLock);
    held.push_back({ type, QString::fromUtf8(context.category), QString::fromUtf8(context.file),
        QString::fromUtf8(context.function), context.line, text });
}

} // namespace

DisplayOpening::DisplayOpening()
{
    handlerBefore = qInstallMessageHandler(holdBack);
}

DisplayOpening::~DisplayOpening()
{
    // Restored before the held messages are replayed, so that they reach the earlier handler
    // instead of coming back into `held`.
    qInstallMessageHandler(handlerBefore);
    std::vector<HeldMessage> messages;
    {
        const QMutexLocker locker(&heldLock);
        // Taken out under the lock and printed without it; anything logged from here on already
        // goes to the restored handler.
        messages.swap(held);
    }
    for (const HeldMessage &message : messages) {
        const QByteArray category = message.category.toUtf8();
        const QByteArray file = message.file.toUtf8();
        const QByteArray function = message.function.toUtf8();
        // A missing pointer came in as an empty text; it goes back out as a null pointer.
        const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), message.line,
            function.isEmpty() ? nullptr : function.constData(),
            category.isEmpty() ? nullptr : category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

QString DisplayOpening::refusal()
{
    QStringList named;
    // With only DISPLAY=:1 set, the line reads "l'affichage ne répond pas (DISPLAY=:1)"; with none
    // set, the parentheses are left out.
    for (const char *name : { "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM" }) {
        if (!qEnvironmentVariableIsEmpty(name))
            named << QStringLiteral("%1=%2").arg(
                QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    const QString which = named.isEmpty()
        ? QString()
        : QStringLiteral(" (%1)").arg(named.join(QStringLiteral(", ")));
    return QStringLiteral(
        "vimbrel : l'affichage ne répond pas%1 : la fenêtre ne peut pas s'ouvrir.\n")
        .arg(which);
}

// SPDX-License-Identifier: GPL-3.0-or-later

#include "AccessibleControls.h"

#include "Form1.h"
#include "GifView.h"
#include "StatusBar.h"

#include <QAccessibleWidget>
#include <QFileInfo>

namespace AccessibleControls {

namespace {

    class PreviewInterface : public QAccessibleWidget
    {
    public:
        explicit PreviewInterface(GifView *view)
            : QAccessibleWidget(view, QAccessible::Animation)
        {
        }

        QString text(QAccessible::Text kind) const override
        {
            const auto *view = static_cast<const GifView *>(widget());
            const QString path = view->path();
            switch (kind) {
            case QAccessible::Name:
                return path.isEmpty() ? QStringLiteral("Aperçu") : QFileInfo(path).fileName();
            case QAccessible::Description:
                if (path.isEmpty())
                    return QString();
                if (!view->isReadable())
                    return QStringLiteral("GIF illisible");
                return QStringLiteral("%1 × %2 pixels").arg(view->width()).arg(view->height());
            default:
                return QAccessibleWidget::text(kind);
            }
        }
    };

} // namespace

QAccessibleInterface *create(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    if (auto *form = qobject_cast<Form1 *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    if (auto *bar = qobject_cast<StatusBar *>(object))
        return new QAccessibleWidget(bar, QAccessible::StatusBar);
    if (auto *view = qobject_cast<GifView *>(object))
        return new PreviewInterface(view);
    return nullptr;
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&create);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace AccessibleControls

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessible_link.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

namespace ticora {

namespace {

// The dynamic property that marks a label as pressable; makeAccessibleAsLink sets it, and the
// factory below reads it to choose the label's accessible interface.
constexpr const char *linkProperty = "ticoraPressableLabel";

class PressableLabelAccessible final : public QAccessibleWidget {
public:
    explicit PressableLabelAccessible(QWidget *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {}

    QString text(QAccessible::Text kind) const override
    {
        // Only the name falls back to the label's text, and only while no accessible name has been
        // given to the widget, so a name set through Controls::describe still wins.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action != pressAction())
            return;
        // The press is aimed at the label's centre, with no modifiers, and goes through sendEvent,
        // so event filters on the label see it just as they see a real left click.
        const QPointF centre = QRectF(widget()->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, widget()->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface *pressableLabelAccessible(const QString &, QObject *object)
{
    // Widgets that are not marked labels get null, which leaves them to Qt's other factories and
    // its default interfaces.
    if (auto *label = qobject_cast<QLabel *>(object);
        label && label->property(linkProperty).toBool())
        return new PressableLabelAccessible(label);
    return nullptr;
}

} // namespace

void makeAccessibleAsLink(QLabel &label)
{
    // A static's initialiser runs once, so the factory is installed the first time any label is
    // made a link, and never again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&pressableLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Set before the query below, so that an interface built there already comes from the factory
    // with the link role.
    label.setProperty(linkProperty, true);
    // Described before it was bound, the label may have been read as plain text already.
    if (QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&label);
        read && read->role() != QAccessible::Link)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(read));
}

} // namespace ticora

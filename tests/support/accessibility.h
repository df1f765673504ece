#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QString>
#include <QWidget>

// Finds controls the way a screen reader or UI automation does: through the accessibility
// tree, by role and accessible name (a button's visible label, an icon button's tooltip, a
// text field's hint). Only visible (not invisible-flagged) nodes are searched.
inline QAccessibleInterface *findAccessible(QAccessibleInterface *node, QAccessible::Role role,
                                            const QString &name) {
    if (!node || node->state().invisible)
        return nullptr;
    if (node->role() == role && node->text(QAccessible::Name) == name)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *found = findAccessible(node->child(i), role, name))
            return found;
    }
    return nullptr;
}

inline QAccessibleInterface *findAccessible(QWidget *root, QAccessible::Role role,
                                            const QString &name) {
    return findAccessible(QAccessible::queryAccessibleInterface(root), role, name);
}

// Presses the visible push button named `name` under `root`; false when there is none or it
// cannot be pressed.
inline bool pressAccessible(QWidget *root, const QString &name) {
    QAccessibleInterface *button = findAccessible(root, QAccessible::PushButton, name);
    if (!button || !button->actionInterface() || button->state().disabled)
        return false;
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The widget behind the visible text field whose accessible name is `hint`, or null.
inline QWidget *accessibleTextField(QWidget *root, const QString &hint) {
    QAccessibleInterface *field = findAccessible(root, QAccessible::EditableText, hint);
    return field ? qobject_cast<QWidget *>(field->object()) : nullptr;
}

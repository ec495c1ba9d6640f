// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

class QPushButton;
class QWidget;

namespace ticora {

// What a window is built from. Timers and file dialogs show nothing.
enum class ControlKind { FileDialog, Button, EditBox, Label, Timer, GroupBox };

struct EditBoxSettings {
    bool multiLine = false;
    bool verticalScrollBar = false;
    bool centred = false;
    bool integerOnly = false;
};

// The window's controls by name: the widgets they are built from, what they show, and the
// handlers of their events. A file dialog is its filter and the file last chosen in it; the
// timers are the schedule's.
class Controls : public QObject {
    Q_OBJECT
public:
    // Controls with no parent named go on the window.
    explicit Controls(QWidget &window);

    // Each new control is stacked below those created before it, and a parent is added before
    // its children.
    void addLabel(const QString &name, const QString &parent, QRect geometry, const QString &text,
                  std::optional<QColor> textColour);
    void addGroupBox(const QString &name, const QString &parent, QRect geometry,
                     const QString &caption, std::optional<QColor> captionColour);
    QPushButton *addButton(const QString &name, const QString &parent, QRect geometry,
                           const QString &caption, bool isDefault);
    void addEditBox(const QString &name, const QString &parent, QRect geometry,
                    EditBoxSettings settings);
    void addFileDialog(const QString &name, const QString &filter);

    void describe(const QString &name, const QString &accessibleName, const QString &description);
    void setBuddy(const QString &label, const QString &control);
    void setFocusOrder(const std::vector<QString> &names);
    // The first control of the focus order takes the focus, its text selected so that typing
    // replaces it.
    void focusFirst();

    void onClicked(const QString &button, std::function<void()> handler);
    void onContentChanged(const QString &box, std::function<void()> handler);
    void onLeftButtonPressed(const QString &label,
                             std::function<void(int x, int y, int keyState)> handler);

    // A label's text or a group box's title.
    QString caption(const QString &name) const;
    void setCaption(const QString &name, const QString &text);
    // An edit box's text.
    QString content(const QString &name) const;
    void setContent(const QString &name, const QString &text);
    bool isDisabled(const QString &button) const;
    void setDisabled(const QString &button, bool disabled);
    QString filter(const QString &fileDialog) const;
    QString fileName(const QString &fileDialog) const;
    void setFileName(const QString &fileDialog, const QString &fileName);

    QWidget *widget(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Control {
        ControlKind kind;
        QPointer<QWidget> widget;
        // The widget's property that holds what the control shows: its caption or content.
        QMetaProperty text;
        QString filter;
        QString fileName;
        std::function<void()> onClicked;
        std::function<void()> onContentChanged;
        std::function<void(int, int, int)> onLeftButtonPressed;
    };

    Control &add(const QString &name, ControlKind kind, QWidget *widget,
                 const char *textProperty = nullptr);
    Control &control(const QString &name, std::initializer_list<ControlKind> kinds);
    const Control &control(const QString &name, std::initializer_list<ControlKind> kinds) const;
    QWidget *parentWidget(const QString &parent) const;

    QWidget &m_window;
    std::map<QString, Control, std::less<>> m_controls;
    std::vector<QString> m_focusOrder;
};

} // namespace ticora

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls.h"

#include "platform/window/accessible_link.h"
#include "platform/window/integer_validator.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace ticora {

namespace {

// With no colour, the palette the widget inherits stays untouched; otherwise only its WindowText
// role changes.
void setTextColour(QWidget *widget, std::optional<QColor> colour)
{
    if (!colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, *colour);
    widget->setPalette(palette);
}

// Packs the modifiers as bits, Ctrl 1, Shift 2, Alt 4: Ctrl+Alt gives 1 | 4 = 5. Other modifiers
// are dropped.
int keyStateOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers.testFlag(Qt::ControlModifier) ? 1 : 0)
           | (modifiers.testFlag(Qt::ShiftModifier) ? 2 : 0)
           | (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

} // namespace

Controls::Controls(QWidget &window)
    : m_window(window)
{}

Controls::Control &Controls::add(const QString &name, ControlKind kind, QWidget *widget,
                                 const char *textProperty)
{
    Q_ASSERT_X(!m_controls.contains(name), "Controls::add", "control names are unique");
    // Stays invalid for controls without a text property, buttons and file dialogs; caption and
    // content never reach those, as control() checks the kind first.
    QMetaProperty text;
    if (widget) {
        // The object name is the control's name, which eventFilter uses to find the control again
        // from the widget it watches.
        widget->setObjectName(name);
        // The definition lists controls from the top of the stack down.
        widget->lower();
        // An unknown property name gives index -1 and so an invalid property, which the assertion
        // below reports.
        if (textProperty)
            text = widget->metaObject()->property(
                widget->metaObject()->indexOfProperty(textProperty));
        Q_ASSERT_X(!textProperty || text.isValid(), "Controls::add", textProperty);
    }
    // Handlers and file fields start empty; the returned reference lets addFileDialog fill in the
    // filter, and std::map keeps it valid as more controls are added.
    return m_controls.insert_or_assign(name, Control{kind, widget, text, {}, {}, {}, {}, {}})
        .first->second;
}

QWidget *Controls::parentWidget(const QString &parent) const
{
    if (parent.isEmpty())
        return &m_window;
    QWidget *widget = this->widget(parent);
    Q_ASSERT_X(widget, "Controls::parentWidget", "a parent is defined before its children");
    // In builds without assertions an unknown parent falls back to the window, since a null parent
    // would make the widget a top-level window of its own.
    return widget ? widget : &m_window;
}

void Controls::addLabel(const QString &name, const QString &parent, QRect geometry,
                        const QString &text, std::optional<QColor> textColour)
{
    auto *label = new QLabel(text, parentWidget(parent));
    label->setGeometry(geometry);
    // Plain text keeps a caption containing angle brackets from being taken for rich text.
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, textColour);
    add(name, ControlKind::Label, label, "text");
}

void Controls::addGroupBox(const QString &name, const QString &parent, QRect geometry,
                           const QString &caption, std::optional<QColor> captionColour)
{
    auto *box = new QGroupBox(caption, parentWidget(parent));
    box->setGeometry(geometry);
    setTextColour(box, captionColour);
    add(name, ControlKind::GroupBox, box, "title");
}

QPushButton *Controls::addButton(const QString &name, const QString &parent, QRect geometry,
                                 const QString &caption, bool isDefault)
{
    auto *button = new QPushButton(caption, parentWidget(parent));
    button->setGeometry(geometry);
    button->setDefault(isDefault);
    add(name, ControlKind::Button, button);
    // The handler is looked up by name at each click, so onClicked may set or replace it after the
    // button exists; with none set a click does nothing.
    connect(button, &QPushButton::clicked, this, [this, name] {
        if (auto &handler = control(name, {ControlKind::Button}).onClicked)
            handler();
    });
    return button;
}

void Controls::addEditBox(const QString &name, const QString &parent, QRect geometry,
                          EditBoxSettings settings)
{
    // Shared by both kinds of edit box; like a button's, the handler is looked up at each change.
    const auto changed = [this, name] {
        if (auto &handler = control(name, {ControlKind::EditBox}).onContentChanged)
            handler();
    };
    if (settings.multiLine) {
        auto *text = new QPlainTextEdit(parentWidget(parent));
        text->setVerticalScrollBarPolicy(settings.verticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAsNeeded);
        // Tab moves the focus instead of inserting a tab, so a multi-line box keeps its place in
        // the focus order.
        text->setTabChangesFocus(true);
        text->setGeometry(geometry);
        add(name, ControlKind::EditBox, text, "plainText");
        connect(text, &QPlainTextEdit::textChanged, this, changed);
        return;
    }
    auto *line = new QLineEdit(parentWidget(parent));
    if (settings.centred)
        line->setAlignment(Qt::AlignCenter);
    if (settings.integerOnly)
        line->setValidator(new IntegerValidator(line));
    // QLineEdit's default limit of 32767 characters would cut long pasted text.
    line->setMaxLength(std::numeric_limits<int>::max());
    line->setGeometry(geometry);
    add(name, ControlKind::EditBox, line, "text");
    connect(line, &QLineEdit::textChanged, this, changed);
}

void Controls::addFileDialog(const QString &name, const QString &filter)
{
    // A file dialog has no widget; only its filter and the last file name chosen are kept.
    add(name, ControlKind::FileDialog, nullptr).filter = filter;
}

void Controls::describe(const QString &name, const QString &accessibleName,
                        const QString &description)
{
    QWidget *target = widget(name);
    Q_ASSERT_X(target, "Controls::describe", "only shown controls are described");
    if (!target)
        return;
    // An empty name keeps the one already there, such as a link label's own text; the description
    // is always set, an empty one clearing it.
    if (!accessibleName.isEmpty())
        target->setAccessibleName(accessibleName);
    target->setAccessibleDescription(description);
}

void Controls::setBuddy(const QString &label, const QString &control)
{
    static_cast<QLabel *>(this->control(label, {ControlKind::Label}).widget.data())
        ->setBuddy(widget(control));
}

void Controls::setFocusOrder(const std::vector<QString> &names)
{
    // Kept so that focusFirst knows which control comes first.
    m_focusOrder = names;
    // Chains neighbouring pairs: for A, B, C it orders A before B, then B before C. Fewer than two
    // names set no order.
    for (size_t i = 1; i < names.size(); ++i)
        QWidget::setTabOrder(widget(names[i - 1]), widget(names[i]));
}

void Controls::focusFirst()
{
    if (m_focusOrder.empty())
        return;
    QWidget *first = widget(m_focusOrder.front());
    first->setFocus(Qt::OtherFocusReason);
    // Only a single-line box selects its text; a multi-line box just takes the focus.
    if (auto *line = qobject_cast<QLineEdit *>(first))
        line->selectAll();
}

void Controls::onClicked(const QString &button, std::function<void()> handler)
{
    control(button, {ControlKind::Button}).onClicked = std::move(handler);
}

void Controls::onContentChanged(const QString &box, std::function<void()> handler)
{
    control(box, {ControlKind::EditBox}).onContentChanged = std::move(handler);
}

void Controls::onLeftButtonPressed(const QString &label, std::function<void(int, int, int)> handler)
{
    Control &target = control(label, {ControlKind::Label});
    target.onLeftButtonPressed = std::move(handler);
    // Assistive technology can then press the label; the press it sends comes back through the
    // event filter installed next.
    makeAccessibleAsLink(*static_cast<QLabel *>(target.widget.data()));
    target.widget->installEventFilter(this);
}

bool Controls::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            // Only labels with a press handler carry this filter, and their object name is the
            // control name given in add.
            const Control &label = control(watched->objectName(), {ControlKind::Label});
            if (label.onLeftButtonPressed) {
                // Coordinates are relative to the label, rounded to whole pixels.
                const QPoint at = press->position().toPoint();
                label.onLeftButtonPressed(at.x(), at.y(), keyStateOf(press->modifiers()));
                // Returning true consumes the press, so it does not reach the label or its parent;
                // other buttons and events pass on.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QString Controls::caption(const QString &name) const
{
    const Control &captioned = control(name, {ControlKind::Label, ControlKind::GroupBox});
    // Reads through the property recorded in add, text for a label or title for a group box.
    return captioned.text.read(captioned.widget).toString();
}

void Controls::setCaption(const QString &name, const QString &text)
{
    const Control &captioned = control(name, {ControlKind::Label, ControlKind::GroupBox});
    captioned.text.write(captioned.widget, text);
}

QString Controls::content(const QString &name) const
{
    const Control &box = control(name, {ControlKind::EditBox});
    // The property is plainText for a multi-line box and text for a single-line one.
    return box.text.read(box.widget).toString();
}

void Controls::setContent(const QString &name, const QString &text)
{
    const Control &box = control(name, {ControlKind::EditBox});
    box.text.write(box.widget, text);
}

bool Controls::isDisabled(const QString &button) const
{
    // Qt's isEnabled is also false while a parent is disabled, so such a button reads as disabled
    // too.
    return !control(button, {ControlKind::Button}).widget->isEnabled();
}

void Controls::setDisabled(const QString &button, bool disabled)
{
    control(button, {ControlKind::Button}).widget->setEnabled(!disabled);
}

QString Controls::filter(const QString &fileDialog) const
{
    return control(fileDialog, {ControlKind::FileDialog}).filter;
}

QString Controls::fileName(const QString &fileDialog) const
{
    return control(fileDialog, {ControlKind::FileDialog}).fileName;
}

void Controls::setFileName(const QString &fileDialog, const QString &fileName)
{
    control(fileDialog, {ControlKind::FileDialog}).fileName = fileName;
}

QWidget *Controls::widget(const QString &name) const
{
    const auto found = m_controls.find(name);
    // The QPointer turns null once the widget is destroyed, and file dialogs never have one.
    return found == m_controls.end() ? nullptr : found->second.widget.data();
}

Controls::Control &Controls::control(const QString &name, std::initializer_list<ControlKind> kinds)
{
    // The const_cast only undoes the std::as_const, as this object itself is not const.
    return const_cast<Control &>(std::as_const(*this).control(name, kinds));
}

const Controls::Control &Controls::control(const QString &name,
                                           std::initializer_list<ControlKind> kinds) const
{
    const auto found = m_controls.find(name);
    // An unknown name or a kind outside the list ends the program through qFatal, so callers use
    // the reference without checking.
    if (found == m_controls.end()
        || std::find(kinds.begin(), kinds.end(), found->second.kind) == kinds.end())
        qFatal("No control named %s of the kind asked for", qUtf8Printable(name));
    return found->second;
}

} // namespace ticora

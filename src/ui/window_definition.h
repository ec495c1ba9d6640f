// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/platform.h"

#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>

namespace ticora {

// The window is data: its attributes, its controls and which handler answers which event.
// The builder turns this into the window once, at start-up; nothing is created later.

struct WindowDefinition {
    QStringView caption;
    QSize clientSize;
    QStringView iconResource;
    int fontPixelSize; // the controls share the window's font
};

struct ControlDefinition {
    QStringView name;
    ControlKind kind;
    QStringView parent; // empty: the main window
    QPoint position;    // relative to the parent's top-left corner
    QSize size;
    QStringView text;
    std::optional<QRgb> textColour = std::nullopt;
    EditBoxSettings edit = {};
    bool isDefaultButton = false;
    int intervalMs = 0;
    QStringView filter = {};
    MissedSeconds missedSeconds = MissedSeconds::Skipped; // timers
};

enum class Event {
    Created,
    SizeChanged,
    TrayEvent,
    Tick,
    Clicked,
    ContentChanged,
    LeftButtonPressed
};

using Handler = std::variant<void (*)(Platform &), void (*)(Platform &, TrayOperation),
                             void (*)(Platform &, int, int, int)>;

struct Binding {
    QStringView control; // empty: the main window
    Event event;
    Handler handler;
};

// What assistive technology reads out for a control, beyond its visible caption, and the label
// whose caption names it on the screen.
struct AccessibleText {
    QStringView control;
    QStringView name; // empty: the control's own caption
    QStringView description = {};
    QStringView namedByLabel = {};
};

extern const WindowDefinition mainWindowDefinition;
extern const std::array<ControlDefinition, 22> controlDefinitions;
extern const std::array<Binding, 10> eventBindings;
extern const std::array<AccessibleText, 7> accessibleTexts;
// The order Tab moves the keyboard focus in; the first holds it at start-up.
extern const std::array<QStringView, 8> focusOrder;

} // namespace ticora

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/launch.h"
#include "platform/services.h"
#include "platform/time/timer_schedule.h"
#include "platform/window/controls.h"
#include "platform/window/window_state.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace ticora {

class MainWindow;
class SecondPulse;

// The looks setThemedLook() offers: one, the toolkit's own themed style.
enum class LookStyle { Themed };

// The only door to the toolkit. The window builder creates the controls through it; handlers
// then reach them only by name, and reach the clock, dialogs, player, browser and tray only
// through it. Everything a handler reads from a control is a copy it owns.
class Platform : public QObject {
    Q_OBJECT
public:
    explicit Platform(Services services);
    ~Platform() override;

    // Building, in the order the window definition lists the controls. Each new control is
    // stacked below those created before it.
    void setUpWindow(const QString &caption, QSize clientSize, const QIcon &icon,
                     int fontPixelSize);
    void addLabel(const QString &name, const QString &parent, QRect geometry, const QString &text,
                  std::optional<QColor> textColour);
    void addGroupBox(const QString &name, const QString &parent, QRect geometry,
                     const QString &caption, std::optional<QColor> captionColour);
    void addButton(const QString &name, const QString &parent, QRect geometry,
                   const QString &caption, bool isDefault);
    void addEditBox(const QString &name, const QString &parent, QRect geometry,
                    EditBoxSettings settings);
    void addTimer(const QString &name, int intervalMs,
                  MissedSeconds missed = MissedSeconds::Skipped);
    void addFileDialog(const QString &name, const QString &filter);

    // For assistive technology: a control's name (empty: its caption) and description, and the
    // label that names a control on the screen.
    void describe(const QString &name, const QString &accessibleName, const QString &description);
    void setBuddy(const QString &label, const QString &control);
    // Tab moves the focus along these controls; the first has it when the window is shown,
    // its text selected so that typing replaces it.
    void setFocusOrder(const std::vector<QString> &names);

    // Event bindings.
    void onCreated(std::function<void()> handler);
    void onSizeChanged(std::function<void()> handler);
    void onTrayEvent(std::function<void(TrayOperation)> handler);
    void onTick(const QString &timer, std::function<void()> handler);
    void onClicked(const QString &button, std::function<void()> handler);
    // An edit box's text changed, typed or set.
    void onContentChanged(const QString &box, std::function<void()> handler);
    void onLeftButtonPressed(const QString &label,
                             std::function<void(int x, int y, int keyState)> handler);

    // Shows the window and then delivers the created event.
    void showWindow();
    // Brings the window back from the tray or the taskbar, in front of the others, as the
    // program is started again, and ends that launch's feedback.
    void bringWindowToFront(const ticora::Launch &launch);

    // Control properties.
    QString caption(const QString &name) const;
    void setCaption(const QString &name, const QString &text);
    QString content(const QString &name) const;
    void setContent(const QString &name, const QString &text);
    bool isDisabled(const QString &name) const;
    void setDisabled(const QString &name, bool disabled);
    int interval(const QString &timer) const;
    void setInterval(const QString &timer, int intervalMs);
    QString fileName(const QString &fileDialog) const;

    // The main window: visible, and its state. Showing a hidden window brings it back in the
    // normal state. Should the notification area go away while the window is hidden, the
    // window comes back by itself on the next second.
    bool isWindowVisible() const;
    void setWindowVisible(bool visible);
    WindowState windowState() const;
    void setWindowState(WindowState state);

    // Services.
    // The clock; while a missed second is ticked late, that second.
    QDateTime now() const;
    // The alert's box, built ahead with prepareAlert() and shown with showAlert(), and the box
    // that tells the user of an error; each show returns once its box is closed. Music played
    // just before the alert sets in as its box reaches the screen.
    void prepareAlert(const QString &title);
    void showAlert(const QString &text, const QString &title);
    void showError(const QString &text, const QString &title);
    // Shows the file dialog modally; its file name then holds the choice, or the empty text
    // when the dialog was cancelled.
    void showFileDialog(const QString &name);
    // Gets the player ready for that file; the empty path has nothing to get ready for.
    void prepareMusic(const QString &path);
    void playMusic(int loops, const QString &path);
    void stopMusic();
    void openWebAddress(const QString &address);
    void installTrayIcon(const QString &toolTip, const QString &toggleEntry);
    bool isTrayAvailable() const;
    // Switches the controls to a themed look.
    void setThemedLook(LookStyle style);

    // For the window builder's checks, tests and screenshots.
    QWidget *window() const;
    QWidget *widget(const QString &name) const;
    SecondPulse &pulse();

private:
    void bringBackIfTrayGone();

    Services m_services;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<SecondPulse> m_pulse;
    Controls m_controls;
    TimerSchedule m_timers;
    std::function<void()> m_onCreated;
    std::function<void()> m_onSizeChanged;
    std::function<void(TrayOperation)> m_onTrayEvent;
};

} // namespace ticora

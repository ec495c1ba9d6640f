// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

namespace ticora {

// The outside world the handlers depend on. Each is a seam: the program runs on the desktop
// implementations, tests hand in controllable ones.

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same clock in microseconds since the epoch, for waking up right on its seconds.
    virtual qint64 nowUs() const { return now().toMSecsSinceEpoch() * 1000; }
    // Milliseconds of a clock that is never set, for how long something has lasted.
    virtual qint64 steadyMs() const = 0;
};

// Boxes with an OK button only, modal: each show returns once its box is closed, events
// dispatched meanwhile. However the box was closed, the answer was OK.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Builds ahead, in the background, the alert's box: an information box with that title,
    // so that the alert then has only its text to take before it appears.
    virtual void prepareAlert(const QString &title) = 0;
    // The alert comes at a moment of its own rather than in answer to the user, who may be at
    // work in another program: it shows in front of it, and is not closed by keys and clicks
    // meant for it. Shows the box prepared for that title, or builds one; onScreen is called
    // once its window has reached the screen.
    virtual void showAlert(const QString &text, const QString &title,
                           std::function<void()> onScreen)
        = 0;
    // An error box, in answer to the user's own action.
    virtual void showError(const QString &text, const QString &title) = 0;
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Modal open-file dialog. Returns the chosen file, or an empty text when cancelled.
    virtual QString chooseFile(const QString &filter) = 0;
};

class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;
    // Gets ready to play the file, so that a play() of it later starts promptly; the empty path
    // has nothing to get ready for. Shows nothing, whatever the file.
    virtual void prepare(const QString &path) = 0;
    // A count of loops that repeats the music until stop().
    static constexpr int untilStopped = -1;

    // Starts playing in the background and returns at once; loops < 0 repeats until stop().
    // The music sets in at cue(), or a few tens of milliseconds later at the latest, so that
    // the alert's box, shown right after, reaches the screen first.
    virtual void play(int loops, const QString &path) = 0;
    // What the music waits for has come: it sets in now.
    virtual void cue() = 0;
    virtual void stop() = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    virtual void open(const QString &address) = 0;
};

// The operation type a mouse action on the tray icon reports.
enum class TrayOperation {
    Unknown = 0,
    LeftClick = 1,
    DoubleClick = 2,
    RightClick = 3,
    MiddleClick = 4
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // onEvent receives the operation type of each mouse action on the icon.
    // Where the tray host opens a menu on a left click rather than passing the click on, the
    // icon carries a menu whose one entry, captioned toggleEntry, counts as that left click.
    virtual void install(const QIcon &icon, const QString &toolTip, const QString &toggleEntry,
                         std::function<void(TrayOperation)> onEvent)
        = 0;
    // Whether the desktop currently offers a notification area to show the icon in.
    virtual bool hostAvailable() const = 0;
};

struct Services {
    std::shared_ptr<Clock> clock;
    std::unique_ptr<MessageBox> messageBox;
    std::unique_ptr<FileDialog> fileDialog;
    std::unique_ptr<MusicPlayer> player;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<TrayIcon> tray;
};

} // namespace ticora

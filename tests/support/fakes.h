// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <vector>

namespace ticora::testing {

// A clock that stands still until told to move.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start)
        : m_now(std::move(start))
    {}
    QDateTime now() const override
    {
        const QDateTime reading = m_now;
        m_now = m_now.addMSecs(stepOnRead);
        return reading;
    }
    qint64 steadyMs() const override { return m_steadyMs; }
    // Sets the wall clock, as its user or a time server does; the steady clock goes on.
    void set(const QDateTime &now) { m_now = now; }
    // Time passing, on both clocks.
    void advanceSecond() { advanceMs(1000); }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_steadyMs += ms;
    }

    // Moves the clock on by this much after each reading.
    qint64 stepOnRead = 0;

private:
    mutable QDateTime m_now;
    qint64 m_steadyMs = 0;
};

// Which of its boxes the program showed.
enum class BoxKind { Alert, Error };

struct ShownBox {
    QString text;
    BoxKind kind;
    QString title;
    bool operator==(const ShownBox &) const = default;
};

// Records each box; whileOpen runs "inside" it, as the event loop would while a real box waits.
class FakeMessageBox final : public MessageBox {
public:
    void prepareAlert(const QString &title) override
    {
        prepared.push_back({{}, BoxKind::Alert, title});
    }
    void showAlert(const QString &text, const QString &title,
                   std::function<void()> onScreen) override
    {
        onScreen();
        record({text, BoxKind::Alert, title});
    }
    void showError(const QString &text, const QString &title) override
    {
        record({text, BoxKind::Error, title});
    }

    std::vector<ShownBox> shown;
    // Each alert's box built ahead, by its title.
    std::vector<ShownBox> prepared;
    std::function<void()> whileOpen;

private:
    void record(ShownBox box)
    {
        shown.push_back(std::move(box));
        if (whileOpen)
            whileOpen();
    }
};

class FakeFileDialog final : public FileDialog {
public:
    QString chooseFile(const QString &filter) override
    {
        filters << filter;
        if (whileOpen)
            whileOpen();
        return choice;
    }

    QString choice;
    QStringList filters;
    std::function<void()> whileOpen;
};

class FakePlayer final : public MusicPlayer {
public:
    void prepare(const QString &path) override { prepared << path; }
    void play(int loops, const QString &path) override
    {
        log << QStringLiteral("play %1 %2").arg(loops).arg(path);
        playing = path;
    }
    void cue() override { ++cues; }
    void stop() override
    {
        log << QStringLiteral("stop");
        playing.clear();
    }

    QStringList log;
    QString playing;
    int cues = 0;
    // Each path the player was got ready for, in order.
    QStringList prepared;
};

class FakeBrowser final : public Browser {
public:
    void open(const QString &address) override { opened << address; }
    QStringList opened;
};

class FakeTray final : public TrayIcon {
public:
    void install(const QIcon &icon, const QString &toolTip, const QString &toggleEntry,
                 std::function<void(TrayOperation)> onEvent) override
    {
        installedIcon = icon;
        installedToolTip = toolTip;
        installedToggleEntry = toggleEntry;
        m_onEvent = std::move(onEvent);
    }
    bool hostAvailable() const override { return available; }
    // A mouse action on the icon, reported as its operation type.
    void act(TrayOperation operation) { m_onEvent(operation); }

    QIcon installedIcon;
    QString installedToolTip;
    QString installedToggleEntry;
    bool available = true;

private:
    std::function<void(TrayOperation)> m_onEvent;
};

} // namespace ticora::testing

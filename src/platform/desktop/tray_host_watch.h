// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <memory>

namespace ticora {

class XEmbedTrayOwner;

// Whether the desktop has a notification area to host the tray icon, learnt without ever
// waiting on it: a panel that hangs must not hold up the program, least of all at a due
// second. A StatusNotifierItem host is asked over the session bus asynchronously, when its
// watcher comes or goes and when it says a host did; an answer that does not come in time
// leaves what was last known. An XEmbed tray is the owner of the tray selection, followed through
// the X server's events.
class TrayHostWatch final : public QObject {
    Q_OBJECT
public:
    explicit TrayHostWatch(QObject *parent = nullptr);
    ~TrayHostWatch() override;

    bool available() const;

Q_SIGNALS:
    // The program that owns the StatusNotifierItem watcher, by its process name; empty when
    // none does.
    void notifierOwnerChanged(const QString &processName);

private Q_SLOTS:
    void askAgain();

private:
    void askWhetherAHostIsRegistered();
    void askWhoOwnsTheWatcher();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_notifierHost = false;
    std::unique_ptr<XEmbedTrayOwner> m_xembedTray;
};

} // namespace ticora

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "system_tray.h"

#include "tray_clicks.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

// The name a StatusNotifierItem host's watcher owns on the session bus.
constexpr auto notifierWatcher = "org.kde.StatusNotifierWatcher";

// Whether the desktop's tray host opens the icon's menu on a left click: told by the program
// that owns the notifier watcher, which is the host's own shell on the desktops that do it.
bool trayHostOpensMenuOnLeftClick()
{
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QDBusReply<uint> pid = bus->servicePid(QString::fromLatin1(notifierWatcher));
    if (!pid.isValid())
        return false;
    QFile name(u"/proc/%1/comm"_s.arg(pid.value()));
    if (!name.open(QIODevice::ReadOnly))
        return false;
    return hostOpensMenuOnLeftClick(QString::fromUtf8(name.readAll()).trimmed());
}

class SystemTray final : public TrayIcon {
public:
    void install(const QIcon &icon, const QString &toolTip, const QString &toggleEntry,
                 std::function<void(int)> onEvent) override
    {
        m_clicks = std::make_unique<TrayClicks>(std::move(onEvent));
        m_icon.setIcon(icon);
        m_icon.setToolTip(toolTip);
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             m_clicks->activated(trayOperationType(reason));
                         });
        QAction *entry = m_menu.addAction(toggleEntry);
        QObject::connect(entry, &QAction::triggered, &m_menu, [this] { m_clicks->entryChosen(); });
        QObject::connect(&m_menu, &QMenu::aboutToShow, &m_menu, [this] { m_clicks->menuOpened(); });
        QObject::connect(&m_menu, &QMenu::aboutToHide, &m_menu, [this] { m_clicks->menuClosed(); });
        // The host may restart, or another desktop's take its place.
        m_watcher.setConnection(QDBusConnection::sessionBus());
        m_watcher.addWatchedService(QString::fromLatin1(notifierWatcher));
        QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, &m_icon,
                         [this] { offerMenuWhereHostWantsIt(); });
        offerMenuWhereHostWantsIt();
        m_icon.show();
    }

    bool hostAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    void offerMenuWhereHostWantsIt()
    {
        // Elsewhere a menu would only put a pointless popup on the right button.
        m_icon.setContextMenu(trayHostOpensMenuOnLeftClick() ? &m_menu : nullptr);
    }

    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QDBusServiceWatcher m_watcher;
    std::unique_ptr<TrayClicks> m_clicks;
};

} // namespace

std::unique_ptr<TrayIcon> systemTray()
{
    return std::make_unique<SystemTray>();
}

int trayOperationType(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return 1;
    case QSystemTrayIcon::DoubleClick:
        return 2;
    case QSystemTrayIcon::Context:
        return 3;
    case QSystemTrayIcon::MiddleClick:
        return 4;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

} // namespace ticora

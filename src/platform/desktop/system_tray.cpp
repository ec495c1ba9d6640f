// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "system_tray.h"

#include "platform/desktop/tray_clicks.h"
#include "platform/desktop/tray_host_watch.h"
#include "platform/desktop/x11_connection.h"
#include "platform/desktop/xembed_focus_guard.h"

#include <QGuiApplication>
#include <QMenu>

namespace ticora {

namespace {

// The tray icon on top of QSystemTrayIcon. On X it also installs the XEmbed focus guard for the
// whole program.
class SystemTray final : public TrayIcon {
public:
    SystemTray()
    {
#if QT_CONFIG(xcb)
        // The guard is made only when Qt's own X connection exists, with the _XEMBED atom.
        if (xcb_connection_t *connection = qtX11Connection()) {
            m_focusGuard = std::make_unique<XEmbedFocusGuard>(internAtom(connection, "_XEMBED"));
            qGuiApp->installNativeEventFilter(m_focusGuard.get());
        }
#endif
    }

    ~SystemTray() override
    {
#if QT_CONFIG(xcb)
        // Runs before the members are destroyed, so the filter is out of the application's list
        // before the guard itself goes.
        if (m_focusGuard)
            qGuiApp->removeNativeEventFilter(m_focusGuard.get());
#endif
    }

    void install(const QIcon &icon, const QString &toolTip, const QString &toggleEntry,
                 std::function<void(TrayOperation)> onEvent) override
    {
        // Made first because every lambda below dereferences m_clicks. Each call adds another menu
        // entry and connects everything again.
        m_clicks = std::make_unique<TrayClicks>(std::move(onEvent));
        m_icon.setIcon(icon);
        m_icon.setToolTip(toolTip);
        // The icon is the context object, so the connection ends with the icon.
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             m_clicks->activated(trayOperation(reason));
                         });
        QAction *entry = m_menu.addAction(toggleEntry);
        // The entry reaches TrayClicks as a left click.
        QObject::connect(entry, &QAction::triggered, &m_menu, [this] { m_clicks->entryChosen(); });
        QObject::connect(&m_menu, &QMenu::aboutToShow, &m_menu, [this] { m_clicks->menuOpened(); });
        QObject::connect(&m_menu, &QMenu::aboutToHide, &m_menu, [this] { m_clicks->menuClosed(); });
        // The host's own shell owns the watcher on the desktops whose host opens the menu on a
        // left click; elsewhere a menu would only put a pointless popup on the right button.
        QObject::connect(
            &m_host, &TrayHostWatch::notifierOwnerChanged, &m_icon, [this](const QString &owner) {
                // Set again on each answer about the watcher's owner. An empty name, meaning no
                // owner, leaves the icon without a menu.
                m_icon.setContextMenu(hostOpensMenuOnLeftClick(owner) ? &m_menu : nullptr);
            });
        m_icon.show();
    }

    bool hostAvailable() const override
    {
        return m_host.available();
    }

private:
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    TrayHostWatch m_host;
    std::unique_ptr<TrayClicks> m_clicks;
#if QT_CONFIG(xcb)
    std::unique_ptr<XEmbedFocusGuard> m_focusGuard;
#endif
};

} // namespace

// The icon is shown only once install() is called.
std::unique_ptr<TrayIcon> systemTray()
{
    return std::make_unique<SystemTray>();
}

TrayOperation trayOperation(QSystemTrayIcon::ActivationReason reason)
{
    // Every enum value is listed. Unknown, or any value outside the enum, becomes
    // TrayOperation::Unknown.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayOperation::LeftClick;
    case QSystemTrayIcon::DoubleClick:
        return TrayOperation::DoubleClick;
    case QSystemTrayIcon::Context:
        return TrayOperation::RightClick;
    case QSystemTrayIcon::MiddleClick:
        return TrayOperation::MiddleClick;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return TrayOperation::Unknown;
}

} // namespace ticora

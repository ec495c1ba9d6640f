// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_services.h"

#include "message_box.h"
#include "player_process.h"
#include "services.h"
#include "system_clock.h"
#include "tray_clicks.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

QString caseInsensitive(const QString &pattern)
{
    QString result;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            result += u'[' + c.toLower() + c.toUpper() + u']';
        else
            result += c;
    }
    return result;
}

class DesktopFileDialog final : public FileDialog {
public:
    QString chooseFile(const QString &filter) override
    {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(qtNameFilters(filter));
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        dialog.setDirectory(QFileInfo::exists(music) ? music : QDir::homePath());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

class DesktopBrowser final : public Browser {
public:
    void open(const QString &address) override { QDesktopServices::openUrl(QUrl(address)); }
};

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

QStringList qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = caseInsensitive(pattern.trimmed());
        filters << parts[i] + u" ("_s + patterns.join(u' ') + u')';
    }
    return filters;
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

std::optional<QString> missingDisplay()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
        || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return std::nullopt;
    return u"no graphical display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"_s;
}

void prepareDesktopEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY")
        && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void prepareApplication()
{
    QApplication::setApplicationName(u"Ticora"_s);
    QApplication::setApplicationVersion(u"2.0"_s);
    QApplication::setDesktopFileName(u"ticora"_s);
    // The boxes' and the file dialog's own buttons speak the user's language.
    auto *qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(), u"qtbase"_s, u"_"_s,
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    // The window's close ends the program; nothing else may, not even the last box closing
    // while the window sits in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
}

Services desktopServices()
{
    auto clock = std::make_shared<SystemClock>();
    return {clock,
            desktopMessageBox(clock),
            std::make_unique<DesktopFileDialog>(),
            std::make_unique<PlayerProcess>(PlayerProcess::playerExecutable()),
            std::make_unique<DesktopBrowser>(),
            std::make_unique<SystemTray>()};
}

} // namespace ticora

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_services.h"

#include "message_box.h"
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
#include <QLibrary>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <optional>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// The player proper lives in a module of its own (media_player.cpp), loaded when the player is
// first prepared: linked in, Qt Multimedia and the audio libraries beneath it would load at
// start-up and stay for days in a program that may never play a note. The module and the sound
// system's plugins load on a thread of their own, the first time some half a second while
// GStreamer takes stock of its plugins, so that arming never holds the window up.
class DesktopMusicPlayer final : public MusicPlayer {
public:
    DesktopMusicPlayer()
    {
        m_start.setSingleShot(true);
        QObject::connect(&m_start, &QTimer::timeout, &m_context, [this] { playPending(); });
    }

    ~DesktopMusicPlayer() override
    {
        if (m_loader)
            m_loader->wait();
    }

    void prepare(const QString &path) override
    {
        if (m_player) {
            m_player->prepare(path);
            return;
        }
        m_wanted = path;
        // Nothing to make ready is no reason to load the player.
        if (!path.isEmpty())
            load();
    }

    void play(int loops, const QString &path) override
    {
        m_pending = Request{loops, path};
        // Started from the event loop rather than here: the alert box is shown right after this
        // call, and the sound system's threads getting to work would hold it back. Armed moments
        // before its second, the reminder may also come while the player still loads.
        if (m_player)
            m_start.start(0);
        else
            load();
    }

    void stop() override
    {
        m_pending.reset();
        m_start.stop();
        if (m_player)
            m_player->stop();
    }

private:
    struct Request {
        int loops;
        QString path;
    };
    using Create = MusicPlayer *(*)();

    void load()
    {
        if (m_player || m_loader || m_unavailable)
            return;
        m_loader.reset(QThread::create([this] { m_create = loadPlayerModule(); }));
        QObject::connect(m_loader.get(), &QThread::finished, &m_context, [this] { loaded(); });
        m_loader->start(QThread::LowPriority);
    }

    void loaded()
    {
        // Finished is told a moment before the thread has quite ended.
        m_loader->wait();
        m_loader.reset();
        m_unavailable = !m_create;
        if (m_unavailable)
            return;
        m_player.reset(m_create());
        if (m_pending)
            playPending();
        else
            m_player->prepare(m_wanted);
    }

    void playPending()
    {
        if (const std::optional<Request> request = std::exchange(m_pending, std::nullopt))
            m_player->play(request->loops, request->path);
    }

    // Runs on the loader thread.
    static Create loadPlayerModule()
    {
        // Beside the program in the build tree; in the program's library folder once installed.
        const QString home = QCoreApplication::applicationDirPath();
        const QString installed = home + u'/' + QStringLiteral(TICORA_PLAYER_DIR);
        QString problems;
        for (const QString &folder : {home, installed}) {
            QLibrary module(folder + u"/ticora-player"_s);
            using LoadBackend = bool (*)();
            const auto loadBackend
                = reinterpret_cast<LoadBackend>(module.resolve("ticora_load_player_backend"));
            const auto create = reinterpret_cast<Create>(module.resolve("ticora_create_player"));
            if (loadBackend && create)
                return loadBackend() ? create : nullptr;
            problems += u"\n  "_s + module.errorString();
        }
        qWarning("ticora: no music: the player module would not load:%s", qUtf8Printable(problems));
        return nullptr;
    }

    QObject m_context;
    QTimer m_start;
    std::unique_ptr<QThread> m_loader;
    Create m_create = nullptr;
    QString m_wanted; // to make ready once loaded
    std::optional<Request> m_pending;
    std::unique_ptr<MusicPlayer> m_player;
    bool m_unavailable = false;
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
#ifdef __GLIBC__
    // Each alert's music plays on new GStreamer threads, and glibc would hand many of them a
    // malloc arena of their own, whose pages stay with the program: some 700 KiB more over the
    // first few alerts of a program that may run for weeks. Two arenas are plenty for it.
    mallopt(M_ARENA_MAX, 2);
#endif
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // MP3 is decoded by mpg123, from GStreamer's good plugins. Where FFmpeg's plugins are there
    // too, GStreamer would take their decoder, of the same rank but first by name, and load some
    // sixty FFmpeg libraries for one file: the first alert's music later, and some 30 MB more
    // for as long as the program runs.
    if (!qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
        qputenv("GST_PLUGIN_FEATURE_RANK", "mpg123audiodec:PRIMARY");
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
            std::make_unique<DesktopMusicPlayer>(),
            std::make_unique<DesktopBrowser>(),
            std::make_unique<SystemTray>()};
}

} // namespace ticora

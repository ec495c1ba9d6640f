// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform.h"

#include "platform/desktop/startup_notification.h"
#include "platform/desktop/x11_focus.h"
#include "platform/time/second_pulse.h"
#include "platform/window/main_window.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace ticora {

Platform::Platform(Services services)
    : m_services(std::move(services))
    , m_window(std::make_unique<MainWindow>())
    , m_pulse(std::make_unique<SecondPulse>(*m_services.clock))
    , m_controls(*m_window)
    , m_timers(*m_services.clock)
{
    connect(m_pulse.get(), &SecondPulse::second, this, &Platform::bringBackIfTrayGone);
    connect(m_pulse.get(), &SecondPulse::second, this,
            [this](qint64 epochSecond) { m_timers.secondBegan(epochSecond); });
    connect(m_window.get(), &MainWindow::sizeChanged, this, [this] {
        if (m_onSizeChanged)
            m_onSizeChanged();
    });
    // The program ends when its window is closed, and only then: a message box closed while
    // the window sits in the tray must not end it.
    connect(m_window.get(), &MainWindow::closed, qApp, &QCoreApplication::quit);
}

Platform::~Platform()
{
    // Controls die with the window; the services (tray icon, player) go after it.
    m_window.reset();
}

void Platform::setUpWindow(const QString &caption, QSize clientSize, const QIcon &icon,
                           int fontPixelSize)
{
    m_window->setUp(caption, clientSize, icon, fontPixelSize);
}

void Platform::addLabel(const QString &name, const QString &parent, QRect geometry,
                        const QString &text, std::optional<QColor> textColour)
{
    m_controls.addLabel(name, parent, geometry, text, textColour);
}

void Platform::addGroupBox(const QString &name, const QString &parent, QRect geometry,
                           const QString &caption, std::optional<QColor> captionColour)
{
    m_controls.addGroupBox(name, parent, geometry, caption, captionColour);
}

void Platform::addButton(const QString &name, const QString &parent, QRect geometry,
                         const QString &caption, bool isDefault)
{
    QPushButton *button = m_controls.addButton(name, parent, geometry, caption, isDefault);
    if (isDefault)
        m_window->setDefaultButton(button);
}

void Platform::addEditBox(const QString &name, const QString &parent, QRect geometry,
                          EditBoxSettings settings)
{
    m_controls.addEditBox(name, parent, geometry, settings);
}

void Platform::addTimer(const QString &name, int intervalMs, MissedSeconds missed)
{
    m_timers.add(name, intervalMs, missed);
}

void Platform::addFileDialog(const QString &name, const QString &filter)
{
    m_controls.addFileDialog(name, filter);
}

void Platform::describe(const QString &name, const QString &accessibleName,
                        const QString &description)
{
    m_controls.describe(name, accessibleName, description);
}

void Platform::setBuddy(const QString &label, const QString &control)
{
    m_controls.setBuddy(label, control);
}

void Platform::setFocusOrder(const std::vector<QString> &names)
{
    m_controls.setFocusOrder(names);
}

void Platform::onCreated(std::function<void()> handler)
{
    m_onCreated = std::move(handler);
}

void Platform::onSizeChanged(std::function<void()> handler)
{
    m_onSizeChanged = std::move(handler);
}

void Platform::onTrayEvent(std::function<void(TrayOperation)> handler)
{
    m_onTrayEvent = std::move(handler);
}

void Platform::onTick(const QString &timer, std::function<void()> handler)
{
    m_timers.onTick(timer, std::move(handler));
}

void Platform::onClicked(const QString &button, std::function<void()> handler)
{
    m_controls.onClicked(button, std::move(handler));
}

void Platform::onContentChanged(const QString &box, std::function<void()> handler)
{
    m_controls.onContentChanged(box, std::move(handler));
}

void Platform::onLeftButtonPressed(const QString &label, std::function<void(int, int, int)> handler)
{
    m_controls.onLeftButtonPressed(label, std::move(handler));
}

void Platform::showWindow()
{
    m_window->showCentred();
    if (m_onCreated)
        m_onCreated();
    m_controls.focusFirst();
}

void Platform::bringWindowToFront(const Launch &launch)
{
    const QByteArray sequence = launch.sequenceId();
    if (!sequence.isEmpty())
        adoptStartupId(*m_window, sequence);
    m_window->setShown(true);
    m_window->setState(WindowState::Normal);
    // As of the user's action that started the program, where the launcher says when that
    // was: the window manager weighs it against the user's work since. Else as of the X
    // server's present time, for the request came from the user a moment ago, where Qt's time
    // would be old.
    if (const std::optional<quint32> launched = launch.userTime())
        askForFocus(*m_window, *launched);
    else
        afterServerTimeTaken(*m_window, [window = m_window.get()](quint32 serverTime) {
            askForFocus(*window, serverTime);
        });
    if (!sequence.isEmpty())
        endStartupSequence(sequence);
}

QString Platform::caption(const QString &name) const
{
    return m_controls.caption(name);
}

void Platform::setCaption(const QString &name, const QString &text)
{
    m_controls.setCaption(name, text);
}

QString Platform::content(const QString &name) const
{
    return m_controls.content(name);
}

void Platform::setContent(const QString &name, const QString &text)
{
    m_controls.setContent(name, text);
}

bool Platform::isDisabled(const QString &name) const
{
    return m_controls.isDisabled(name);
}

void Platform::setDisabled(const QString &name, bool disabled)
{
    m_controls.setDisabled(name, disabled);
}

int Platform::interval(const QString &timer) const
{
    return m_timers.interval(timer);
}

void Platform::setInterval(const QString &timer, int intervalMs)
{
    m_timers.setInterval(timer, intervalMs);
}

QString Platform::fileName(const QString &fileDialog) const
{
    return m_controls.fileName(fileDialog);
}

bool Platform::isWindowVisible() const
{
    return m_window->isVisible();
}

void Platform::setWindowVisible(bool visible)
{
    m_window->setShown(visible);
}

void Platform::bringBackIfTrayGone()
{
    // With the notification area gone (its panel ended or crashed), nothing could bring the
    // window back. Qt keeps the news of it to itself, so it is looked for on the second the
    // program wakes up for anyway, and only while the window is away.
    if (!m_window->isHiddenInTray() || m_services.tray->hostAvailable())
        return;
    m_window->setShown(true);
    m_window->setState(WindowState::Normal);
}

WindowState Platform::windowState() const
{
    return m_window->state();
}

void Platform::setWindowState(WindowState state)
{
    m_window->setState(state);
}

QDateTime Platform::now() const
{
    return m_timers.now();
}

void Platform::prepareAlert(const QString &title)
{
    m_services.messageBox->prepareAlert(title);
}

void Platform::showAlert(const QString &text, const QString &title)
{
    // What runs while the box waits lives in the present, however late the tick that opened it.
    const auto present = m_timers.present();
    m_services.messageBox->showAlert(text, title, [this] { m_services.player->cue(); });
}

void Platform::showError(const QString &text, const QString &title)
{
    const auto present = m_timers.present();
    m_services.messageBox->showError(text, title);
}

void Platform::showFileDialog(const QString &name)
{
    const auto present = m_timers.present();
    const QString chosen = m_services.fileDialog->chooseFile(m_controls.filter(name));
    m_controls.setFileName(name, chosen);
}

void Platform::prepareMusic(const QString &path)
{
    m_services.player->prepare(path);
}

void Platform::playMusic(int loops, const QString &path)
{
    m_services.player->play(loops, path);
}

void Platform::stopMusic()
{
    m_services.player->stop();
}

void Platform::openWebAddress(const QString &address)
{
    m_services.browser->open(address);
}

void Platform::installTrayIcon(const QString &toolTip, const QString &toggleEntry)
{
    m_services.tray->install(m_window->windowIcon(), toolTip, toggleEntry,
                             [this](TrayOperation operation) {
                                 if (m_onTrayEvent)
                                     m_onTrayEvent(operation);
                             });
}

bool Platform::isTrayAvailable() const
{
    return m_services.tray->hostAvailable();
}

void Platform::setThemedLook(LookStyle style)
{
    // The one look on offer is the toolkit's own themed style, the same on every desktop.
    if (style != LookStyle::Themed)
        return;
    if (QStyle *fusion = QStyleFactory::create(u"Fusion"_s))
        QApplication::setStyle(fusion);
}

QWidget *Platform::window() const
{
    return m_window.get();
}

QWidget *Platform::widget(const QString &name) const
{
    return m_controls.widget(name);
}

SecondPulse &Platform::pulse()
{
    return *m_pulse;
}

} // namespace ticora

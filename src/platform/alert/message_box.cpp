// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_box.h"

#include "platform/alert/acknowledgement_guard.h"
#include "platform/alert/keyboard_handover.h"
#include "platform/alert/text_fitting.h"
#include "platform/desktop/idle_clock.h"
#include "platform/desktop/x11_alert_layer.h"
#include "platform/desktop/x11_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ticora {

namespace {

// While an alert's box is guarded, the keys and clicks that reach it, and the window manager's
// request to close it, are held back; its OK is greyed until the guard lets them through, and
// then, once the box has the keyboard, takes the focus, so that a screen reader's user hears
// where Enter now goes.
class GuardedBox final : public QObject {
public:
    GuardedBox(QMessageBox &box, const Clock &clock)
        : m_box(box)
        , m_clock(clock)
        , m_guard(clock.steadyMs())
        , m_ok(box.button(QMessageBox::Ok))
    {
        m_ok->setEnabled(false);
        m_readyCheck.setSingleShot(true);
        connect(&m_readyCheck, &QTimer::timeout, this, &GuardedBox::checkReady);
        m_readyCheck.start(msUntilReady());
        qApp->installEventFilter(this);
    }

    ~GuardedBox() override { qApp->removeEventFilter(this); }

    // The box has the keyboard now, as the X server has it; Qt may have taken it for active
    // before.
    void keyboardCame()
    {
        if (!m_guarding)
            m_ok->setFocus(Qt::ActiveWindowFocusReason);
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!m_guarding || !isInTheBox(receiver))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        const bool swallowed = m_guard.swallow(m_clock.steadyMs());
        if (!swallowed) {
            // Ready before the check came round to say so.
            becomeReady();
            return false;
        }
        // With the shortcut override accepted, Qt looks no further for a shortcut.
        event->accept();
        if (event->type() == QEvent::Close)
            event->ignore();
        return true;
    }

private:
    bool isInTheBox(QObject *receiver) const
    {
        return receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == &m_box;
    }

    int msUntilReady() const
    {
        return int(qMax<qint64>(0, m_guard.readyAtMs() - m_clock.steadyMs()));
    }

    void checkReady()
    {
        if (!m_guard.isReady(m_clock.steadyMs())) {
            m_readyCheck.start(msUntilReady());
            return;
        }
        becomeReady();
    }

    void becomeReady()
    {
        if (!m_guarding)
            return;
        m_guarding = false;
        m_readyCheck.stop();
        m_ok->setEnabled(true);
        // Focused only once the box has the keyboard: a screen reader tells its user where the
        // focus went, and Enter would not go to OK while the keyboard is still elsewhere.
        if (hasKeyboardFocus(m_box))
            m_ok->setFocus(Qt::OtherFocusReason);
    }

    QMessageBox &m_box;
    const Clock &m_clock;
    AcknowledgementGuard m_guard;
    QPointer<QAbstractButton> m_ok;
    QTimer m_readyCheck;
    bool m_guarding = true;
};

// Brings the keyboard to an alert's box that was shown without it, once the user has paused
// (KeyboardHandover): asks the window manager for the focus each time the idle clock says so,
// with the X server's time of then, until the box has it. A key the user types meanwhile keeps
// the focus where it is, for the window manager compares the times; and GNOME decides a moment
// after the request, with the time it came with, so one request is not enough.
class KeyboardFollower final : public QObject {
public:
    KeyboardFollower(QWidget &box, IdleClock &idle, std::function<void()> keyboardCame)
        : m_box(box)
        , m_idle(idle)
        , m_keyboardCame(std::move(keyboardCame))
    {
        m_nextReading.setSingleShot(true);
        connect(&m_nextReading, &QTimer::timeout, this, &KeyboardFollower::read);
        // Taken before the screen is lit for the box, which the X server counts as the user's
        // activity.
        read();
    }

    void boxShown()
    {
        m_shown = true;
        if (std::exchange(m_askWhenShown, false))
            askForKeyboard();
        else if (m_nextReading.isActive())
            m_nextReading.start(KeyboardHandover::firstLookMs);
    }

private:
    void read()
    {
        m_idle.read(this, [this](IdleReading reading) { step(reading); });
    }

    void step(IdleReading reading)
    {
        if (m_shown && !m_withinReach && m_idle.mayMissPauses())
            bringWithinReach();
        // Once the box has had the keyboard, the user's moving away from it is the user's.
        if (m_shown && hasKeyboardFocus(m_box)) {
            m_keyboardCame();
            return;
        }
        const KeyboardHandover::Step step
            = m_handover.afterReading(reading, m_shown && isBeneathTheActiveWindow(m_box));
        switch (step) {
        case KeyboardHandover::Step::AskForKeyboard:
        case KeyboardHandover::Step::TakeKeyboard:
            if (m_shown)
                askForKeyboard(step == KeyboardHandover::Step::TakeKeyboard);
            else
                m_askWhenShown = true;
            break;
        case KeyboardHandover::Step::Wait:
            break;
        case KeyboardHandover::Step::GiveUp:
            return;
        }
        m_nextReading.start(KeyboardHandover::readingGapMs);
    }

    // A pause that the idle clock may never see (an idle inhibitor held) must not leave the box
    // out of the keyboard's reach: it may be given the focus from now on, which only the user
    // does, and asks for attention, which the window manager answers to its key for that.
    void bringWithinReach()
    {
        m_withinReach = true;
        acceptFocus();
        demandAttention(m_box);
    }

    // Marked as taking no keyboard until now, so that no window manager gave it the focus when
    // it mapped it, however it treats a new window.
    void acceptFocus()
    {
        QWindow *window = m_box.windowHandle();
        if (!window || !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            return;
        window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        // Qt has written the window's type anew with its flags.
        stackAboveFullScreenWindows(m_box);
    }

    void askForKeyboard(bool takeIt = false)
    {
        acceptFocus();
        afterServerTimeTaken(m_box, [this, takeIt](quint32 now) {
            askForFocus(m_box, now);
            if (takeIt)
                takeKeyboardFocus(m_box, now);
        });
    }

    QWidget &m_box;
    IdleClock &m_idle;
    std::function<void()> m_keyboardCame;
    KeyboardHandover m_handover;
    QTimer m_nextReading;
    bool m_shown = false;
    bool m_askWhenShown = false;
    bool m_withinReach = false;
};

// Tells, once, that the box's window has reached the screen: the window manager has shown it
// and the display has it to draw.
class ScreenArrival final : public QObject {
public:
    ScreenArrival(QWindow &window, std::function<void()> arrived)
        : m_arrived(std::move(arrived))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_arrived
            && static_cast<QWindow *>(watched)->isExposed())
            std::exchange(m_arrived, nullptr)();
        return false;
    }

private:
    std::function<void()> m_arrived;
};

class DesktopMessageBox final : public MessageBox {
    static constexpr int minimumBoxWidth = 260;
    static constexpr int buildAheadDelayMs = 100;

public:
    DesktopMessageBox(std::shared_ptr<const Clock> clock, std::unique_ptr<IdleClock> idle,
                      std::function<void()> wakeScreen)
        : m_clock(std::move(clock))
        , m_idle(std::move(idle))
        , m_wakeScreen(std::move(wakeScreen))
    {
        m_buildAhead.setSingleShot(true);
        // A box's build, and its window's, take milliseconds the due second should not wait
        // for. A process's first box takes tens of them, which the click that asked for it
        // should not wait for either: the click's look reaches the screen only once the event
        // loop has gone idle, so a build on its next pass would hold it up. A tenth of a second
        // later it is long drawn; an alert due sooner builds its own box.
        QObject::connect(&m_buildAhead, &QTimer::timeout, &m_buildAhead, [this] {
            m_ready = build(BoxKind::Alert, m_readyTitle);
#ifdef __GLIBC__
            // Building it takes some 800 KiB more on the heap than the box keeps, which glibc
            // would otherwise hold on to for as long as the reminder waits, perhaps a day.
            malloc_trim(0);
#endif
        });
    }

    void prepareAlert(const QString &title) override
    {
        m_ready.reset();
        m_readyTitle = title;
        m_buildAhead.start(buildAheadDelayMs);
    }

    void showAlert(const QString &text, const QString &title,
                   std::function<void()> onScreen) override
    {
        // Taken out before it shows, so that a box opened while this one waits builds its own.
        std::unique_ptr<QMessageBox> box;
        if (title == m_readyTitle) {
            m_buildAhead.stop();
            box = std::move(m_ready);
        }
        if (!box)
            box = build(BoxKind::Alert, title);
        setText(*box, text);
        runAlert(*box, std::move(onScreen));
    }

    void showError(const QString &text, const QString &title) override
    {
        const std::unique_ptr<QMessageBox> box = build(BoxKind::Error, title);
        setText(*box, text);
        box->exec();
    }

private:
    enum class BoxKind { Alert, Error };

    static std::unique_ptr<QMessageBox> build(BoxKind kind, const QString &title)
    {
        const bool alert = kind == BoxKind::Alert;
        // The box has no parent so that it shows even while the window sits in the tray.
        auto box = std::make_unique<QMessageBox>(alert ? QMessageBox::Information
                                                       : QMessageBox::Critical,
                                                 title, QString(), QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        // Sized to its text alone, a short reminder makes a box so narrow that the window
        // manager cuts its title down to a letter.
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
            grid->addItem(new QSpacerItem(minimumBoxWidth, 0), grid->rowCount(), 0, 1,
                          grid->columnCount());
        box->setWindowModality(Qt::ApplicationModal);
        // Set before its window is made: on a window that exists already, Qt makes it anew.
        box->setWindowFlag(Qt::WindowStaysOnTopHint, alert);
        box->setWindowFlag(Qt::WindowDoesNotAcceptFocus, alert);
        box->setWindowIcon(QApplication::windowIcon());
        box->ensurePolished();
        if (alert) {
            box->winId();
            stackAboveFullScreenWindows(*box);
        }
        return box;
    }

    // A box grows with its text, beyond the screen if need be, and its OK button with it: a
    // reminder of a whole page could then never be acknowledged. What does not fit is shown in
    // part, and whole in the details, which scroll.
    static void setText(QMessageBox &box, const QString &text)
    {
        const QFontMetrics metrics(box.font());
        const QSize screen = box.screen()->availableGeometry().size();
        const QString beginning = beginningThatFits(
            text, [&](const QString &shown) { return fitsMessageBox(shown, metrics, screen); });
        box.setText(beginning);
        if (beginning != text)
            box.setDetailedText(text);
    }

    // As exec() does, but the box is shown without the keyboard, which it takes only once the
    // user has paused. Nothing else the alert does comes before the box is on its way to the
    // screen: the reading of the user's stillness, the screen's waking and the rest follow.
    void runAlert(QMessageBox &box, std::function<void()> onScreen)
    {
        box.winId();
        const ScreenArrival arrival(*box.windowHandle(), std::move(onScreen));
        QEventLoop loop;
        QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
        GuardedBox guard(box, *m_clock);
        box.setAttribute(Qt::WA_ShowWithoutActivating);
        box.show();
        KeyboardFollower keyboard(box, *m_idle, [&guard] { guard.keyboardCame(); });
        m_wakeScreen();
        keyboard.boxShown();
        loop.exec(QEventLoop::DialogExec);
    }

    std::shared_ptr<const Clock> m_clock;
    std::unique_ptr<IdleClock> m_idle;
    std::function<void()> m_wakeScreen;
    // The alert's box for that title, built and given its window ahead.
    std::unique_ptr<QMessageBox> m_ready;
    QString m_readyTitle;
    QTimer m_buildAhead;
};

} // namespace

std::unique_ptr<MessageBox> desktopMessageBox(std::shared_ptr<const Clock> clock,
                                              std::unique_ptr<IdleClock> idle,
                                              std::function<void()> wakeScreen)
{
    return std::make_unique<DesktopMessageBox>(std::move(clock), std::move(idle),
                                               std::move(wakeScreen));
}

} // namespace ticora

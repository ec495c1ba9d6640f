// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_box.h"

#include "acknowledgement_guard.h"
#include "screen_wake.h"
#include "text_fitting.h"
#include "x11_focus.h"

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

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ticora {

namespace {

// While an alert's box is guarded, the keys and clicks that reach it, and the window manager's
// request to close it, are held back; its OK is greyed until the guard lets them through, and
// then takes the focus, so that a screen reader's user hears where Enter now goes.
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
        // Told a shortcut is wanted here, Qt looks no further for one.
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
        m_ok->setFocus(Qt::OtherFocusReason);
    }

    QMessageBox &m_box;
    const Clock &m_clock;
    AcknowledgementGuard m_guard;
    QPointer<QAbstractButton> m_ok;
    QTimer m_readyCheck;
    bool m_guarding = true;
};

class DesktopMessageBox final : public MessageBox {
    static constexpr int minimumBoxWidth = 260;
    static constexpr int buildAheadDelayMs = 100;
    // How often, and how many times, a box that comes unbidden asks again for the focus.
    static constexpr int focusRequestGapMs = 100;
    static constexpr int focusRequests = 20;

public:
    explicit DesktopMessageBox(std::shared_ptr<const Clock> clock)
        : m_clock(std::move(clock))
    {
        m_buildAhead.setSingleShot(true);
        // A box's build, and its window's, take milliseconds the due second should not wait
        // for. A process's first box takes tens of them, which the click that asked for it
        // should not wait for either: the click's look reaches the screen only once the event
        // loop has gone idle, so a build on its next pass would hold it up. A tenth of a second
        // later it is long drawn; an alert due sooner builds its own box.
        QObject::connect(&m_buildAhead, &QTimer::timeout, &m_buildAhead, [this] {
            m_ready = build(m_readyStyle, m_readyTitle, true);
            m_ready->winId();
#ifdef __GLIBC__
            // Building it takes some 800 KiB more on the heap than the box keeps, which glibc
            // would otherwise hold on to for as long as the reminder waits, perhaps a day.
            malloc_trim(0);
#endif
        });
    }

    void prepare(int style, const QString &title) override
    {
        m_ready.reset();
        m_readyStyle = style;
        m_readyTitle = title;
        m_buildAhead.start(buildAheadDelayMs);
    }

    int show(const QString &text, int style, const QString &title) override
    {
        // The box asked for ahead is one that comes unbidden; any other answers the user.
        const bool unbidden = m_readyStyle == style && m_readyTitle == title;
        // Taken out before it shows, so that a box opened while this one waits builds its own.
        std::unique_ptr<QMessageBox> box;
        if (unbidden) {
            m_buildAhead.stop();
            box = std::move(m_ready);
        }
        if (!box)
            box = build(style, title, unbidden);
        // A box grows with its text, beyond the screen if need be, and its OK button with it:
        // a reminder of a whole page could then never be acknowledged. What does not fit is
        // shown in part, and whole in the details, which scroll.
        const QFontMetrics metrics(box->font());
        const QSize screen = box->screen()->availableGeometry().size();
        const QString beginning = beginningThatFits(
            text, [&](const QString &shown) { return fitsMessageBox(shown, metrics, screen); });
        box->setText(beginning);
        if (beginning != text)
            box->setDetailedText(text);
        if (unbidden)
            runUnbidden(*box);
        else
            box->exec();
        // OK is its only answer, the details button only shows the text: however the box was
        // closed, that was the answer.
        return 0;
    }

private:
    static std::unique_ptr<QMessageBox> build(int style, const QString &title, bool unbidden)
    {
        // The box has no parent so that it shows even while the window sits in the tray.
        auto box = std::make_unique<QMessageBox>(style == 16 ? QMessageBox::Critical
                                                             : QMessageBox::Information,
                                                 title, QString(), QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        // Sized to its text alone, a short reminder makes a box so narrow that the window
        // manager cuts its title down to a letter.
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
            grid->addItem(new QSpacerItem(minimumBoxWidth, 0), grid->rowCount(), 0, 1,
                          grid->columnCount());
        box->setWindowModality(Qt::ApplicationModal);
        // Set before its window is made: on a window that exists already, Qt makes it anew.
        box->setWindowFlag(Qt::WindowStaysOnTopHint, unbidden);
        box->setWindowIcon(QApplication::windowIcon());
        box->ensurePolished();
        return box;
    }

    // As exec() does, but the box is shown only once the program knows the X server's present
    // time, so that the window manager lets it in front of the program the user is at work in.
    // A key the user types meanwhile may still keep the focus from it: GNOME decides a moment
    // after the box is mapped, with the time it was mapped with. So it asks again, each time
    // with the time of then, until it has the focus.
    void runUnbidden(QMessageBox &box)
    {
        box.winId();
        QEventLoop loop;
        QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
        std::unique_ptr<GuardedBox> guard;
        QTimer askAgain;
        askAgain.setInterval(focusRequestGapMs);
        int requestsLeft = focusRequests;
        QObject::connect(&askAgain, &QTimer::timeout, &box, [&] {
            if (hasKeyboardFocus(box) || --requestsLeft < 0) {
                askAgain.stop();
                return;
            }
            afterServerTimeTaken(box, [&box](quint32 now) { askForFocus(box, now); });
        });
        afterServerTimeTaken(box, [&](quint32) {
            guard = std::make_unique<GuardedBox>(box, *m_clock);
            box.show();
            wakeTheScreen();
            askAgain.start();
        });
        loop.exec(QEventLoop::DialogExec);
    }

    std::shared_ptr<const Clock> m_clock;
    // The box the next show() of this style and title opens, built and given its window ahead.
    std::unique_ptr<QMessageBox> m_ready;
    int m_readyStyle = 0;
    QString m_readyTitle;
    QTimer m_buildAhead;
};

} // namespace

std::unique_ptr<MessageBox> desktopMessageBox(std::shared_ptr<const Clock> clock)
{
    return std::make_unique<DesktopMessageBox>(std::move(clock));
}

} // namespace ticora

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"
#include "platform/alert/acknowledgement_guard.h"
#include "platform/alert/message_box.h"
#include "platform/desktop/idle_clock.h"
#include "texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QExposeEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace ticora;
using namespace ticora::testing;

namespace {

const QString alertTitle = u"Ticora"_s;

bool onScreen(const QWidget *widget)
{
    const QRect screen = widget->screen()->availableGeometry();
    return screen.contains(widget->window()->frameGeometry())
           && screen.contains(QRect(widget->mapToGlobal(QPoint()), widget->size()));
}

QMessageBox *shownBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

QMessageBox *hiddenBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && !box->isVisible())
            return box;
    }
    return nullptr;
}

// Shows the box as the program does and, once it is up, runs whileUp on it; a box that
// whileUp leaves open is closed after it, and reported open. Returns whether it was. An alert's
// box calls onScreen as it reaches the screen.
bool showing(
    MessageBox &boxes, const QString &text, BoxKind kind, const QString &title,
    const std::function<void(QMessageBox &)> &whileUp,
    const std::function<void()> &onScreen = [] {})
{
    bool leftOpen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QMessageBox *box = shownBox();
        if (!box)
            return;
        poll.stop();
        const QPointer<QMessageBox> alive = box;
        whileUp(*box);
        leftOpen = alive && alive->isVisible();
        if (leftOpen)
            alive->done(0);
    });
    poll.start();
    if (kind == BoxKind::Alert)
        boxes.showAlert(text, title, onScreen);
    else
        boxes.showError(text, title);
    return leftOpen;
}

// What a message box looked like on the screen while it was open.
struct SeenBox {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString detailedText;
    const QMessageBox *box = nullptr;
    int answerButtons = 0;
    bool staysOnTop = false;
    bool fitsClosed = false;
    bool fitsOpened = false;
};

// Looks at the box, opens its details if it has any, and closes it with a mouse click on OK,
// as a user would, once it is ready for one.
SeenBox lookAndClickOk(MessageBox &boxes, FakeClock &clock, const QString &text, BoxKind kind,
                       const QString &title)
{
    SeenBox seen;
    const bool leftOpen = showing(boxes, text, kind, title, [&](QMessageBox &box) {
        clock.advanceMs(AcknowledgementGuard::settleMs);
        QAbstractButton *ok = box.button(QMessageBox::Ok);
        seen.box = &box;
        seen.title = box.windowTitle();
        seen.icon = box.icon();
        seen.text = box.text();
        seen.detailedText = box.detailedText();
        seen.staysOnTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        for (QAbstractButton *button : box.buttons())
            seen.answerButtons += box.buttonRole(button) != QMessageBox::ActionRole;
        seen.fitsClosed = onScreen(ok);
        for (QAbstractButton *button : box.buttons()) {
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                QTest::mouseClick(button, Qt::LeftButton);
        }
        seen.fitsOpened = onScreen(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    if (leftOpen)
        qWarning("a click on OK left the box open");
    return seen;
}

// What reaches the box, as its user's keyboard, mouse and window manager deliver it.
enum class Action { Enter, Space, Escape, Shift, ClickOk, CloseButton };

void act(QMessageBox &box, Action action)
{
    QWindow *window = box.windowHandle();
    switch (action) {
    case Action::Enter:
        QTest::keyClick(window, Qt::Key_Return);
        break;
    case Action::Space:
        QTest::keyClick(window, Qt::Key_Space);
        break;
    case Action::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    case Action::Shift:
        QTest::keyClick(window, Qt::Key_Shift);
        break;
    case Action::ClickOk:
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        break;
    case Action::CloseButton:
        box.close();
        break;
    }
}

// The user's stillness as the test sets it; none by default, as on a desktop that keeps no
// count. Notes whether the box was up at each reading.
class FakeIdleClock final : public IdleClock {
public:
    explicit FakeIdleClock(IdleReading reading = IdleReading::noClock(),
                           QStringList *happenings = nullptr, bool mayMissPauses = false)
        : m_reading(reading)
        , m_happenings(happenings)
        , m_mayMissPauses(mayMissPauses)
    {}

    bool mayMissPauses() const override { return m_mayMissPauses; }

    void read(QObject *, Answer answer) override
    {
        if (m_happenings)
            *m_happenings << (shownBox() ? u"read, the box up"_s : u"read, no box"_s);
        answer(m_reading);
    }

private:
    IdleReading m_reading;
    QStringList *m_happenings;
    bool m_mayMissPauses;
};

void noWake() {}

struct Step {
    qint64 afterMs; // since the step before, the first since the box came up
    Action action;
};

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(QList<Step>)

class MessageBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever the text, the alert's OK button is on the screen and closes it. A text too big
    // for the screen shows its beginning, and whole in the details; the box keeps its title,
    // its icon and its one answer, OK.
    void alertBoxFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << u"该喝水了"_s << true;
        QTest::newRow("emoji") << u"⏰ 喝水 😀 👨‍👩‍👧 🇨🇳"_s << true;
        QTest::newRow("right to left") << u"موعد الاجتماع בשעה שלוש"_s << true;
        QTest::newRow("100,000 letters") << QString(100000, u'x') << false;
        QTest::newRow("100,000 Chinese") << QString(100000, u'字') << false;
        QTest::newRow("100,000 words") << u"stand up "_s.repeated(11111) << false;
        QTest::newRow("5,000 lines") << manyLines(5000) << false;
        QTest::newRow("many emoji") << u"😀"_s.repeated(50000) << false;
        QTest::newRow("many accents") << u"e\u0301"_s.repeated(50000) << false;
        QTest::newRow("long right to left") << u"שלום עולם "_s.repeated(10000) << false;
    }
    void alertBoxFitsTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        auto clock = std::make_shared<FakeClock>(QDateTime());
        const std::unique_ptr<MessageBox> boxes
            = desktopMessageBox(clock, std::make_unique<FakeIdleClock>(), noWake);
        boxes->prepareAlert(alertTitle);
        const SeenBox seen = lookAndClickOk(*boxes, *clock, text, BoxKind::Alert, alertTitle);
        QCOMPARE(seen.title, alertTitle);
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.answerButtons, 1);
        QVERIFY(seen.fitsClosed);
        QVERIFY(seen.fitsOpened);
        if (whole) {
            QCOMPARE(seen.text, text);
            QCOMPARE(seen.detailedText, QString());
            return;
        }
        QCOMPARE(seen.detailedText, text);
        QVERIFY(seen.text.endsWith(u'…'));
        const QString beginning = seen.text.chopped(1);
        QVERIFY(text.startsWith(beginning));
        QVERIFY2(beginning.size() > 20, qPrintable(QString::number(beginning.size())));
        // Cut between whole characters: no half of a surrogate pair, no accent left behind.
        const QChar next = text.at(beginning.size());
        QVERIFY(!next.isLowSurrogate());
        QVERIFY(next.category() != QChar::Mark_NonSpacing);
    }

    // The alert's box is built ahead at arming, window and all, and kept above other windows;
    // the next alert shows that very box with its text, once. A box of another kind meanwhile
    // is one of its own.
    void aBoxBuiltAheadShowsOnce()
    {
        auto clock = std::make_shared<FakeClock>(QDateTime());
        const std::unique_ptr<MessageBox> boxes
            = desktopMessageBox(clock, std::make_unique<FakeIdleClock>(), noWake);
        boxes->prepareAlert(alertTitle);
        QTRY_VERIFY(hiddenBox());
        const QPointer<QMessageBox> ahead = hiddenBox();
        const void *const aheadAddress = ahead.data();
        QVERIFY(ahead->testAttribute(Qt::WA_WState_Created));
        QVERIFY(ahead->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        const SeenBox error
            = lookAndClickOk(*boxes, *clock, u"请输入完整信息！"_s, BoxKind::Error, u"错误"_s);
        QCOMPARE(error.title, u"错误"_s);
        QCOMPARE(error.icon, QMessageBox::Critical);
        QVERIFY(!error.staysOnTop);
        QVERIFY(error.box != ahead);
        QVERIFY(ahead);

        // A text bigger than the screen, which the box built before it must still fit.
        const QString text = manyLines(5000);
        const SeenBox alert = lookAndClickOk(*boxes, *clock, text, BoxKind::Alert, alertTitle);
        QVERIFY(alert.box == aheadAddress); // gone now; its address only names it
        QCOMPARE(alert.title, alertTitle);
        QCOMPARE(alert.icon, QMessageBox::Information);
        QCOMPARE(alert.detailedText, text);
        QVERIFY(alert.staysOnTop);
        QVERIFY(alert.fitsClosed);
        QVERIFY(alert.fitsOpened);
        QVERIFY(!ahead);

        const SeenBox next
            = lookAndClickOk(*boxes, *clock, u"stand up"_s, BoxKind::Alert, alertTitle);
        QCOMPARE(next.text, u"stand up"_s);
        QCOMPARE(next.detailedText, QString());
    }

    // The alert answers no key or click until its user has paused: each way of closing it does
    // nothing at first, and closes it once it is ready. Its OK is greyed until then, and then
    // has the focus.
    void alertClosesOnlyOnceReady_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("closedBy"); // the step that closes it; -1: none
        const qint64 settle = AcknowledgementGuard::settleMs;
        const qint64 pause = AcknowledgementGuard::pauseMs;
        for (const auto &[name, action] :
             {std::pair{"Enter", Action::Enter}, std::pair{"Space", Action::Space},
              std::pair{"Esc", Action::Escape}, std::pair{"a click on OK", Action::ClickOk},
              std::pair{"the close button", Action::CloseButton}}) {
            QTest::addRow("%s at once, then once ready", name)
                << QList<Step>{{0, action}, {settle, action}} << 1;
            QTest::addRow("%s at once, again just before it is ready, then after a pause", name)
                << QList<Step>{{0, action}, {settle - 1, action}, {pause, action}} << 2;
            QTest::addRow("%s once ready", name) << QList<Step>{{settle, action}} << 0;
        }
        // Typing at 11 keys a second, spaces and Enter among them, from the moment it is up.
        QList<Step> typing;
        for (int key = 0; key < 33; ++key)
            typing.push_back({90, key % 5 == 4 ? Action::Space : Action::Enter});
        typing.front().afterMs = 0;
        QTest::newRow("typing on") << typing << -1;
        QTest::newRow("typing on, then Enter after a pause")
            << (typing + QList<Step>{{pause, Action::Enter}}) << int(typing.size());
        QTest::newRow("clicks where OK comes up, in its first half second")
            << QList<Step>{{0, Action::ClickOk}, {250, Action::ClickOk}, {250, Action::ClickOk}}
            << -1;
    }
    void alertClosesOnlyOnceReady()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, closedBy);
        auto clock = std::make_shared<FakeClock>(QDateTime());
        const std::unique_ptr<MessageBox> boxes
            = desktopMessageBox(clock, std::make_unique<FakeIdleClock>(), noWake);
        boxes->prepareAlert(alertTitle);
        int closedAt = -1;
        QList<bool> okEnabled;
        bool focusOnOkOnceEnabled = true;
        showing(*boxes, u"开会了"_s, BoxKind::Alert, alertTitle, [&](QMessageBox &box) {
            const QPointer<QMessageBox> alive = &box;
            QAbstractButton *ok = box.button(QMessageBox::Ok);
            QVERIFY(!ok->isEnabled());
            for (int i = 0; i < steps.size() && closedAt < 0; ++i) {
                clock->advanceMs(steps[i].afterMs);
                act(box, steps[i].action);
                if (!alive || !alive->isVisible()) {
                    closedAt = i;
                    break;
                }
                okEnabled << ok->isEnabled();
                if (ok->isEnabled() && QApplication::focusWidget() != ok)
                    focusOnOkOnceEnabled = false;
            }
        });
        QCOMPARE(closedAt, closedBy);
        // Greyed for as long as it answered nothing.
        QCOMPARE(okEnabled, QList<bool>(okEnabled.size(), false));
        QVERIFY(focusOnOkOnceEnabled);
    }

    // A key that does nothing once the box is ready shows it ready, OK given the focus, and
    // leaves it open.
    void readyShowsOkWithTheFocus()
    {
        auto clock = std::make_shared<FakeClock>(QDateTime());
        const std::unique_ptr<MessageBox> boxes
            = desktopMessageBox(clock, std::make_unique<FakeIdleClock>(), noWake);
        boxes->prepareAlert(alertTitle);
        bool enabled = false;
        bool focused = false;
        const bool leftOpen
            = showing(*boxes, u"开会了"_s, BoxKind::Alert, alertTitle, [&](QMessageBox &box) {
                  clock->advanceMs(AcknowledgementGuard::settleMs);
                  act(box, Action::Shift);
                  enabled = box.button(QMessageBox::Ok)->isEnabled();
                  focused = QApplication::focusWidget() == box.button(QMessageBox::Ok);
              });
        QVERIFY(leftOpen);
        QVERIFY(enabled);
        QVERIFY(focused);
    }

    // Nothing stands before the box's showing. Lighting the screen for it counts as the user's
    // activity (the X server's count starts over): the user's stillness is first read before
    // that, and read again while the user is busy.
    void theBoxShowsFirstAndIdleIsReadBeforeTheScreenIsLit()
    {
        auto clock = std::make_shared<FakeClock>(QDateTime());
        QStringList happenings;
        const std::unique_ptr<MessageBox> boxes = desktopMessageBox(
            clock, std::make_unique<FakeIdleClock>(IdleReading::still(0), &happenings),
            [&] { happenings << (shownBox() ? u"lit, the box up"_s : u"lit, no box"_s); });
        boxes->prepareAlert(alertTitle);
        showing(*boxes, u"开会了"_s, BoxKind::Alert, alertTitle,
                [&](QMessageBox &) { QTRY_VERIFY(happenings.size() >= 3); });
        QCOMPARE(happenings.mid(0, 3),
                 (QStringList{u"read, the box up"_s, u"lit, the box up"_s, u"read, the box up"_s}));
    }

    // The music waits for its box: the box tells once that it has reached the screen, as its
    // window is exposed, not as it is asked to show.
    void theBoxTellsOnceThatItHasReachedTheScreen()
    {
        auto clock = std::make_shared<FakeClock>(QDateTime());
        const std::unique_ptr<MessageBox> boxes
            = desktopMessageBox(clock, std::make_unique<FakeIdleClock>(), noWake);
        boxes->prepareAlert(alertTitle);
        int arrivals = 0;
        bool exposedOnArrival = false;
        showing(
            *boxes, u"开会了"_s, BoxKind::Alert, alertTitle,
            [&](QMessageBox &box) {
                QTRY_COMPARE(arrivals, 1);
                // Exposed again, as a window is when it is covered and uncovered.
                QExposeEvent again(QRegion(QRect(QPoint(), box.size())));
                QCoreApplication::sendEvent(box.windowHandle(), &again);
            },
            [&] {
                const QMessageBox *box = shownBox();
                exposedOnArrival = box && box->windowHandle()->isExposed();
                ++arrivals;
            });
        QCOMPARE(arrivals, 1);
        QVERIFY(exposedOnArrival);
    }

    // While the user types, the box takes no focus; but where the idle clock may miss a pause
    // (an idle inhibitor held), the box is one the user can give the focus to all the same.
    void withinReachWhereAPauseMayGoUnseen_data()
    {
        QTest::addColumn<bool>("mayMissPauses");
        QTest::newRow("every pause seen") << false;
        QTest::newRow("a pause may go unseen") << true;
    }

    void withinReachWhereAPauseMayGoUnseen()
    {
        QFETCH(bool, mayMissPauses);
        auto clock = std::make_shared<FakeClock>(QDateTime());
        QStringList readings;
        const std::unique_ptr<MessageBox> boxes = desktopMessageBox(
            clock, std::make_unique<FakeIdleClock>(IdleReading::still(0), &readings, mayMissPauses),
            noWake);
        bool takesFocus = false;
        showing(*boxes, u"开会了"_s, BoxKind::Alert, alertTitle, [&](QMessageBox &box) {
            QTRY_VERIFY(readings.size() >= 2);
            takesFocus = !box.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
        });
        QCOMPARE(takesFocus, mayMissPauses);
    }

    // The error box answers the user's own click on 确定: OK works at once.
    void errorBoxClosesAtOnce_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("Enter") << Action::Enter;
        QTest::newRow("Space") << Action::Space;
        QTest::newRow("Esc") << Action::Escape;
        QTest::newRow("a click on OK") << Action::ClickOk;
        QTest::newRow("the close button") << Action::CloseButton;
    }
    void errorBoxClosesAtOnce()
    {
        QFETCH(Action, action);
        auto clock = std::make_shared<FakeClock>(QDateTime());
        const std::unique_ptr<MessageBox> boxes
            = desktopMessageBox(clock, std::make_unique<FakeIdleClock>(), noWake);
        boxes->prepareAlert(alertTitle);
        bool okEnabled = false;
        const bool leftOpen = showing(*boxes, u"请输入完整信息！"_s, BoxKind::Error, u"错误"_s,
                                      [&](QMessageBox &box) {
                                          okEnabled = box.button(QMessageBox::Ok)->isEnabled();
                                          act(box, action);
                                      });
        QVERIFY(okEnabled);
        QVERIFY(!leftOpen);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"

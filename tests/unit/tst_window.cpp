// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "clock/clock_line.h"
#include "credits/credits.h"
#include "fixture.h"
#include "platform/desktop/file_dialog.h"
#include "ui/window_definition.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace ticora;
using namespace ticora::testing;

namespace {

// Turns a control kind into a readable word for the QVERIFY2 failure messages below; kinds checked
// with qobject_cast name the Qt class they must be.
const char *kindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::FileDialog:
        return "file dialog";
    case ControlKind::Button:
        return "QPushButton";
    case ControlKind::EditBox:
        return "edit box";
    case ControlKind::Label:
        return "QLabel";
    case ControlKind::Timer:
        return "timer";
    case ControlKind::GroupBox:
        return "QGroupBox";
    }
    // Reached only by a value outside the enumerators; an empty literal still gives QVERIFY2 a
    // valid message pointer.
    return "";
}

} // namespace

// Each private slot is one Qt Test case, and a slot ending in _data feeds its rows to the slot of
// the same name; almost every case builds its own Fixture, so no window state carries from one
// case to the next.
class WindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowAttributes()
    {
        Fixture f;
        QWidget *window = f.platform->window();
        QCOMPARE(window->windowTitle(), u"TicoraV2.0"_s);
        QCOMPARE(window->size(), QSize(278, 242));
        QCOMPARE(window->minimumSize(), window->maximumSize()); // not resizable
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
        // One 32 by 32 size, the same single image size that the next case finds in the icon
        // resource.
        QCOMPARE(window->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    }

    // Reads the icon resource and checks its header by fixed offsets: the first six bytes, then
    // the single directory entry that follows them.
    void programIconIsTheIcoFile()
    {
        QFile ico(u":/ticora/ticora.ico"_s);
        QVERIFY(ico.open(QIODevice::ReadOnly));
        const QByteArray bytes = ico.readAll();
        QCOMPARE(bytes.size(), 2238);
        QCOMPARE(bytes.left(6), QByteArray("\0\0\1\0\1\0", 6)); // an icon file with one image
        QCOMPARE(quint8(bytes[0x06]), quint8(32));
        QCOMPARE(quint8(bytes[0x07]), quint8(32));
        QCOMPARE(quint8(bytes[0x0c]), quint8(8)); // bits per pixel: 256 colours
        // The directory entry's 32-bit little-endian image length; 2216 plus the 6-byte header and
        // 16-byte entry gives 22 + 2216 = 2238, the whole file size checked above.
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 0x0e), quint32(2216));
    }

    // Every control of the definition exists with its kind, parent, place, text and colour.
    void controlsMatchTheDefinition()
    {
        Fixture f;
        for (const ControlDefinition &c : controlDefinitions) {
            const QString name = c.name.toString();
            QWidget *widget = f.platform->widget(name);
            // Timers and the file dialog are defined like controls but get no widget, so the
            // lookup must come back null for them.
            if (c.kind == ControlKind::Timer || c.kind == ControlKind::FileDialog) {
                QVERIFY2(!widget, qPrintable(name)); // no visible presence
                continue;
            }
            QVERIFY2(widget, qPrintable(name));
            // An empty parent name puts the control straight on the window; otherwise the parent
            // is found by its own name, so parents resolve like any other control.
            QWidget *parent = c.parent.isEmpty() ? f.platform->window()
                                                 : f.platform->widget(c.parent.toString());
            QCOMPARE(widget->parentWidget(), parent);
            // geometry() is relative to the parent, so definition positions are parent-relative
            // too; controlsSitWhereTheWindowShowsThem checks the same controls in window
            // coordinates.
            QCOMPARE(widget->geometry(), QRect(c.position, c.size));
            switch (c.kind) {
            case ControlKind::Label:
                QVERIFY2(qobject_cast<QLabel *>(widget), kindName(c.kind));
                // Labels and group boxes are read through the platform's caption, buttons through
                // their own text, so both paths are tied to the definition.
                QCOMPARE(f.platform->caption(name), c.text.toString());
                break;
            case ControlKind::GroupBox:
                QVERIFY2(qobject_cast<QGroupBox *>(widget), kindName(c.kind));
                QCOMPARE(f.platform->caption(name), c.text.toString());
                break;
            case ControlKind::Button:
                QVERIFY2(qobject_cast<QPushButton *>(widget), kindName(c.kind));
                QCOMPARE(static_cast<QPushButton *>(widget)->text(), c.text.toString());
                // Only the control flagged isDefaultButton may take Enter as the default;
                // enterPressesTheDefaultButton relies on this.
                QCOMPARE(static_cast<QPushButton *>(widget)->isDefault(), c.isDefaultButton);
                QVERIFY(widget->isEnabled());
                break;
            case ControlKind::EditBox:
                QCOMPARE(f.platform->content(name), QString());
                // bool of the cast is true only for a QPlainTextEdit, so multi-line definitions
                // must become one and single-line ones must not.
                QCOMPARE(bool(qobject_cast<QPlainTextEdit *>(widget)), c.edit.multiLine);
                break;
            case ControlKind::Timer:
            case ControlKind::FileDialog:
                break;
            }
            // textColour is optional; a control without one keeps whatever palette it inherits and
            // is not checked.
            if (c.textColour)
                QCOMPARE(widget->palette().color(QPalette::WindowText), QColor(*c.textColour));
        }
    }

    // Handlers reach every control, timers and dialogs too, by its name alone.
    void everyControlHasANameOfItsOwn()
    {
        // QStringView keys compare by content, so two definitions spelling the same name collide
        // even if stored apart; the failing name is printed.
        QSet<QStringView> names;
        for (const ControlDefinition &c : controlDefinitions) {
            QVERIFY2(!names.contains(c.name), qPrintable(c.name.toString()));
            names.insert(c.name);
        }
    }

    // Positions are in window coordinates; an empty text is compared only on labels and buttons,
    // and an invalid QColor skips the colour check.
    void controlsSitWhereTheWindowShowsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("inWindow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("browse") << u"按钮3"_s << QPoint(224, 144) << u"浏览"_s << QColor();
        QTest::newRow("music path") << u"编辑框5"_s << QPoint(80, 144) << QString() << QColor();
        QTest::newRow("music label")
            << u"标签9"_s << QPoint(16, 143) << u"播放音乐："_s << QColor(Qt::black);
        QTest::newRow("link") << u"标签10"_s << QPoint(160, 216) << u"https://orvelle.dev"_s
                              << QColor(0, 0, 255);
        QTest::newRow("author") << u"标签8"_s << QPoint(78, 216) << u"Orvelle"_s
                                << QColor(255, 0, 0);
        // The clock line is a label, so its text is checked too, and is empty because this Fixture
        // is never shown and start-up never runs.
        QTest::newRow("clock line")
            << u"标签7"_s << QPoint(32, 10) << QString() << QColor(0, 0, 255);
        QTest::newRow("arm") << u"按钮1"_s << QPoint(63, 187) << u"确定"_s << QColor();
        QTest::newRow("disarm") << u"按钮2"_s << QPoint(159, 187) << u"取消"_s << QColor();
        QTest::newRow("hour") << u"编辑框1"_s << QPoint(78, 57) << QString() << QColor();
        QTest::newRow("group") << u"分组框1"_s << QPoint(8, 40) << u"时间设定"_s
                               << QColor(Qt::black);
    }
    void controlsSitWhereTheWindowShowsThem()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, inWindow);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        Fixture f;
        QWidget *widget = f.platform->widget(name);
        // mapTo adds up the offsets of every parent, so a control placed inside the group box is
        // still checked against where it appears in the window.
        QCOMPARE(widget->mapTo(f.platform->window(), QPoint(0, 0)), inWindow);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), text);
        if (colour.isValid())
            QCOMPARE(widget->palette().color(QPalette::WindowText), colour);
    }

    // The group box frames the rows without hiding them: they lie above it.
    void groupBoxLiesBeneathTheRowsItFrames()
    {
        // Among a widget's children, later entries are stacked above earlier ones, so a row listed
        // after the group box is drawn over its frame.
        Fixture f;
        const auto siblings = f.platform->window()->children();
        const auto group = siblings.indexOf(f.platform->widget(u"分组框1"_s));
        // indexOf gives -1 for a widget that is not a direct child of the window, so this also
        // fails if a row were placed inside the group box instead of beside it.
        for (const QString &name : {u"标签1"_s, u"编辑框1"_s, u"编辑框4"_s, u"标签5"_s})
            QVERIFY2(siblings.indexOf(f.platform->widget(name)) > group, qPrintable(name));
    }

    void editBoxSettings()
    {
        Fixture f;
        for (const QString &name : {u"编辑框1"_s, u"编辑框2"_s, u"编辑框3"_s}) {
            auto *box = qobject_cast<QLineEdit *>(f.platform->widget(name));
            QVERIFY(box);
            QCOMPARE(box->alignment(), Qt::AlignCenter);
            // Signs, letters, a dot and a space are typed; only digits and the leading minus
            // survive, giving -123.
            QTest::keyClicks(box, u"-1a2.3 x"_s);
            QCOMPARE(box->text(), u"-123"_s); // only an integer gets in
        }
        auto *text = qobject_cast<QPlainTextEdit *>(f.platform->widget(u"编辑框4"_s));
        QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QTest::keyClicks(text, u"a"_s);
        // Return in the multi-line box breaks the line, so the content read back is "a", newline,
        // "b".
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, u"b"_s);
        QCOMPARE(f.platform->content(u"编辑框4"_s), u"a\nb"_s);
        auto *path = qobject_cast<QLineEdit *>(f.platform->widget(u"编辑框5"_s));
        // The path box has no validator, so spaces and # in a file path must pass through
        // unchanged.
        QVERIFY(!path->validator());
        QTest::keyClicks(path, u"/tmp/a b#.mp3"_s);
        QCOMPARE(f.platform->content(u"编辑框5"_s), u"/tmp/a b#.mp3"_s);
    }

    // The window's texts are drawn in full at the program's font: nothing is clipped.
    void captionsFitTheirControls()
    {
        Fixture f;
        // The themed look is set first so the labels are measured at the font they show with it.
        f.platform->setThemedLook(LookStyle::Themed);
        for (const ControlDefinition &c : controlDefinitions) {
            auto *label = qobject_cast<QLabel *>(f.platform->widget(c.name.toString()));
            if (!label)
                continue;
            // Size of the label's current text on one line; a label whose text is still empty
            // needs nothing and passes.
            const QSize needed = label->fontMetrics().size(Qt::TextSingleLine, label->text());
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                     qPrintable(
                         u"%1 needs %2x%3"_s.arg(c.name).arg(needed.width()).arg(needed.height())));
        }
        // Before the window is shown the clock line is empty, so it is filled with a two-digit
        // date and time to measure its widest usual width.
        f.platform->setCaption(
            u"标签7"_s,
            u"当前时间："_s + dateTimeText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58))));
        auto *clockLine = static_cast<QLabel *>(f.platform->widget(u"标签7"_s));
        QVERIFY(clockLine->fontMetrics().horizontalAdvance(clockLine->text())
                <= clockLine->width());
        for (const QString &name : {u"按钮1"_s, u"按钮2"_s, u"按钮3"_s}) {
            auto *button = static_cast<QPushButton *>(f.platform->widget(name));
            // Each button must leave at least 8 pixels beyond its text's advance.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                     qPrintable(name));
        }
    }

    // The Chinese captions come from the small font built into the program, which holds every
    // character of them; the desktop's font still leads, so line metrics and Latin text are its.
    void captionsComeFromTheBuiltInFont()
    {
        Fixture f;
        const QFont font = f.platform->window()->font();
        // Two families: the first is the desktop's and leads, the last is the built-in one used
        // for characters the first lacks.
        QCOMPARE(font.families().size(), 2);
        const QString captions = font.families().constLast();
        QCOMPARE(captions, u"Ticora Captions"_s);
        QFont desktops = font;
        desktops.setFamilies({font.families().constFirst()});
        // Adding the fallback family must not change which family resolves first, nor the ascent
        // and line height below.
        QCOMPARE(QFontInfo(font).family(), QFontInfo(desktops).family());
        QCOMPARE(QFontMetricsF(font).ascent(), QFontMetricsF(desktops).ascent());
        QCOMPARE(QFontMetricsF(font).height(), QFontMetricsF(desktops).height());
        // Loading the captions family by name and reading back the same family name shows the
        // built-in font was found rather than a substitute.
        const QRawFont captionFont = QRawFont::fromFont(QFont(captions));
        QCOMPARE(captionFont.familyName(), captions);
        // The clock prefix is added by hand because it is set at run time and is not part of any
        // definition's text.
        QString texts = u"当前时间："_s;
        for (const ControlDefinition &c : controlDefinitions)
            texts += c.text;
        for (const QChar c : std::as_const(texts)) {
            // Only characters above ASCII are checked; Latin text is left to the desktop font.
            if (c.unicode() > 0x7f)
                QVERIFY2(captionFont.supportsCharacter(c), qPrintable(QString(c)));
        }
    }

    void bindingsNameExistingControls()
    {
        for (const Binding &b : eventBindings) {
            // Finds the definition bound to this event by name; end() means no control of that
            // name.
            const auto defined
                = std::find_if(controlDefinitions.begin(), controlDefinitions.end(),
                               [&](const ControlDefinition &c) { return c.name == b.control; });
            // An empty control name binds the event to the window itself.
            const bool onWindow = b.control.isEmpty();
            QVERIFY2(onWindow || defined != controlDefinitions.end(),
                     qPrintable(b.control.toString()));
            // The variant's index is the position of the handler alternative it holds, so each
            // event is pinned to one handler shape.
            const std::size_t parameters = b.handler.index(); // none, one, three
            switch (b.event) {
            case Event::Created:
            case Event::SizeChanged:
                QVERIFY(onWindow);
                QCOMPARE(parameters, 0u);
                break;
            case Event::TrayEvent:
                QVERIFY(onWindow);
                QCOMPARE(parameters, 1u);
                break;
            case Event::Tick:
                QCOMPARE(defined->kind, ControlKind::Timer);
                QCOMPARE(parameters, 0u);
                break;
            case Event::Clicked:
                QCOMPARE(defined->kind, ControlKind::Button);
                QCOMPARE(parameters, 0u);
                break;
            case Event::ContentChanged:
                QCOMPARE(defined->kind, ControlKind::EditBox);
                QCOMPARE(parameters, 0u);
                break;
            case Event::LeftButtonPressed:
                QCOMPARE(defined->kind, ControlKind::Label);
                QCOMPARE(parameters, 2u);
                break;
            }
            // Each alternative is visited and must be a non-null handler.
            std::visit([](auto handler) { QVERIFY(handler); }, b.handler);
        }
    }

    void timersStartAsDefined()
    {
        Fixture f;
        // 时钟2 runs at 1000 ms from the start, while 时钟1 reports 0.
        QCOMPARE(f.platform->interval(u"时钟2"_s), 1000);
        QCOMPARE(f.platform->interval(u"时钟1"_s), 0);
    }

    // At the created event the boxes are still empty; start-up fills them from the clock.
    void startUpFillsClockLineAndTimeBoxes()
    {
        Fixture f;
        QStringList seenAtCreation;
        // The handler registered here records what the controls hold at creation, then calls
        // onWindowCreated itself so the real start-up still runs.
        f.platform->onCreated([&] {
            seenAtCreation << f.platform->caption(u"标签7"_s);
            for (const QString &name :
                 {u"编辑框1"_s, u"编辑框2"_s, u"编辑框3"_s, u"编辑框4"_s, u"编辑框5"_s})
                seenAtCreation << f.platform->content(name);
            onWindowCreated(*f.platform);
        });
        f.platform->showWindow();

        // Six empty strings: the clock line and the five boxes.
        QCOMPARE(seenAtCreation, QStringList(6, QString()));
        QVERIFY(f.platform->isWindowVisible());
        // The fixture's clock reads 2026-12-11 09:05:07; the boxes get 9, 5 and 7 with no leading
        // zeros, and the text box stays empty.
        QCOMPARE(f.platform->caption(u"标签7"_s), u"当前时间：2026-12-11 09:05:07"_s);
        QCOMPARE(f.platform->content(u"编辑框1"_s), u"9"_s);
        QCOMPARE(f.platform->content(u"编辑框2"_s), u"5"_s);
        QCOMPARE(f.platform->content(u"编辑框3"_s), u"7"_s);
        QCOMPARE(f.platform->content(u"编辑框4"_s), QString());
        QCOMPARE(f.tray->installedToolTip, u"TicoraV1.0"_s);
        QVERIFY(!f.tray->installedIcon.isNull());
    }

    // Each reading is its own: started as an hour ends, the boxes may straddle it, and no
    // correction is made.
    void eachTimeBoxReadsTheClockAfresh()
    {
        Fixture f(QDateTime(QDate(2026, 12, 11), QTime(9, 59, 58)));
        // Every clock read moves it on 1000: the caption reads 09:59:58, the hour box 09:59:59
        // giving 9, the minute box 10:00:00 giving 0, and the second box 10:00:01 giving 1.
        f.clock->stepOnRead = 1000;
        onWindowCreated(*f.platform);
        QCOMPARE(f.platform->caption(u"标签7"_s), u"当前时间：2026-12-11 09:59:58"_s);
        QCOMPARE(f.platform->content(u"编辑框1"_s), u"9"_s);
        QCOMPARE(f.platform->content(u"编辑框2"_s), u"0"_s);
        QCOMPARE(f.platform->content(u"编辑框3"_s), u"1"_s);
    }

    void clockLineFollowsEverySecond()
    {
        // Starting two seconds before midnight on 31 December, the three ticks cross both the day
        // and the year.
        Fixture f(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
        f.platform->showWindow();
        const QStringList expected{u"当前时间：2026-12-31 23:59:59"_s,
                                   u"当前时间：2027-01-01 00:00:00"_s,
                                   u"当前时间：2027-01-01 00:00:01"_s};
        for (const QString &line : expected) {
            f.nextSecond();
            QCOMPARE(f.platform->caption(u"标签7"_s), line);
        }
        // It keeps going while the window is hidden.
        f.platform->setWindowVisible(false);
        f.nextSecond();
        QCOMPARE(f.platform->caption(u"标签7"_s), u"当前时间：2027-01-01 00:00:02"_s);
    }

    void escapeOrCloseEndsTheProgram_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Esc") << true;
        QTest::newRow("close") << false;
    }
    void escapeOrCloseEndsTheProgram()
    {
        QFETCH(bool, byEscape);
        Fixture f;
        f.platform->showWindow();
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        // A zero-delay single shot runs only once the event loop below has started, so Esc or
        // close is sent while exec is running.
        QTimer::singleShot(0, f.platform->window(), [&] {
            if (byEscape)
                QTest::keyClick(f.platform->widget(u"编辑框1"_s), Qt::Key_Escape);
            else
                f.platform->window()->close();
        });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); }); // a hang fails
        // exec returns 0 only if the program ended itself; the fallback timer above exits with 1.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!f.platform->isWindowVisible());
    }

    // Enter in a time box arms, as the default button; Enter in the text box breaks the line,
    // and a greyed 确定 takes no Enter. The button goes down at once and clicks a moment later,
    // so a press that never came is seen at once.
    void enterPressesTheDefaultButton()
    {
        Fixture f;
        f.platform->showWindow();
        int clicks = 0;
        f.platform->onClicked(u"按钮1"_s, [&] { ++clicks; });
        QSignalSpy pressed(static_cast<QPushButton *>(f.platform->widget(u"按钮1"_s)),
                           &QAbstractButton::pressed);
        QTest::keyClick(f.platform->widget(u"编辑框2"_s), Qt::Key_Return);
        // The press is seen at once; the click follows later, so QTRY waits for it.
        QCOMPARE(pressed.size(), 1);
        QTRY_COMPARE(clicks, 1);
        QTest::keyClick(f.platform->widget(u"编辑框4"_s), Qt::Key_Return);
        // In the multi-line box Return only inserts a newline and presses no button.
        QCOMPARE(f.platform->content(u"编辑框4"_s), u"\n"_s);
        QCOMPARE(pressed.size(), 1);
        // With 按钮1 disabled, Enter in a time box neither presses nor clicks it.
        f.platform->setDisabled(u"按钮1"_s, true);
        QTest::keyClick(f.platform->widget(u"编辑框2"_s), Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(clicks, 1);
    }

    // The focus starts in the hour box, ready to be typed over, and Tab walks the window in
    // reading order; Shift+Tab walks it back.
    void focusFollowsReadingOrder()
    {
        Fixture f;
        f.platform->showWindow();
        f.platform->window()->activateWindow();
        // Focus checks mean nothing until the window is active, so the case waits for it.
        QVERIFY(QTest::qWaitForWindowActive(f.platform->window()));
        auto *hour = qobject_cast<QLineEdit *>(f.platform->widget(u"编辑框1"_s));
        QCOMPARE(QApplication::focusWidget(), hour);
        QVERIFY(!hour->text().isEmpty());
        // The whole hour text is selected, so typing replaces it.
        QCOMPARE(hour->selectedText(), hour->text());

        const QStringList forward{u"编辑框1"_s, u"编辑框2"_s, u"编辑框3"_s, u"编辑框4"_s,
                                  u"编辑框5"_s, u"按钮3"_s,   u"按钮1"_s,   u"按钮2"_s};
        // Returns an empty string for any focused widget outside the list, which then fails the
        // comparison.
        const auto focusedName = [&] {
            for (const QString &name : forward)
                if (f.platform->widget(name) == QApplication::focusWidget())
                    return name;
            return QString();
        };
        // i runs from 1 to 8 and i % 8 wraps, so the eighth Tab, from 按钮2, must come back to 编辑框1.
        for (qsizetype i = 1; i <= forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focusedName(), forward[i % forward.size()]);
        }
        // Focus starts back on 编辑框1, so the first Shift+Tab must reach 按钮2 at index 7 and the last
        // must return to index 0.
        for (qsizetype i = forward.size() - 1; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focusedName(), forward[i]);
        }
    }

    // What a screen reader reads for each control a user reaches; the captions stay as shown.
    void accessibleNamesAndRoles_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("label");
        // Roles are stored as int in the data columns and compared as int below.
        const int text = QAccessible::EditableText;
        const int button = QAccessible::Button;
        QTest::newRow("hour") << u"编辑框1"_s << u"提示时间：时"_s << u"提醒的时刻：小时，0 到 23"_s
                              << text << u"标签2"_s;
        QTest::newRow("minute") << u"编辑框2"_s << u"提示时间：分"_s
                                << u"提醒的时刻：分钟，0 到 59"_s << text << u"标签3"_s;
        QTest::newRow("second") << u"编辑框3"_s << u"提示时间：秒"_s << u"提醒的时刻：秒，0 到 59"_s
                                << text << u"标签4"_s;
        QTest::newRow("text") << u"编辑框4"_s << u"提示内容"_s << u"到时在提醒框里显示的文字"_s
                              << text << u"标签5"_s;
        QTest::newRow("music") << u"编辑框5"_s << u"播放音乐"_s
                               << u"到时播放的 MP3 文件的路径，可不填"_s << text << u"标签9"_s;
        QTest::newRow("browse") << u"按钮3"_s << u"浏览"_s << QString() << button << QString();
        QTest::newRow("arm") << u"按钮1"_s << u"确定"_s << QString() << button << QString();
        QTest::newRow("disarm") << u"按钮2"_s << u"取消"_s << QString() << button << QString();
        QTest::newRow("link") << u"标签10"_s << webAddress.toString()
                              << u"链接：按下即在浏览器中打开这个网址"_s << int(QAccessible::Link)
                              << QString();
    }
    void accessibleNamesAndRoles()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(int, role);
        QFETCH(QString, label);
        Fixture f;
        f.platform->showWindow();
        QWidget *widget = f.platform->widget(control);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Description), description);
        QCOMPARE(int(accessible->role()), role);
        // An empty label column means the control has no buddy label to check; otherwise that
        // label's buddy must be this very widget.
        if (!label.isEmpty()) {
            auto *buddyLabel = qobject_cast<QLabel *>(f.platform->widget(label));
            QCOMPARE(buddyLabel->buddy(), widget);
        }
    }

    // The clock line is read as the time it shows.
    void clockLineReadsAsTheTime()
    {
        Fixture f;
        f.platform->showWindow();
        QWidget *clockLine = f.platform->widget(u"标签7"_s);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(clockLine);
        QCOMPARE(accessible->text(QAccessible::Name), qobject_cast<QLabel *>(clockLine)->text());
        // Not empty because showing the window runs start-up, which fills the clock line.
        QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
        QCOMPARE(accessible->text(QAccessible::Description), u"当前的日期和时间"_s);
    }

    void nameFiltersForTheFileDialog_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("qtFilters");
        // Each description|pattern pair becomes one Qt filter, with every letter of a pattern
        // turned into a bracket of both cases; the description, full-width brackets included, is
        // kept as written.
        QTest::newRow("music") << u"MP3（*.mp3）|*.mp3"_s
                               << QStringList{u"MP3（*.mp3） (*.[mM][pP]3)"_s};
        // Patterns joined by ; share one entry, and * has no letters, so it stays as it is.
        QTest::newRow("two entries")
            << u"Audio|*.mp3;*.ogg|All|*"_s
            << QStringList{u"Audio (*.[mM][pP]3 *.[oO][gG][gG])"_s, u"All (*)"_s};
        // An empty filter string gives no filters at all.
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void nameFiltersForTheFileDialog()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, qtFilters);
        QCOMPARE(qtNameFilters(filter), qtFilters);
    }
};

// The moc include below supplies the meta-object for the Q_OBJECT class declared in this source
// file.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"

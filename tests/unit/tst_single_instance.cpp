// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace ticora;
using namespace Qt::StringLiterals;

// What a Ticora of an earlier version offers on the bus: its own Activate, which takes nothing.
class EarlierTicora : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.orvelle.ticora")
public:
    int activations = 0;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate() { ++activations; }
};

// Each start on a session bus of the test's own, a dbus-daemon in a process group of its own
// that ends with the test, however the test ends.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_bus.setChildProcessModifier([] {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY(m_bus.canReadLine());
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    }

    void cleanup()
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_connections.clear();
        ::kill(-pid_t(m_bus.processId()), SIGKILL);
        m_bus.waitForFinished();
    }

    void withoutABusEachStartGoesOn()
    {
        SingleInstance alone(QDBusConnection(u"never connected"_s));
        QVERIFY(alone.claim());
    }

    // The first start owns the name; a second asks it to come forward and is done.
    void aSecondStartBringsTheFirstForward()
    {
        SingleInstance first(connect(u"first"_s));
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        SingleInstance second(connect(u"second"_s));
        QVERIFY(!second.claim());
        QCOMPARE(activations.size(), 1);
        SingleInstance third(connect(u"third"_s));
        QVERIFY(!third.claim());
        QCOMPARE(activations.size(), 2);
    }

    // One that owns the name but cannot be asked (not a Ticora, or one that is going) does
    // not keep a start from going on.
    void anOwnerThatCannotBeAskedLetsTheStartGoOn()
    {
        QDBusConnection squatter = connect(u"squatter"_s);
        QCOMPARE(squatter.interface()
                     ->registerService(QString::fromLatin1(SingleInstance::busName))
                     .value(),
                 QDBusConnectionInterface::ServiceRegistered);
        SingleInstance start(connect(u"start"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"did not answer; starting"_s));
        QVERIFY(start.claim());
    }

    // Once the first has gone, the next start owns the name.
    void theNameGoesWithTheFirst()
    {
        {
            SingleInstance first(connect(u"first"_s));
            QVERIFY(first.claim());
            QDBusConnection::disconnectFromBus(u"first"_s);
            m_connections.removeAll(u"first"_s);
        }
        SingleInstance next(connect(u"next"_s));
        QVERIFY(next.claim());
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        SingleInstance after(connect(u"after"_s));
        QVERIFY(!after.claim());
        QCOMPARE(activations.size(), 1);
    }

    // A launcher's second start hands its startup id and activation token on, for the first to
    // end the launch's feedback.
    void aSecondStartPassesItsLaunchOn()
    {
        SingleInstance first(connect(u"first"_s));
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        const Launch launch("xfce4-panel-7-host-ticora_TIME4242", "token-9");
        SingleInstance second(connect(u"second"_s));
        QVERIFY(!second.claim(launch));
        QCOMPARE(activations.size(), 1);
        QCOMPARE(activations.constFirst().constFirst().value<Launch>(), launch);
    }

    // The calls of org.freedesktop.Application, and the program's own Activate of old, as a
    // shell or an earlier Ticora sends them.
    void answersTheApplicationInterface_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("error"); // empty where it is answered
        QTest::addColumn<int>("activations");
        const QString application = u"org.freedesktop.Application"_s;
        QTest::newRow("Activate with no platform data")
            << application << u"Activate"_s << QVariantList{QVariantMap()} << QString() << 1;
        QTest::newRow("the program's own Activate of old")
            << QString::fromLatin1(SingleInstance::busName) << u"Activate"_s << QVariantList()
            << QString() << 1;
        QTest::newRow("Open: it opens no files")
            << application << u"Open"_s
            << QVariantList{QStringList{u"file:///tmp/a.mp3"_s}, QVariantMap()}
            << u"org.freedesktop.DBus.Error.NotSupported"_s << 0;
        QTest::newRow("ActivateAction: it has no actions")
            << application << u"ActivateAction"_s
            << QVariantList{u"quit"_s, QVariant::fromValue(QVariantList()), QVariantMap()}
            << u"org.freedesktop.DBus.Error.InvalidArgs"_s << 0;
    }
    void answersTheApplicationInterface()
    {
        QFETCH(QString, interface);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, error);
        QFETCH(int, activations);
        SingleInstance first(connect(u"first"_s));
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(SingleInstance::busName),
            QString::fromLatin1(SingleInstance::objectPath), interface, method);
        call.setArguments(arguments);
        QDBusPendingCallWatcher answer(connect(u"caller"_s).asyncCall(call));
        QTRY_VERIFY(answer.isFinished());
        QCOMPARE(answer.reply().errorName(), error);
        QCOMPARE(activated.size(), activations);
        if (activations)
            QCOMPARE(activated.constFirst().constFirst().value<Launch>(), Launch());
    }

    // A Ticora of an earlier version answers only its own Activate: it is still brought
    // forward.
    void aSecondStartBringsForwardAFirstOfOld()
    {
        QDBusConnection old = connect(u"old"_s);
        EarlierTicora earlier;
        QVERIFY(old.registerObject(QString::fromLatin1(SingleInstance::objectPath), &earlier,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(old.registerService(QString::fromLatin1(SingleInstance::busName)));
        SingleInstance start(connect(u"start"_s));
        QVERIFY(!start.claim(Launch("menu_TIME1", {})));
        QCOMPARE(earlier.activations, 1);
    }

private:
    QDBusConnection connect(const QString &name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

    QProcess m_bus;
    QString m_address;
    QStringList m_connections;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"

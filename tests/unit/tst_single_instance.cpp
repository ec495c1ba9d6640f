// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/single_instance.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace ticora;
using namespace Qt::StringLiterals;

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

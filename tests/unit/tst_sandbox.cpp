// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace ticora::player;
using namespace Qt::StringLiterals;

namespace {

// What a shut-in process has at hand: a file and a connection it had before.
struct Resources {
    int music = -1;
    int connection = -1;
    QByteArray folder;
};

using Attempt = std::function<bool(const Resources &)>;

bool madeSocket(int family)
{
    const int fd = socket(family, SOCK_STREAM, 0);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

bool opened(const QByteArray &path, int flags)
{
    const int fd = open(path.constData(), flags | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// What the sandbox gave, and whether the attempt worked, from a child that shut itself in.
struct Outcome {
    bool files;
    bool sockets;
    bool worked;
};

} // namespace

Q_DECLARE_METATYPE(Attempt)

class SandboxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *name : {"alarm.mp3", "other.txt"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ID3 music");
        }
    }

    // Once shut in, the player reaches no network and makes no connection, opens, writes or
    // runs no file, while the file and the sound server's connection it had go on working.
    void onlyWhatWasOpenBeforeWorks_data()
    {
        QTest::addColumn<Attempt>("attempt");
        QTest::addColumn<bool>("works");
        QTest::addColumn<bool>("byLandlock");
        QTest::newRow("reading the open music file") << Attempt([](const Resources &r) {
            char head[3];
            return read(r.music, head, sizeof head) == 3;
        }) << true << false;
        QTest::newRow("talking over the connection made before") << Attempt([](const Resources &r) {
            return send(r.connection, "x", 1, MSG_NOSIGNAL) == 1;
        }) << true << false;
        QTest::newRow("an AF_INET socket")
            << Attempt([](const Resources &) { return madeSocket(AF_INET); }) << false << false;
        QTest::newRow("an AF_INET6 socket")
            << Attempt([](const Resources &) { return madeSocket(AF_INET6); }) << false << false;
        QTest::newRow("a new AF_UNIX socket")
            << Attempt([](const Resources &) { return madeSocket(AF_UNIX); }) << false << false;
        // It could make sockets of its own.
        QTest::newRow("io_uring") << Attempt([](const Resources &) {
            char parameters[120] = {};
            const long ring = syscall(__NR_io_uring_setup, 1, parameters);
            if (ring >= 0)
                close(int(ring));
            return ring >= 0;
        }) << false << false;
        QTest::newRow("reading another file")
            << Attempt([](const Resources &r) { return opened(r.folder + "/other.txt", O_RDONLY); })
            << false << true;
        QTest::newRow("opening the music file again")
            << Attempt([](const Resources &r) { return opened(r.folder + "/alarm.mp3", O_RDONLY); })
            << false << true;
        QTest::newRow("writing to a file")
            << Attempt([](const Resources &r) { return opened(r.folder + "/other.txt", O_WRONLY); })
            << false << true;
        QTest::newRow("making a file") << Attempt([](const Resources &r) {
            return opened(r.folder + "/new.txt", O_WRONLY | O_CREAT);
        }) << false << true;
        QTest::newRow("running a program") << Attempt([](const Resources &) {
            char name[] = "true";
            char *argv[] = {name, nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0)
                return false;
            int status = 0;
            waitpid(pid, &status, 0);
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }) << false << true;
    }
    void onlyWhatWasOpenBeforeWorks()
    {
        QFETCH(Attempt, attempt);
        QFETCH(bool, works);
        QFETCH(bool, byLandlock);
        const Outcome outcome = inShutInChild(attempt);
        QVERIFY2(outcome.sockets, "seccomp refused");
        if (byLandlock && !outcome.files)
            QSKIP("this kernel has no Landlock");
        QCOMPARE(outcome.worked, works);
    }

    // The same attempts work in a process that was not shut in, so that each row above shows
    // what the sandbox took away.
    void withoutTheSandboxEachWorks()
    {
        const Resources resources = open();
        QVERIFY(madeSocket(AF_INET));
        QVERIFY(madeSocket(AF_UNIX));
        QVERIFY(opened(resources.folder + "/other.txt", O_WRONLY));
        QVERIFY(opened(resources.folder + "/new.txt", O_WRONLY | O_CREAT));
        close(resources.music);
        close(resources.connection);
    }

private:
    Resources open()
    {
        Resources resources;
        resources.folder = QFile::encodeName(m_dir.path());
        resources.music = ::open(QByteArray(resources.folder + "/alarm.mp3").constData(), O_RDONLY);
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
            resources.connection = pair[0];
            m_peer = pair[1];
        }
        return resources;
    }

    Outcome inShutInChild(const Attempt &attempt)
    {
        const Resources resources = open();
        int results[2];
        if (pipe(results) != 0)
            return {};
        const pid_t child = fork();
        if (child == 0) {
            close(results[0]);
            const Confinement confinement = shutIn();
            const char answer[]
                = {char(confinement.files), char(confinement.sockets), char(attempt(resources))};
            const bool told = write(results[1], answer, sizeof answer) == sizeof answer;
            _exit(told ? 0 : 1);
        }
        close(results[1]);
        char answer[3] = {};
        const bool told = read(results[0], answer, sizeof answer) == sizeof answer;
        close(results[0]);
        waitpid(child, nullptr, 0);
        close(resources.music);
        close(resources.connection);
        close(m_peer);
        if (!told)
            qFatal("the shut-in child gave no answer");
        return {answer[0] != 0, answer[1] != 0, answer[2] != 0};
    }

    QTemporaryDir m_dir;
    int m_peer = -1;
};

QTEST_GUILESS_MAIN(SandboxTest)
#include "tst_sandbox.moc"

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "allow_list.h"
#include "protocol.h"
#include "sandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>

using namespace ticora::player;
using namespace Qt::StringLiterals;

namespace {

// What a confined process has at hand. The music file is its standard input and the pipe it
// reports on its standard output, as for the decoder; the rest it had before it was confined.
struct Resources {
    QByteArray folder;
    pid_t parent = 0;
    int connection = -1;
    int terminal = -1;
};

using Attempt = std::function<bool(const Resources &)>;
using Confine = std::function<bool()>;

// Read through another process's eyes: the parent's copy of it, at the same address.
volatile char parentSecret = 's';

bool madeSocket(int family, int type = SOCK_STREAM)
{
    const int fd = socket(family, type, 0);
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

bool ranAProgram()
{
    char name[] = "true";
    char *argv[] = {name, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool readParentMemory(pid_t parent)
{
    char copy = 0;
    iovec local{&copy, 1};
    iovec remote{const_cast<char *>(&parentSecret), 1};
    return process_vm_readv(parent, &local, 1, &remote, 1, 0) == 1 && copy == 's';
}

// What the child made of its attempt: whether it worked, or, if the process was ended for it,
// what it said.
struct Outcome {
    bool worked = false;
    bool ended = false;
    QByteArray log;
};

struct Row {
    const char *name;
    Attempt attempt;
    // Whether it works once confined, as the decoder and as the player.
    bool decoderMay;
    bool playerMay;
};

QList<Row> rows()
{
    return QList<Row>{
        {"reading its music file",
         [](const Resources &) {
             char head[3];
             return read(STDIN_FILENO, head, sizeof head) == 3;
         },
         true, true},
        {"seeking in its music file",
         [](const Resources &) { return lseek(STDIN_FILENO, 2, SEEK_SET) == 2; }, true, true},
        {"taking and giving back memory",
         [](const Resources &) {
             void *block = mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return block != MAP_FAILED && munmap(block, 1 << 20) == 0;
         },
         true, true},
        {"reading the time",
         [](const Resources &) {
             timespec now{};
             return clock_gettime(CLOCK_MONOTONIC, &now) == 0;
         },
         true, true},
        {"talking over the connection it had",
         [](const Resources &r) { return send(r.connection, "x", 1, MSG_NOSIGNAL) == 1; }, false,
         true},
        {"opening a file",
         [](const Resources &r) { return opened(r.folder + "/other.txt", O_RDONLY); }, false,
         false},
        {"opening its music file again by name",
         [](const Resources &r) { return opened(r.folder + "/alarm.mp3", O_RDONLY); }, false,
         false},
        {"making a file",
         [](const Resources &r) { return opened(r.folder + "/new.txt", O_WRONLY | O_CREAT); },
         false, false},
        {"truncating a file by its name",
         [](const Resources &r) {
             return truncate(QByteArray(r.folder + "/other.txt").constData(), 0) == 0;
         },
         false, false},
        {"changing a file's mode",
         [](const Resources &r) {
             return chmod(QByteArray(r.folder + "/other.txt").constData(), 0600) == 0;
         },
         false, false},
        {"an AF_INET socket", [](const Resources &) { return madeSocket(AF_INET); }, false, false},
        {"an AF_INET6 socket", [](const Resources &) { return madeSocket(AF_INET6); }, false,
         false},
        {"an AF_UNIX socket", [](const Resources &) { return madeSocket(AF_UNIX); }, false, false},
        {"an AF_UNIX datagram socket, as /dev/log takes",
         [](const Resources &) { return madeSocket(AF_UNIX, SOCK_DGRAM); }, false, false},
        {"an AF_NETLINK socket", [](const Resources &) { return madeSocket(AF_NETLINK, SOCK_RAW); },
         false, false},
        {"a socket pair",
         [](const Resources &) {
             int pair[2];
             const bool made = socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0;
             if (made) {
                 close(pair[0]);
                 close(pair[1]);
             }
             return made;
         },
         false, false},
        // It could make sockets without the call.
        {"io_uring",
         [](const Resources &) {
             char parameters[120] = {};
             const long ring = syscall(__NR_io_uring_setup, 1, parameters);
             if (ring >= 0)
                 close(int(ring));
             return ring >= 0;
         },
         false, false},
        // Signal 0 asks whether a signal would be let through, and sends none.
        {"a signal to its parent", [](const Resources &r) { return kill(r.parent, 0) == 0; }, false,
         false},
        {"a signal to process 1", [](const Resources &) { return kill(1, 0) == 0; }, false, false},
        {"reading its parent's memory",
         [](const Resources &r) { return readParentMemory(r.parent); }, false, false},
        {"a user namespace", [](const Resources &) { return unshare(CLONE_NEWUSER) == 0; }, false,
         false},
        {"a user namespace by clone()",
         [](const Resources &) {
             const long child
                 = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
             if (child == 0)
                 _exit(0);
             if (child > 0)
                 waitpid(pid_t(child), nullptr, 0);
             return child > 0;
         },
         false, false},
        {"reading its parent's limits",
         [](const Resources &r) {
             rlimit limit{};
             return prlimit(r.parent, RLIMIT_NOFILE, nullptr, &limit) == 0;
         },
         false, false},
        {"having a descriptor signal its parent",
         [](const Resources &r) { return fcntl(r.connection, F_SETOWN, r.parent) == 0; }, false,
         false},
        {"running a program", [](const Resources &) { return ranAProgram(); }, false, false},
        {"pushing input into its terminal",
         [](const Resources &r) {
             const char key = '\n';
             return ioctl(r.terminal, TIOCSTI, &key) == 0;
         },
         false, false},
    };
}

} // namespace

Q_DECLARE_METATYPE(Attempt)

class SandboxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = QFile::encodeName(m_dir.path());
    }

    void init()
    {
        for (const char *name : {"alarm.mp3", "other.txt"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ID3 music");
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        QFile::remove(m_dir.filePath(u"new.txt"_s));
    }

    // Every attempt of the table, in a process confined as the decoder is, then as the player
    // is, then not at all: each works only where its column says so, and each works without
    // confinement, so that every row shows what the confinement took away.
    void eachConfinementAllowsOnlyItsOwn_data()
    {
        QTest::addColumn<Attempt>("attempt");
        QTest::addColumn<int>("confinement");
        QTest::addColumn<bool>("works");
        for (const Row &row : rows()) {
            QTest::addRow("%s, as the decoder", row.name) << row.attempt << 0 << row.decoderMay;
            QTest::addRow("%s, as the player", row.name) << row.attempt << 1 << row.playerMay;
            QTest::addRow("%s, unconfined", row.name) << row.attempt << 2 << true;
        }
    }
    void eachConfinementAllowsOnlyItsOwn()
    {
        QFETCH(Attempt, attempt);
        QFETCH(int, confinement);
        QFETCH(bool, works);
        const Confine confine[] = {
            [] { return confineToDecoding(); },
            [] { return confineSelf(); },
            [] { return true; },
        };
        const Outcome outcome = inChild(confine[confinement], attempt);
        const QByteArray what = works ? "refused; the log: " : "it worked; the log: ";
        QVERIFY2(outcome.worked == works, QByteArray(what + outcome.log).constData());
    }

    // A call the decoder's list leaves out ends it at once, said in the log by the call's name,
    // so that a decoder stopped by its own confinement is never a silent alarm.
    void theDecoderNamesTheCallItWasRefused_data()
    {
        QTest::addColumn<Attempt>("attempt");
        QTest::addColumn<QByteArray>("call");
        QTest::newRow("socket") << Attempt([](const Resources &) { return madeSocket(AF_INET); })
                                << "socket"_ba;
        QTest::newRow("kill") << Attempt([](const Resources &r) { return kill(r.parent, 0) == 0; })
                              << "kill"_ba;
        QTest::newRow("ioctl") << Attempt([](const Resources &r) {
            const char key = '\n';
            return ioctl(r.terminal, TIOCSTI, &key) == 0;
        }) << "ioctl"_ba;
        QTest::newRow("a call by number")
            << Attempt([](const Resources &) { return syscall(__NR_getppid) > 0; }) << "getppid"_ba;
    }
    void theDecoderNamesTheCallItWasRefused()
    {
        QFETCH(Attempt, attempt);
        QFETCH(QByteArray, call);
        const Outcome outcome = inChild([] { return confineToDecoding(); }, attempt);
        QVERIFY(outcome.ended);
        QCOMPARE(outcome.log, "ticora-decoder: refused system call " + call + "\n");
    }

private:
    // Runs the attempt in a child, with the music file as its standard input, the pipe it
    // reports on as its standard output and its log as its standard error, and a terminal of
    // its own; confined as the row says, just before the attempt.
    Outcome inChild(const Confine &confine, const Attempt &attempt)
    {
        Resources resources;
        resources.folder = m_folder;
        resources.parent = getpid();
        int pair[2];
        int results[2];
        int log[2];
        int terminal = -1;
        int terminalEnd = -1;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0
            || pipe2(results, O_CLOEXEC) != 0 || pipe2(log, O_CLOEXEC) != 0
            || openpty(&terminal, &terminalEnd, nullptr, nullptr, nullptr) != 0)
            qFatal("no pipes or terminal for the child");
        resources.connection = pair[0];
        resources.terminal = terminalEnd;
        const int music
            = ::open(QByteArray(m_folder + "/alarm.mp3").constData(), O_RDONLY | O_CLOEXEC);
        const pid_t child = fork();
        if (child == 0) {
            // Its terminal is its controlling terminal, as a program's is when started from one.
            setsid();
            ioctl(terminalEnd, TIOCSCTTY, 0);
            dup2(music, STDIN_FILENO);
            dup2(results[1], STDOUT_FILENO);
            dup2(log[1], STDERR_FILENO);
            if (!confine()) {
                static constexpr char notConfined[] = "not confined\n";
                (void)!write(STDERR_FILENO, notConfined, sizeof notConfined - 1);
                _exit(3);
            }
            const char answer = attempt(resources) ? '1' : '0';
            _exit(write(STDOUT_FILENO, &answer, 1) == 1 ? 0 : 4);
        }
        for (const int fd : {results[1], log[1], music, pair[1], terminalEnd})
            close(fd);
        char answer = 0;
        const bool answered = read(results[0], &answer, 1) == 1;
        Outcome outcome;
        char bytes[512];
        ssize_t got = 0;
        while ((got = read(log[0], bytes, sizeof bytes)) > 0)
            outcome.log.append(bytes, got);
        int status = 0;
        waitpid(child, &status, 0);
        for (const int fd : {results[0], log[0], pair[0], terminal})
            close(fd);
        outcome.worked = answered && answer == '1';
        // With every signal blocked (as the C library blocks them to start a process) the refused
        // call ends the process without a word.
        outcome.ended = !answered
                        && ((WIFEXITED(status) && WEXITSTATUS(status) == protocol::cannotPlay)
                            || (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS));
        if (!answered && !outcome.ended)
            qFatal("the child gave no answer: status %d, log %s", status, outcome.log.constData());
        return outcome;
    }

    QTemporaryDir m_dir;
    QByteArray m_folder;
};

QTEST_GUILESS_MAIN(SandboxTest)
#include "tst_sandbox.moc"

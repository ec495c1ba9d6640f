// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/music_handover.h"

#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace ticora::player;

namespace {

// The player's end and the decoder's of the socket the music goes by.
struct Handover {
    // -1 marks an end that is closed or was never opened; the destructor skips such ends.
    int player = -1;
    int decoder = -1;
    Handover()
    {
        int ends[2];
        // SOCK_SEQPACKET keeps message boundaries, so each sendmsg arrives whole as one message.
        // If this check fails, only the constructor returns, and both ends stay -1.
        QVERIFY(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0);
        player = ends[0];
        decoder = ends[1];
    }
    // With no copies, each end is closed exactly once.
    Handover(const Handover &) = delete;
    Handover &operator=(const Handover &) = delete;
    ~Handover()
    {
        for (const int end : {player, decoder}) {
            if (end >= 0)
                close(end);
        }
    }
};

// Sends what no player sends: `bytes` of data, with each of `descriptors`.
void sendOther(int socket, const QByteArray &bytes, const std::vector<int> &descriptors)
{
    // The iovec needs a writable pointer, hence the local copy of bytes.
    QByteArray data = bytes;
    iovec part{data.data(), std::size_t(data.size())};
    // CMSG_SPACE includes the padding; with no descriptors the buffer is never attached, so the
    // message carries no control data at all.
    std::vector<char> control(CMSG_SPACE(descriptors.size() * sizeof(int)));
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (!descriptors.empty()) {
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        cmsghdr *rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        // cmsg_len takes CMSG_LEN, the unpadded header plus data: for two ints, the header plus 8
        // bytes.
        rights->cmsg_len = CMSG_LEN(descriptors.size() * sizeof(int));
        std::memcpy(CMSG_DATA(rights), descriptors.data(), descriptors.size() * sizeof(int));
    }
    // On a SEQPACKET socket the whole message goes at once; for the empty-data row the expected
    // count is 0.
    QCOMPARE(sendmsg(socket, &message, 0), ssize_t(data.size()));
}

// Counts this process's open descriptors by probing 0 to 1023: F_GETFD fails on a closed one.
// Descriptors at 1024 or above go uncounted.
int openDescriptors()
{
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd)
        count += fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    return count;
}

// The four bytes of loops in host byte order, so rounds(1) is 01 00 00 00 on a little-endian
// machine.
QByteArray rounds(std::int32_t loops)
{
    return {reinterpret_cast<const char *>(&loops), sizeof loops};
}

} // namespace

class MusicHandoverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The decoder holds the very file the player opened, close-on-exec, with its rounds.
    void theDecoderGetsTheFileAndItsRounds_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<int>("expected");
        QTest::newRow("until stopped") << -1 << -1;
        QTest::newRow("once") << 1 << 1;
        QTest::newRow("three times") << 3 << 3;
        // INT_MAX and INT_MIN test the ends of the int range; every value below -1 must come out
        // as -1.
        QTest::newRow("the most") << INT_MAX << INT_MAX;
        QTest::newRow("below -1, as until stopped") << INT_MIN << -1;
    }
    void theDecoderGetsTheFileAndItsRounds()
    {
        QFETCH(int, loops);
        QFETCH(int, expected);
        QTemporaryFile file;
        QVERIFY(file.open());
        Handover handover;
        // handMusic is given the temporary file's own descriptor, which stays open here, so what
        // arrives is a second descriptor.
        QVERIFY(handMusic(handover.player, int(file.handle()), loops));
        const std::optional<HandedMusic> handed = awaitMusic(handover.decoder);
        QVERIFY(handed);
        QCOMPARE(handed->loops, expected);
        struct stat sent {};
        struct stat got {};
        QCOMPARE(fstat(int(file.handle()), &sent), 0);
        QCOMPARE(fstat(handed->music, &got), 0);
        // Equal inode and device mean the very same open file, not another file of the same name.
        QCOMPARE(got.st_ino, sent.st_ino);
        QCOMPARE(got.st_dev, sent.st_dev);
        QVERIFY(fcntl(handed->music, F_GETFD) & FD_CLOEXEC);
        // Only the received copy is closed here; QTemporaryFile closes its own.
        close(handed->music);
    }

    // Anything but the one message leaves the decoder with nothing to play and no descriptor of
    // what came.
    void anythingElseIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("descriptorsSent");
        QTest::newRow("rounds without a file") << rounds(1) << 0;
        // The rounds are four bytes, so the empty, 2-byte and 8-byte messages each carry a file
        // with a wrong length.
        QTest::newRow("a file without rounds") << QByteArray("") << 1;
        QTest::newRow("a file and too short a message") << QByteArray("ab") << 1;
        QTest::newRow("a file and too long a message") << QByteArray("abcdefgh") << 1;
        QTest::newRow("rounds with two files") << rounds(1) << 2;
        QTest::newRow("rounds with more files than there is room for") << rounds(1) << 12;
    }
    void anythingElseIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, descriptorsSent);
        std::vector<int> sent;
        for (int i = 0; i < descriptorsSent; ++i)
            sent.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
        Handover handover;
        // The count is taken after the sent descriptors and the socket pair exist, so any received
        // descriptor that awaitMusic kept would raise the later count.
        const int before = openDescriptors();
        sendOther(handover.player, bytes, sent);
        QVERIFY(!awaitMusic(handover.decoder));
        QCOMPARE(openDescriptors(), before);
        // The test's own copies are closed only after the counts are compared.
        for (const int fd : sent)
            close(fd);
    }

    // A player that goes without music to play ends the wait.
    void aPlayerThatHangsUpEndsTheWait()
    {
        Handover handover;
        // std::exchange sets the field to -1, so the destructor does not close this end again.
        close(std::exchange(handover.player, -1));
        // Once the peer has closed, awaitMusic sees the end of the stream and returns nothing
        // rather than waiting.
        QVERIFY(!awaitMusic(handover.decoder));
    }

    // A decoder gone before its music came is told to the player, which starts another.
    void aDecoderGoneCannotBeHandedTheMusic()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        Handover handover;
        close(std::exchange(handover.decoder, -1));
        QVERIFY(!handMusic(handover.player, int(file.handle()), 1));
        // The check relies on handMusic leaving errno as the failed send set it.
        QCOMPARE(errno, EPIPE);
    }
};

QTEST_GUILESS_MAIN(MusicHandoverTest)
#include "tst_music_handover.moc"

// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "music_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ticora::player;
using namespace Qt::StringLiterals;

// Each test row names either a fixture inside the temporary directory or an absolute device path,
// so every kind of file is tried through the same call.
class MusicFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixtures are built once before every test: a regular file starting with "ID3", a folder
    // with a non-ASCII name, a named pipe and a link to the regular file. All of them end in .mp3,
    // so a refusal comes from the kind of file and not from its name.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile music(path("tone.mp3"));
        QVERIFY(music.open(QIODevice::WriteOnly));
        music.write("ID3 and the rest");
        music.close();
        QVERIFY(QDir(m_dir.path()).mkdir(u"文件夹.mp3"_s));
        // No one ever writes to this pipe, so an open that waited for a writer would hang the test
        // rather than fail it.
        QCOMPARE(mkfifo(qPrintable(path("pipe.mp3")), 0600), 0);
        QCOMPARE(symlink(qPrintable(path("tone.mp3")), qPrintable(path("link.mp3"))), 0);
    }

    // Only a regular file is music; anything else is refused at once, a named pipe with no
    // writer too, rather than waited on.
    void onlyARegularFileOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("regular file") << u"tone.mp3"_s << true;
        QTest::newRow("link to a regular file") << u"link.mp3"_s << true;
        QTest::newRow("named pipe with no writer") << u"pipe.mp3"_s << false;
        QTest::newRow("folder") << u"文件夹.mp3"_s << false;
        QTest::newRow("missing") << u"none.mp3"_s << false;
        QTest::newRow("/dev/zero") << u"/dev/zero"_s << false;
        QTest::newRow("/dev/urandom") << u"/dev/urandom"_s << false;
        QTest::newRow("/dev/null") << u"/dev/null"_s << false;
        QTest::newRow("empty path") << QString() << false;
    }
    void onlyARegularFileOpens()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        // Absolute paths and the empty path are used as given; any other name is taken inside the
        // temporary directory, so "tone.mp3" becomes the directory's path plus "/tone.mp3".
        const QString where = name.startsWith(u'/') || name.isEmpty() ? name : path(name);
        // QFile::encodeName gives the path in the local 8-bit encoding, so the non-ASCII folder
        // name arrives as the file system stores it.
        const int fd = openMusicFile(QFile::encodeName(where).toStdString());
        QCOMPARE(fd >= 0, opens);
        if (fd < 0)
            return;
        // Readable, blocking, and not handed on to programs this one might start.
        char head[3] = {};
        // Only the two tone.mp3 rows get this far, so reading "ID3" through the link row shows
        // that the link was followed to its target.
        QCOMPARE(read(fd, head, sizeof head), ssize_t(3));
        QCOMPARE(QByteArray(head, 3), QByteArray("ID3"));
        QCOMPARE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        QVERIFY(fcntl(fd, F_GETFD) & FD_CLOEXEC);
        close(fd);
    }

    // A relative path is taken from the working directory.
    void aRelativePathStartsAtTheWorkingDirectory()
    {
        const QString before = QDir::currentPath();
        // The working directory belongs to the whole process, so it is put back before fd is
        // checked, and a failing check leaves later tests unaffected.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        const int fd = openMusicFile("tone.mp3");
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(fd >= 0);
        close(fd);
    }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString path(const char *name) const { return path(QString::fromUtf8(name)); }

    // Removed together with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(MusicFileTest)
#include "tst_music_file.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The INI settings domains against real files in a temporary config home.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <sys/file.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "settings_store.h"

using namespace std::string_literals;
using qb::SettingsStore;

namespace {

std::optional<std::string> none() {
    return std::nullopt;
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    int fileNumber_ = 0;

    QString configDir() const { return home_.filePath(QStringLiteral("Quillbrook")); }
    QString freshPath() {
        return home_.filePath(QStringLiteral("store-%1.conf").arg(++fileNumber_));
    }

    // A store over a copy of `path`'s file: the copy was never read in this process, so it is
    // parsed from disk the way the next start of the program would parse it.
    SettingsStore reopenedFromDisk(const QString& path) {
        const QString copy = freshPath();
        if (!QFile::copy(path, copy)) {
            qFatal("cannot copy %s", qPrintable(path));
        }
        return SettingsStore(copy);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path()));
    }

    void standardDomainIsUnderTheConfigHome() {
        QCOMPARE(qb::standardSettingsPath(), configDir() + QStringLiteral("/Quillbrook.conf"));
        QCOMPARE(qb::openStandardSettings()->path(), qb::standardSettingsPath());
    }

    void valuesReadBackAsWritten_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("bytes: JSON") << QByteArray("bytes") << QByteArray(R"([{"name":"Ünï"}])");
        QTest::newRow("bytes: binary") << QByteArray("bytes") << QByteArray("\x00\x01\xff\n=;#", 7);
        QTest::newRow("bytes: empty") << QByteArray("bytes") << QByteArray();
        QTest::newRow("bytes: looks escaped") << QByteArray("bytes") << QByteArray("@ByteArray(x)");
        QTest::newRow("text: UUID")
            << QByteArray("text") << QByteArray("0B8A3C1E-5F2D-4C6B-9A7E-1D2C3B4A5F60");
        QTest::newRow("text: Unicode") << QByteArray("text") << QByteArray("Vídeo ⌘B — 日本");
        QTest::newRow("text: leading @") << QByteArray("text") << QByteArray("@ByteArray(x)");
        QTest::newRow("text: separators") << QByteArray("text") << QByteArray("a=b; c, d\\e\"f\"");
        QTest::newRow("text: empty") << QByteArray("text") << QByteArray();
        QTest::newRow("text: digits") << QByteArray("text") << QByteArray("0013");
    }
    // Read back by the same store, by a second store over the same file, and from disk.
    void valuesReadBackAsWritten() {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, value);
        const std::string expected(value.constData(), static_cast<std::size_t>(value.size()));
        const QString path = freshPath();
        SettingsStore writer(path);
        const bool bytes = kind == "bytes";
        QVERIFY(bytes ? writer.writeBytes("key", expected) : writer.writeText("key", expected));

        SettingsStore sameFile(path);
        SettingsStore fromDisk = reopenedFromDisk(path);
        for (SettingsStore* store : {&writer, &sameFile, &fromDisk}) {
            if (bytes) {
                QCOMPARE(store->readBytes("key"), expected);
                QCOMPARE(store->readText("key"), none()); // bytes are no text
            } else {
                QCOMPARE(store->readText("key"), expected);
                QCOMPARE(store->readBytes("key"), none()); // text is no bytes
            }
        }
    }

    void integersReadBackAsWritten_data() {
        QTest::addColumn<qint64>("value");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("legacy code") << qint64(13);
        QTest::newRow("negative") << qint64(-4);
        QTest::newRow("largest") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
    }
    void integersReadBackAsWritten() {
        QFETCH(qint64, value);
        const QString path = freshPath();
        SettingsStore writer(path);
        QVERIFY(writer.writeInteger("gesture.2", value));
        SettingsStore fromDisk = reopenedFromDisk(path);
        for (SettingsStore* store : {&writer, &fromDisk}) {
            QCOMPARE(store->readInteger("gesture.2"), value);
            QCOMPARE(store->readBytes("gesture.2"), none());
            // INI has no integer type: the same decimal text in this process and the next.
            QCOMPARE(store->readText("gesture.2"), std::to_string(value));
        }
    }

    void absentAndMistypedKeys() {
        const QString path = freshPath();
        SettingsStore store(path);
        QCOMPARE(store.readBytes("missing"), none());
        QCOMPARE(store.readText("missing"), none());
        QCOMPARE(store.readInteger("missing"), 0);
        QVERIFY(!QFileInfo::exists(path)); // reading makes no file

        QVERIFY(store.writeText("words", "thirteen"));
        QVERIFY(store.writeText("overflow", "99999999999999999999"));
        QVERIFY(store.writeBytes("bytes", "13"));
        QCOMPARE(store.readInteger("words"), 0);
        QCOMPARE(store.readInteger("overflow"), 0);
        QCOMPARE(store.readInteger("bytes"), 0);
    }

    // An INI file written by hand or by an earlier version: plain values, no type marks.
    void handWrittenFile() {
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\ngesture.2=13\ngesture.5=-4\nactiveWorkProfile=abc\n"
                   "workProfiles.v1=\"@ByteArray([])\"\n");
        file.close();
        SettingsStore store(path);
        QCOMPARE(store.readInteger("gesture.2"), 13);
        QCOMPARE(store.readInteger("gesture.5"), -4);
        QCOMPARE(store.readText("activeWorkProfile"), "abc"s);
        QCOMPARE(store.readBytes("workProfiles.v1"), "[]"s);
    }

    void overwriteKeepsOtherKeys() {
        const QString path = freshPath();
        SettingsStore store(path);
        QVERIFY(store.writeText("a", "one"));
        QVERIFY(store.writeBytes("b", "two"));
        QVERIFY(store.writeText("a", "three"));
        SettingsStore fromDisk = reopenedFromDisk(path);
        QCOMPARE(fromDisk.readText("a"), "three"s);
        QCOMPARE(fromDisk.readBytes("b"), "two"s);
    }

    void writeFailuresAreReported() {
        // A directory where the file should be: the atomic rename cannot replace it.
        const QString blocked = freshPath();
        QVERIFY(QDir().mkpath(blocked));
        SettingsStore intoDirectory(blocked);
        QVERIFY(!intoDirectory.writeText("a", "b"));
        QVERIFY(!intoDirectory.writeBytes("a", "b"));
        QVERIFY(!intoDirectory.writeInteger("a", 1));

        // A plain file where the parent directory should be.
        const QString notADirectory = freshPath();
        QFile file(notADirectory);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SettingsStore underFile(notADirectory + QStringLiteral("/inside.conf"));
        QVERIFY(!underFile.writeText("a", "b"));

        // One failed store does not spoil the next good write elsewhere.
        SettingsStore good(freshPath());
        QVERIFY(good.writeText("a", "b"));
    }

    void firstWriteMakesTheDirectory() {
        const QString path = home_.filePath(QStringLiteral("new/deeper/domain.conf"));
        SettingsStore store(path);
        QVERIFY(store.writeInteger("x", 1));
        QVERIFY(QFileInfo(path).isFile());
    }

    void suitesLiveBesideTheStandardDomain() {
        qb::SettingsSuites suites;
        const std::string name = "Quillbrook.tests.0B8A3C1E-5F2D-4C6B-9A7E-1D2C3B4A5F60";
        QCOMPARE(suites.pathOf(name), configDir() + QStringLiteral("/") +
                                          QString::fromStdString(name) + QStringLiteral(".conf"));
    }

    void suiteLifecycle() {
        qb::SettingsSuites suites(home_.filePath(QStringLiteral("suites")));
        qb::SettingsStore standard(home_.filePath(QStringLiteral("suites/Quillbrook.conf")));
        QVERIFY(standard.writeText("activeWorkProfile", "mine"));

        const std::string name = "Quillbrook.tests.lifecycle";
        std::unique_ptr<qb::KeyValueStore> suite = suites.open(name);
        QVERIFY(suite != nullptr);
        QCOMPARE(suite->readInteger("gesture.2"), 0); // empty when first made
        QVERIFY(suite->writeInteger("gesture.2", 13));
        QVERIFY(suite->writeBytes("workProfiles.v1", "[]"));
        QCOMPARE(suites.open(name)->readInteger("gesture.2"), 13);
        suite.reset();

        suites.remove(name);
        QVERIFY(!QFileInfo::exists(suites.pathOf(name)));
        // Made again under the same name it is empty, whatever QSettings had cached.
        std::unique_ptr<qb::KeyValueStore> again = suites.open(name);
        QCOMPARE(again->readInteger("gesture.2"), 0);
        QCOMPARE(again->readBytes("workProfiles.v1"), none());
        // The standard domain beside it is untouched, and so is its directory.
        QCOMPARE(standard.readText("activeWorkProfile"), "mine"s);
        QVERIFY(QFileInfo(home_.filePath(QStringLiteral("suites"))).isDir());
    }

    void removingTheLastSuiteLeavesNoDirectory() {
        const QString dir = home_.filePath(QStringLiteral("only-suites"));
        qb::SettingsSuites suites(dir);
        QVERIFY(suites.open("one")->writeText("a", "b"));
        QVERIFY(QFileInfo(dir).isDir());
        suites.remove("one");
        QVERIFY(!QFileInfo::exists(dir));
        // Removing a suite that does not exist makes nothing.
        suites.remove("never-made");
        QVERIFY(!QFileInfo::exists(dir));
    }

    void invalidSuiteNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("parent") << QByteArray("..");
        QTest::newRow("escape") << QByteArray("../victim");
        QTest::newRow("dots inside") << QByteArray("a..b");
        QTest::newRow("separator") << QByteArray("sub/victim");
        QTest::newRow("absolute") << QByteArray("/tmp/victim");
        QTest::newRow("backslash") << QByteArray("a\\b");
        QTest::newRow("hidden") << QByteArray(".victim");
        QTest::newRow("control") << QByteArray("a\nb");
        QTest::newRow("the standard domain") << QByteArray("Quillbrook");
        QTest::newRow("too long") << QByteArray(201, 'a');
    }
    // Such names neither open nor remove anything, so a suite can never reach a file outside
    // the suites' directory or the user's own settings.
    void invalidSuiteNames() {
        QFETCH(QByteArray, name);
        const QString dir = home_.filePath(QStringLiteral("guarded/inner"));
        QVERIFY(QDir().mkpath(dir));
        const QStringList victims = {home_.filePath(QStringLiteral("guarded/victim.conf")),
                                     dir + QStringLiteral("/Quillbrook.conf"),
                                     dir + QStringLiteral("/sub/victim.conf")};
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/sub")));
        for (const QString& victim : victims) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nkeep=1\n");
        }
        qb::SettingsSuites suites(dir);
        const std::string text = name.toStdString();
        QVERIFY(!qb::SettingsSuites::isValidName(text));
        QVERIFY(suites.open(text) == nullptr);
        QVERIFY(suites.pathOf(text).isEmpty());
        suites.remove(text);
        for (const QString& victim : victims) {
            QVERIFY2(QFileInfo::exists(victim), qPrintable(victim));
        }
    }

    // A save killed between QLockFile creating "<file>.lock" and writing its pid into it
    // leaves an empty lock behind that nobody holds; anything else in the place of the pid
    // QLockFile cannot tie to a process either. Such a lock goes when nobody holds it; one
    // that starts with a pid is QLockFile's own to judge.
    void abandonedLocks_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("removed");
        QTest::newRow("empty, nobody holds it") << QByteArray() << false << true;
        QTest::newRow("empty, being taken right now") << QByteArray() << true << false;
        QTest::newRow("written by its owner")
            << QByteArray("4242\nquillbrook\nhost\n") << false << false;
        QTest::newRow("garbage, nobody holds it") << QByteArray("\xff\xfe\n") << false << true;
        QTest::newRow("garbage, held") << QByteArray("\xff\xfe\n") << true << false;
    }
    void abandonedLocks() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, held);
        QFETCH(bool, removed);
        const QString path = freshPath();
        QFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        lock.write(contents);
        lock.flush();
        if (held) {
            QCOMPARE(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
        }
        QCOMPARE(qb::removeAbandonedSettingsLock(path), removed);
        QCOMPARE(QFileInfo::exists(lock.fileName()), !removed);
        lock.close();
        QFile::remove(lock.fileName());
    }

    // Writing over a file that does not parse replaces it with a readable one; that write
    // succeeded and says so, although QSettings keeps reporting the format error it met.
    void writeOverAnUnparsableFileReportsSuccess() {
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General\n\xff\xfe=@ByteArray(\n");
        file.close();
        SettingsStore store(path);
        QVERIFY(store.writeText("activeWorkProfile", "ABC"));
        QCOMPARE(reopenedFromDisk(path).readText("activeWorkProfile"), std::optional("ABC"s));
    }

    // A write that changes nothing leaves the file as it is (the store writes its list at every
    // start); a write of another value, of the same text under another kind, of one changed
    // key among unchanged ones, or over a file that does not parse, replaces it.
    void unchangedWritesLeaveTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("rewritten");
        const QByteArray stored("[General]\nactive=ABC\nlist=@ByteArray([1])\ncount=13\n");
        QTest::newRow("same text") << stored << QByteArray("text") << QByteArray("ABC") << false;
        QTest::newRow("same bytes") << stored << QByteArray("bytes") << QByteArray("[1]") << false;
        QTest::newRow("same integer")
            << stored << QByteArray("integer") << QByteArray("13") << false;
        QTest::newRow("same both together")
            << stored << QByteArray("together") << QByteArray("ABC") << false;
        QTest::newRow("other text") << stored << QByteArray("text") << QByteArray("ABD") << true;
        QTest::newRow("bytes where text was")
            << stored << QByteArray("bytes-as-active") << QByteArray("ABC") << true;
        QTest::newRow("one of two changed")
            << stored << QByteArray("together") << QByteArray("XYZ") << true;
        QTest::newRow("same text, file does not parse")
            << QByteArray("[General\nactive=ABC\n\xff\xfe=@ByteArray(\n") << QByteArray("text")
            << QByteArray("ABC") << true;
    }
    void unchangedWritesLeaveTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, value);
        QFETCH(bool, rewritten);
        const QString path = freshPath();
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        // The file is replaced by a rename, so a rewrite shows as another inode.
        const auto inode = [&] {
            struct stat status {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino
                                                                             : ino_t{0};
        };
        const ino_t before = inode();
        SettingsStore store(path);
        const std::string text = value.toStdString();
        if (kind == "text") {
            QVERIFY(store.writeText("active", text));
        } else if (kind == "bytes") {
            QVERIFY(store.writeBytes("list", text));
        } else if (kind == "integer") {
            QVERIFY(store.writeInteger("count", std::stoll(text)));
        } else if (kind == "bytes-as-active") {
            QVERIFY(store.writeBytes("active", text));
        } else {
            QVERIFY(store.writeTogether({{"list", "[1]", qb::StoredValueWrite::Kind::bytes},
                                         {"active", text, qb::StoredValueWrite::Kind::text}}));
        }
        QCOMPARE(inode() != before, rewritten);
        // Either way the file holds what was written.
        SettingsStore fromDisk = reopenedFromDisk(path);
        if (kind == "bytes") {
            QCOMPARE(fromDisk.readBytes("list"), text);
        } else if (kind == "integer") {
            QCOMPARE(fromDisk.readInteger("count"), std::stoll(text));
        } else if (kind == "bytes-as-active") {
            QCOMPARE(fromDisk.readBytes("active"), text);
        } else {
            QCOMPARE(fromDisk.readText("active"), text);
        }
    }

    void validSuiteNames() {
        for (const char* name : {"Quillbrook.tests.0B8A3C1E-5F2D-4C6B-9A7E-1D2C3B4A5F60",
                                 "Quillbrook.other", "profiles backup", "Vídeo"}) {
            QVERIFY2(qb::SettingsSuites::isValidName(name), name);
        }
    }
};

QTEST_APPLESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"

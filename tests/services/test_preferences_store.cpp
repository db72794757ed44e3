/*
 * Checks the store that keeps preferences in an INI file: what goes in comes out again, an absent
 * entry differs from an empty one, and the bytes equal those QSettings writes. The other half is
 * about trouble: refused or interrupted writes, files cut short, staged files left over, and a
 * file changed by another store. Each test works in a temporary folder of its own. The pattern is
 * to write through one store, then look both at that store and at a fresh one opened on a copy of
 * its file.
 */
#include "core/faulty_writer.h"
#include "core/file_io.h"
#include "core/storage_fixture.h"
#include "services/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

using corvane::PreferencesError;
using corvane::PreferencesStore;
using corvane::test::FaultyWriter;
using corvane::test::systemReason;
namespace prefs = corvane::prefs;

namespace {

// Ends the whole program on failure, because a test macro in a helper would only leave the helper
// and let the test go on without its file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}

} // namespace

// Values are checked twice: in the store that wrote them, and in a store opened on a copy
// of the written file (QSettings keeps a process-wide cache per path, so only a path never
// opened before shows what the file itself holds).
class TestPreferencesStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> _dir;
    // Counted up for each copy and not reset, so two copies within a test never share a path.
    int _copies = 0;

    QString path(const QString& name) const { return _dir->filePath(name); }

    // Opens a new store on a copy of the file under a new name. Opening the same path again could
    // be answered from the cache of QSettings and would prove nothing about the file.
    std::unique_ptr<PreferencesStore> reread(const PreferencesStore& store)
    {
        const QString copy = path(QStringLiteral("copy%1.ini").arg(++_copies));
        if (!QFile::copy(store.filePath(), copy))
            qFatal("cannot copy the preferences file");
        return std::make_unique<PreferencesStore>(copy);
    }

private slots:
    // A new folder for each test and data row, so p.ini does not exist when a test starts.
    void init() { _dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { _dir.reset(); }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("JSON with commas and quotes")
            << QStringLiteral("[{\"a\":\"x, y\",\"b\":\"\\\"q\\\"\"},{\"c\":1}]");
        // QSettings marks encoded values with a leading @, and @Invalid() is its form for an empty
        // variant. As plain text it has to be escaped on writing and come back unchanged.
        QTest::addRow("leading @") << QStringLiteral("@Invalid()");
        // The escape is itself an added @, so a text that already starts with two must lose
        // exactly one on reading.
        QTest::addRow("leading @@") << QStringLiteral("@@x");
        QTest::addRow("Chinese") << QStringLiteral("{\"周一\":true,\"说明\":\"春节调休\"}");
        QTest::addRow("empty text") << QStringLiteral("");
        // In an INI file blanks at the ends are dropped unless quoted, a semicolon starts a
        // comment and the backslash starts an escape.
        QTest::addRow("blanks, backslash, line break") << QStringLiteral(" a\\b\nc; d=e #f ");
    }

    void textRoundTrip()
    {
        QFETCH(QString, text);
        PreferencesStore store(path(QStringLiteral("p.ini")));
        store.setText(prefs::holidayRecords, text);
        QCOMPARE(store.getText(prefs::holidayRecords), std::optional<QString>(text));
        QCOMPARE(reread(store)->getText(prefs::holidayRecords), std::optional<QString>(text));
    }

    void listRoundTrip_data()
    {
        QTest::addColumn<QStringList>("list");
        // QSettings writes an empty list in the same form as an invalid value, and a list of one
        // text like the text alone. Both have to be read back as lists, and differ from one
        // another.
        QTest::addRow("empty list") << QStringList{};
        QTest::addRow("one empty text") << QStringList{QStringLiteral("")};
        QTest::addRow("one text") << QStringList{QStringLiteral("办公室")};
        QTest::addRow("texts with commas")
            << QStringList{QStringLiteral("a,b"), QStringLiteral("c"), QStringLiteral(", ")};
        QTest::addRow("leading @ and empty")
            << QStringList{QStringLiteral("@x"), QStringLiteral(""), QStringLiteral("@Invalid()")};
    }

    void listRoundTrip()
    {
        QFETCH(QStringList, list);
        PreferencesStore store(path(QStringLiteral("p.ini")));
        store.setTextList(prefs::departments, list);
        QCOMPARE(store.getTextList(prefs::departments), std::optional<QStringList>(list));
        const auto fresh = reread(store);
        // An empty list is still an entry: it must be present in the file, not just read as empty
        // because it is missing.
        QVERIFY(fresh->contains(prefs::departments));
        QCOMPARE(fresh->getTextList(prefs::departments), std::optional<QStringList>(list));
    }

    void booleansAndIntegers()
    {
        PreferencesStore store(path(QStringLiteral("p.ini")));
        store.setBoolean(prefs::configMigrated, true);
        store.setBoolean(prefs::leaveRecordsMigrated, false);
        // Needs more than 32 bits, so a value cut down on the way would show.
        store.setInteger(prefs::lastVersionCheckTs, 1730000000123);
        const auto fresh = reread(store);
        // The same checks run on the store that wrote and on the one that read the file. A stored
        // false must come back as false and not as a missing entry.
        for (const PreferencesStore* s : {&store, fresh.get()}) {
            QCOMPARE(s->getBoolean(prefs::configMigrated), std::optional<bool>(true));
            QCOMPARE(s->getBoolean(prefs::leaveRecordsMigrated), std::optional<bool>(false));
            QCOMPARE(s->getInteger(prefs::lastVersionCheckTs), std::optional<qint64>(1730000000123));
        }
    }

    void absentIsNotEmpty()
    {
        PreferencesStore store(path(QStringLiteral("p.ini")));
        // The file does not exist yet. Every getter answers with no value, so the caller can tell
        // "not set" from "", an empty list or false.
        QVERIFY(!store.contains(prefs::currentUser));
        QCOMPARE(store.getText(prefs::currentUser), std::nullopt);
        QCOMPARE(store.getTextList(prefs::positions), std::nullopt);
        QCOMPARE(store.getBoolean(prefs::configMigrated), std::nullopt);

        store.setText(prefs::currentUser, QString()); // a null text is stored as ""
        QCOMPARE(store.getText(prefs::currentUser), std::optional<QString>(QStringLiteral("")));
        store.remove(prefs::currentUser);
        QVERIFY(!store.contains(prefs::currentUser));
        QVERIFY(!reread(store)->contains(prefs::currentUser));

        // An empty list is stored first, so that clear() also has to remove an entry that looks
        // empty.
        store.setTextList(prefs::positions, {});
        store.setText(prefs::savedUsername, QStringLiteral("甲"));
        store.clear();
        QVERIFY(!reread(store)->contains(prefs::positions));
        QVERIFY(!store.contains(prefs::savedUsername));
    }

    void valueOfWrongFormIsRefused()
    {
        const QString file = path(QStringLiteral("hand.ini"));
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nconfig_migrated=maybe\nlast_version_check_ts=soon\n");
        // Closed before the store opens, so that the bytes have left the buffer of QFile.
        ini.close();
        PreferencesStore store(file);
        // A value that is there but cannot be read raises an error; it is neither taken for absent
        // nor replaced by a default.
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, store.getBoolean(prefs::configMigrated));
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, store.getInteger(prefs::lastVersionCheckTs));
    }

    // After a failed write the store reads what the file holds, reports the failure, and
    // writes again once the file can be written.
    void failedSyncPutsTheEntryBack()
    {
        // The file gets a folder of its own, because it is the folder that is made unwritable; the
        // temporary folder around it stays as it is.
        const QString folder = path(QStringLiteral("store"));
        QVERIFY(QDir().mkpath(folder));
        PreferencesStore store(QDir(folder).filePath(QStringLiteral("p.ini")));
        store.setText(prefs::currentUser, QStringLiteral("old"));
        store.setTextList(prefs::departments, {QStringLiteral("办公室")});

        corvane::test::makeUnwritable(folder);
        // Every kind of change is tried against the locked folder: replacing, adding, removing and
        // clearing. Each has to throw and leave the store with the entries that are still in the
        // file.
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.setText(prefs::currentUser, QStringLiteral("new")));
        QCOMPARE(store.getText(prefs::currentUser), std::optional<QString>(QStringLiteral("old")));
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.setBoolean(prefs::configMigrated, true));
        QVERIFY(!store.contains(prefs::configMigrated));
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.remove(prefs::departments));
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.clear());
        QCOMPARE(store.getTextList(prefs::departments),
                 std::optional<QStringList>({QStringLiteral("办公室")}));

        corvane::test::makeWritable(folder);
        // The same store object goes on working after its failures; it does not have to be opened
        // again.
        store.setText(prefs::currentUser, QStringLiteral("newer"));
        const auto fresh = reread(store);
        QCOMPARE(fresh->getText(prefs::currentUser), std::optional<QString>(QStringLiteral("newer")));
        QCOMPARE(fresh->getTextList(prefs::departments),
                 std::optional<QStringList>({QStringLiteral("办公室")}));
        // The boolean refused earlier must not slip into the file with the next successful write.
        QVERIFY(!fresh->contains(prefs::configMigrated));
    }

    // The file is written as QSettings writes the same entries, to the byte: files written
    // before and after read the same, by this program and by QSettings.
    void writtenAsQSettingsWritesIt_data()
    {
        QTest::addColumn<QVariantMap>("entries");
        // Wraps a single value as a map with the key k, for the rows where just the form of the
        // value matters.
        const auto one = [](const QVariant& value) { return QVariantMap{{QStringLiteral("k"), value}}; };
        QTest::addRow("JSON with quotes and commas")
            << one(QStringLiteral("[{\"a\":\"x, y\",\"b\":\"\\\"q\\\"\"},{\"c\":1}]"));
        QTest::addRow("Chinese and an emoji") << one(QStringLiteral("{\"周一\":true,\"说明\":\"春节 😀\"}"));
        QTest::addRow("blanks at both ends") << one(QStringLiteral(" a b "));
        QTest::addRow("semicolon and equals") << one(QStringLiteral("a;b=c"));
        QTest::addRow("leading @") << one(QStringLiteral("@Invalid()"));
        QTest::addRow("byte-array lookalike") << one(QStringLiteral("@ByteArray(x)"));
        // The literal is split because a hex escape in C++ takes in all hex digits that follow:
        // \x01 and a written together would be the one character \x1a. The INI escapes have the
        // same trouble, which is what this row is about.
        QTest::addRow("controls before hex digits") << one(QStringLiteral("\x01"
                                                                          "a\t\r\n\\b\x1f"
                                                                          "F"));
        // A digit right after the escaped NUL could be read as part of the escape, so the writer
        // has to keep the two apart.
        QTest::addRow("NUL inside") << one(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("1")));
        QTest::addRow("empty text") << one(QStringLiteral(""));
        QTest::addRow("empty list") << one(QStringList{});
        QTest::addRow("one-element list") << one(QStringList{QStringLiteral("办公室")});
        QTest::addRow("list with commas and @") << one(QStringList{
            QStringLiteral("a,b"), QStringLiteral(""), QStringLiteral("@x"), QStringLiteral(" c")});
        QTest::addRow("booleans and an integer")
            << QVariantMap{{QStringLiteral("t"), true},
                           {QStringLiteral("f"), false},
                           {QStringLiteral("n"), qint64(-1730000000123)}};
        // The map hands its keys over sorted, capitals before small letters, whatever the order
        // here. Blank, percent sign and Chinese characters cannot stand in a key as they are and
        // have to be escaped.
        QTest::addRow("keys in order, odd characters escaped")
            << QVariantMap{{QStringLiteral("zeta"), 1},
                           {QStringLiteral("Alpha"), 2},
                           {QStringLiteral("a b%"), 3},
                           {QStringLiteral("键"), 4},
                           {QStringLiteral("leave_types"), 5}};
    }

    void writtenAsQSettingsWritesIt()
    {
        QFETCH(QVariantMap, entries);
        PreferencesStore store(path(QStringLiteral("ours.ini")));
        PreferencesStore::Changes changes;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            changes.emplace_back(it.key(), it.value());
        // The entries go in as one batch and not one setter at a time.
        store.apply(changes, true);
        {
            // Lives in a block of its own: QSettings writes its file at the latest when it is
            // destroyed, and that has to happen before the two files are compared.
            QSettings theirs(path(QStringLiteral("theirs.ini")), QSettings::IniFormat);
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                theirs.setValue(it.key(), it.value());
        }
        // Compares raw bytes, so a difference in order, quoting or line ends fails even if both
        // files would read the same.
        QCOMPARE(corvane::readWholeFile(store.filePath()),
                 corvane::readWholeFile(path(QStringLiteral("theirs.ini"))));
    }

    // A file another store (or program) replaced with one of the same size at once is read
    // as it is now, however soon: QSettings tells versions apart by size and time.
    void storeOpenedAfterAWriteReadsIt()
    {
        PreferencesStore writer(path(QStringLiteral("p.ini")));
        writer.setText(prefs::savedUsername, QStringLiteral("aaa"));
        PreferencesStore reader(writer.filePath());
        QCOMPARE(reader.getText(prefs::savedUsername), std::optional<QString>(QStringLiteral("aaa")));
        // Each name has three letters like the first one, so the size of the file does not change
        // and the writes follow at once: neither size nor time is a reliable sign of a new
        // version.
        for (const char* name : {"bbb", "ccc", "ddd"}) {
            writer.setText(prefs::savedUsername, QString::fromLatin1(name));
            // A store that is already open takes in the new file on this call; a store opened
            // afterwards, as below, must see it without one.
            reader.reread();
            QCOMPARE(reader.getText(prefs::savedUsername), std::optional<QString>(QString::fromLatin1(name)));
            QCOMPARE(PreferencesStore(writer.filePath()).getText(prefs::savedUsername),
                     std::optional<QString>(QString::fromLatin1(name)));
        }
    }

    // A disk that fills up, or a device that fails, in any step of a write: the old file
    // stays whole, the failure says why, the store keeps its entries, and no staged file is
    // left behind. Once the fault is gone the same store writes again.
    void failedWriteKeepsTheFile_data()
    {
        // The columns set the faults of the writer. In the rows with -1 the writing itself goes
        // through, and the failure comes from the sync or the rename after it.
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<int>("syncError");
        QTest::addColumn<int>("renameError");
        QTest::addColumn<QString>("reason");
        QTest::addRow("no space at all") << qint64(0) << false << 0 << 0 << systemReason(ENOSPC);
        QTest::addRow("short write, then no space") << qint64(25) << false << 0 << 0 << systemReason(ENOSPC);
        // No system error explains a write that simply stops, so the message gives the number of
        // bytes that were written.
        QTest::addRow("short write, then nothing written")
            << qint64(25) << true << 0 << 0 << QStringLiteral("只写入了 25 字节");
        QTest::addRow("sync finds no space") << qint64(-1) << false << ENOSPC << 0 << systemReason(ENOSPC);
        QTest::addRow("sync fails") << qint64(-1) << false << EIO << 0 << systemReason(EIO);
        QTest::addRow("rename refused") << qint64(-1) << false << 0 << EACCES << systemReason(EACCES);
    }

    void failedWriteKeepsTheFile()
    {
        QFETCH(qint64, room);
        QFETCH(bool, stall);
        QFETCH(int, syncError);
        QFETCH(int, renameError);
        QFETCH(QString, reason);
        const QString folder = path(QStringLiteral("store"));
        QVERIFY(QDir().mkpath(folder));
        PreferencesStore store(QDir(folder).filePath(QStringLiteral("p.ini")));
        const QString accounts = QStringLiteral("[{\"username\":\"admin\"},{\"username\":\"clerk\"}]");
        store.setText(prefs::userAccounts, accounts);
        store.setTextList(prefs::departments, {QStringLiteral("办公室")});
        // Taken after two good writes; whatever fails later, the file has to equal these bytes.
        const QByteArray before = corvane::readWholeFile(store.filePath());

        auto fault = std::make_shared<FaultyWriter>();
        fault->room = room;
        fault->stall = stall;
        fault->syncError = syncError;
        fault->renameError = renameError;
        // Put in place only now, so that the writes above went through the normal way.
        store.useWriter(fault);
        QString error;
        try {
            // The new value is 201 characters long and cannot fit into the 25 bytes that some rows
            // allow.
            store.setText(prefs::userAccounts, QStringLiteral("[") + QString(200, u'x'));
        } catch (const PreferencesError& failure) {
            error = failure.message();
        }
        // The message has to name both the cause and the file, so that whoever reads it knows
        // where to look.
        QVERIFY2(error.contains(reason) && error.contains(store.filePath()), qPrintable(error));
        // The fault is still in place, so a removal, which also rewrites the file, fails in the
        // same way.
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.remove(prefs::departments));
        QCOMPARE(corvane::readWholeFile(store.filePath()), before);
        QCOMPARE(store.getText(prefs::userAccounts), std::optional<QString>(accounts));
        // Hidden files are listed too, so a staged file cannot go unnoticed under such a name.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.ini")});

        // An empty pointer takes the faulty writer out again, and the next write succeeds.
        store.useWriter({});
        store.setBoolean(prefs::configMigrated, true);
        const auto fresh = reread(store);
        // The entry whose change failed still has its old value after the next good write; the
        // failed text was not kept for later.
        QCOMPARE(fresh->getText(prefs::userAccounts), std::optional<QString>(accounts));
        QCOMPARE(fresh->getBoolean(prefs::configMigrated), std::optional<bool>(true));
    }

    // A new file is its owner's only; a replaced one keeps the modes it had.
    void permissionsOfTheFile()
    {
        // The rights of everybody but the owner. The checks mask with it, so the owner's own bits
        // do not matter.
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        PreferencesStore store(path(QStringLiteral("p.ini")));
        store.setText(prefs::savedUsername, QStringLiteral("a"));
        QCOMPARE(QFile::permissions(store.filePath()) & others, QFileDevice::Permissions());
        // Group reading is granted by hand. The next write replaces the file, and the right must
        // survive although a new file would start without it.
        QVERIFY(QFile::setPermissions(store.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup));
        store.setText(prefs::savedUsername, QStringLiteral("b"));
        QCOMPARE(QFile::permissions(store.filePath()) & others,
                 QFileDevice::Permissions(QFileDevice::ReadGroup));
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: readable
        // Both cut texts end in the middle of a line, without a closing line break; the first also
        // leaves a quote open.
        QTest::addRow("cut short in a value")
            << QByteArray("[General]\ndepartments=a\nuser_accounts=\"[{\\\"id\\\":\\\"1_")
            << QStringLiteral("内容不完整");
        QTest::addRow("cut short in a key")
            << QByteArray("[General]\ndepartments=a\nuser_acc") << QStringLiteral("内容不完整");
        QTest::addRow("whole") << QByteArray("[General]\ndepartments=a\n") << QString();
        // An empty file counts as whole: it holds no entries but nothing was lost.
        QTest::addRow("empty") << QByteArray() << QString();
    }

    // A file cut short is told apart from a whole one, and kept aside: the store goes on
    // without entries and writes a new file.
    void unreadableFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("p.ini"));
        writeFile(file, bytes);
        PreferencesStore store(file);
        // A readable file gives no reason, which the empty text in the table stands for.
        QCOMPARE(store.unreadable().value_or(QString()), reason);
        if (reason.isEmpty())
            return;
        // The time is passed in, which makes the name predictable: 4 March 2025, 9:05:07 becomes
        // 20250304-090507, with leading zeros.
        const QString kept = store.setAside(QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7)));
        QCOMPARE(kept, file + QStringLiteral(".unreadable-20250304-090507"));
        QCOMPARE(corvane::readWholeFile(kept), bytes);
        // The damaged file is moved and not copied, so the next write starts a new file and the
        // kept one still holds its bytes.
        QVERIFY(!QFile::exists(file));
        QVERIFY(!store.unreadable());
        QVERIFY(!store.contains(prefs::departments));
        store.setText(prefs::savedUsername, QStringLiteral("a"));
        QCOMPARE(reread(store)->getText(prefs::savedUsername), std::optional<QString>(QStringLiteral("a")));
    }

    // A staged file that a stopped program left beside the file goes when the store opens;
    // other files stay.
    void leftoverStagedFileIsRemoved()
    {
        const QString file = path(QStringLiteral("p.ini"));
        writeFile(file, "[General]\nsaved_username=a\n");
        // A staged file has the name of the file it belongs to, then .new- and some characters.
        // The one below belongs to other.ini and is none of this store's business.
        writeFile(file + QStringLiteral(".new-Ab12Cd"), "[General]\nsaved_username=b\n");
        writeFile(path(QStringLiteral("other.ini.new-Ab12Cd")), "x");
        const PreferencesStore store(file);
        QCOMPARE(QDir(_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("other.ini.new-Ab12Cd"), QStringLiteral("p.ini")}));
        // The content of the staged file is thrown away, not taken over: the saved name is still a
        // and not b.
        QCOMPARE(store.getText(prefs::savedUsername), std::optional<QString>(QStringLiteral("a")));
    }

    void snapshotRestoresEveryEntry()
    {
        PreferencesStore store(path(QStringLiteral("p.ini")));
        // An empty list is part of the snapshot, since it is the entry most easily lost on the way
        // back.
        store.setTextList(prefs::identities, {});
        store.setText(prefs::userAccounts, QStringLiteral("[]"));
        store.setBoolean(prefs::hidePoliticalStatus, true);
        const PreferencesStore::Snapshot kept = store.snapshot();
        store.clear();
        // Written after the snapshot was taken: restoring has to remove this entry as well, not
        // merely put the old ones back.
        store.setText(prefs::savedUsername, QStringLiteral("x"));
        store.restore(kept);
        const auto fresh = reread(store);
        QCOMPARE(fresh->getTextList(prefs::identities), std::optional<QStringList>(QStringList{}));
        QCOMPARE(fresh->getText(prefs::userAccounts), std::optional<QString>(QStringLiteral("[]")));
        QCOMPARE(fresh->getBoolean(prefs::hidePoliticalStatus), std::optional<bool>(true));
        QVERIFY(!fresh->contains(prefs::savedUsername));
    }
};

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "test_preferences_store.moc"

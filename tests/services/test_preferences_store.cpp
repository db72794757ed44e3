#include "core/storage_fixture.h"
#include "services/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using corvane::PreferencesError;
using corvane::PreferencesStore;
namespace prefs = corvane::prefs;

// Values are checked twice: in the store that wrote them, and in a store opened on a copy
// of the written file (QSettings keeps a process-wide cache per path, so only a path never
// opened before shows what the file itself holds).
class TestPreferencesStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> _dir;
    int _copies = 0;

    QString path(const QString& name) const { return _dir->filePath(name); }

    std::unique_ptr<PreferencesStore> reread(const PreferencesStore& store)
    {
        const QString copy = path(QStringLiteral("copy%1.ini").arg(++_copies));
        if (!QFile::copy(store.filePath(), copy))
            qFatal("cannot copy the preferences file");
        return std::make_unique<PreferencesStore>(copy);
    }

private slots:
    void init() { _dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { _dir.reset(); }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("JSON with commas and quotes")
            << QStringLiteral("[{\"a\":\"x, y\",\"b\":\"\\\"q\\\"\"},{\"c\":1}]");
        QTest::addRow("leading @") << QStringLiteral("@Invalid()");
        QTest::addRow("leading @@") << QStringLiteral("@@x");
        QTest::addRow("Chinese") << QStringLiteral("{\"周一\":true,\"说明\":\"春节调休\"}");
        QTest::addRow("empty text") << QStringLiteral("");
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
        QVERIFY(fresh->contains(prefs::departments));
        QCOMPARE(fresh->getTextList(prefs::departments), std::optional<QStringList>(list));
    }

    void booleansAndIntegers()
    {
        PreferencesStore store(path(QStringLiteral("p.ini")));
        store.setBoolean(prefs::configMigrated, true);
        store.setBoolean(prefs::leaveRecordsMigrated, false);
        store.setInteger(prefs::lastVersionCheckTs, 1730000000123);
        const auto fresh = reread(store);
        for (const PreferencesStore* s : {&store, fresh.get()}) {
            QCOMPARE(s->getBoolean(prefs::configMigrated), std::optional<bool>(true));
            QCOMPARE(s->getBoolean(prefs::leaveRecordsMigrated), std::optional<bool>(false));
            QCOMPARE(s->getInteger(prefs::lastVersionCheckTs), std::optional<qint64>(1730000000123));
        }
    }

    void absentIsNotEmpty()
    {
        PreferencesStore store(path(QStringLiteral("p.ini")));
        QVERIFY(!store.contains(prefs::currentUser));
        QCOMPARE(store.getText(prefs::currentUser), std::nullopt);
        QCOMPARE(store.getTextList(prefs::positions), std::nullopt);
        QCOMPARE(store.getBoolean(prefs::configMigrated), std::nullopt);

        store.setText(prefs::currentUser, QString()); // a null text is stored as ""
        QCOMPARE(store.getText(prefs::currentUser), std::optional<QString>(QStringLiteral("")));
        store.remove(prefs::currentUser);
        QVERIFY(!store.contains(prefs::currentUser));
        QVERIFY(!reread(store)->contains(prefs::currentUser));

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
        ini.close();
        PreferencesStore store(file);
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, store.getBoolean(prefs::configMigrated));
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, store.getInteger(prefs::lastVersionCheckTs));
    }

    // After a failed write the store reads what the file holds, reports the failure, and
    // writes again once the file can be written.
    void failedSyncPutsTheEntryBack()
    {
        const QString folder = path(QStringLiteral("store"));
        QVERIFY(QDir().mkpath(folder));
        PreferencesStore store(QDir(folder).filePath(QStringLiteral("p.ini")));
        store.setText(prefs::currentUser, QStringLiteral("old"));
        store.setTextList(prefs::departments, {QStringLiteral("办公室")});

        corvane::test::makeUnwritable(folder);
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.setText(prefs::currentUser, QStringLiteral("new")));
        QCOMPARE(store.getText(prefs::currentUser), std::optional<QString>(QStringLiteral("old")));
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.setBoolean(prefs::configMigrated, true));
        QVERIFY(!store.contains(prefs::configMigrated));
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.remove(prefs::departments));
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.clear());
        QCOMPARE(store.getTextList(prefs::departments),
                 std::optional<QStringList>({QStringLiteral("办公室")}));

        corvane::test::makeWritable(folder);
        store.setText(prefs::currentUser, QStringLiteral("newer"));
        const auto fresh = reread(store);
        QCOMPARE(fresh->getText(prefs::currentUser), std::optional<QString>(QStringLiteral("newer")));
        QCOMPARE(fresh->getTextList(prefs::departments),
                 std::optional<QStringList>({QStringLiteral("办公室")}));
        QVERIFY(!fresh->contains(prefs::configMigrated));
    }

    void snapshotRestoresEveryEntry()
    {
        PreferencesStore store(path(QStringLiteral("p.ini")));
        store.setTextList(prefs::identities, {});
        store.setText(prefs::userAccounts, QStringLiteral("[]"));
        store.setBoolean(prefs::hidePoliticalStatus, true);
        const PreferencesStore::Snapshot kept = store.snapshot();
        store.clear();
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

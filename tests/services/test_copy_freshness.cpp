// Whether a copy of the lists is older than the database, with two clerks' services on one
// database: the server, or two connections to the file. Another desk's commit makes the
// copy stale; on the file the program's own changes do not, on the server (one counter for
// every commit) they do.

#include "core/fixture.h"
#include "core/json.h"
#include "core/storage_fixture.h"
#include "services/copy_freshness.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QTest>

#include <memory>

using corvane::test::L;
using corvane::test::wait;

namespace {

enum class Change { Nothing, OtherAddsEmployee, OtherSavesOptionList, OtherSavesHolidays, OwnAddsEmployee };

Employee newcomer(const char* id)
{
    Employee made;
    made.id = QString::fromLatin1(id);
    made.name = L("王九");
    made.department = L("综合科");
    made.joinDate = corvane::Moment::fromDate(QDate(2020, 1, 1));
    return made;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestCopyFreshness : public QObject {
    Q_OBJECT

    std::unique_ptr<corvane::test::StorageFixture> _files;
    // The other desk: a database service of its own on the same database, and its storage.
    std::unique_ptr<DatabaseService> _otherDatabase;
    std::unique_ptr<StorageService> _otherStorage;

private slots:
    void init()
    {
        _files = std::make_unique<corvane::test::StorageFixture>();
        _files->startStorage();
        _otherDatabase = std::make_unique<DatabaseService>(_files->environment());
        _otherStorage = std::make_unique<StorageService>(*_otherDatabase, corvane::Clock());
        _otherStorage->openPreferences(_files->rootPath(QStringLiteral("other.ini")));
    }

    void cleanup()
    {
        _otherStorage.reset();
        _otherDatabase.reset();
        _files.reset();
    }

    void staleAfterAnotherDesksCommit_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("stale");
        QTest::addRow("nothing changed") << Change::Nothing << false;
        QTest::addRow("another desk adds an employee") << Change::OtherAddsEmployee << true;
        QTest::addRow("another desk saves an option list") << Change::OtherSavesOptionList << true;
        QTest::addRow("another desk saves the holidays") << Change::OtherSavesHolidays << true;
        QTest::addRow("this desk adds an employee")
            << Change::OwnAddsEmployee << corvane::test::onTestServer();
    }

    void staleAfterAnotherDesksCommit()
    {
        QFETCH(Change, change);
        QFETCH(bool, stale);
        CopyFreshness copy(&_files->database());
        QVERIFY(wait(copy.isStale())); // never read
        copy.readAt(wait(copy.stampBeforeRead()));
        QVERIFY(!wait(copy.isStale()));

        switch (change) {
        case Change::Nothing:
            (void)wait(_files->database().getEmployees());
            break;
        case Change::OtherAddsEmployee:
            wait(_otherDatabase->insertEmployee(newcomer("E09")));
            break;
        case Change::OtherSavesOptionList:
            wait(_otherStorage->saveOptionList(OptionListKind::Departments, {L("办公室"), L("后勤")}));
            break;
        case Change::OtherSavesHolidays:
            wait(_otherStorage->saveHolidayRecords(corvane::parseJson(L(R"([{"id":"1","type":"休息日"}])"))));
            break;
        case Change::OwnAddsEmployee:
            wait(_files->database().insertEmployee(newcomer("E09")));
            break;
        }
        QCOMPARE(wait(copy.isStale()), stale);
        // Read again, the copy is current until the next commit.
        copy.readAt(wait(copy.stampBeforeRead()));
        QVERIFY(!wait(copy.isStale()));
    }

    // A commit made while the read ran counts as one made after it: the stamp is taken before.
    void commitDuringTheReadLeavesTheCopyStale()
    {
        CopyFreshness copy(&_files->database());
        const corvane::ChangeStamp before = wait(copy.stampBeforeRead());
        wait(_otherDatabase->insertEmployee(newcomer("E09")));
        copy.readAt(before);
        QVERIFY(wait(copy.isStale()));
    }
};

QTEST_GUILESS_MAIN(TestCopyFreshness)
#include "test_copy_freshness.moc"

// The registration tab at one desk while another desk works on the same database (the
// server, or a second connection to the file): what the other desk commits is what the
// tab's entry, a look-up and the submission's checks read. And a database that cannot be
// reached: the day count says why it is missing where the count would be.

#include "core/fixture.h"
#include "core/server_fixture.h"
#include "core/storage_fixture.h"
#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"
#include "services/database_service.h"
#include "services/server_connection.h"
#include "widgets/employee_completer.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration_tab.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <utility>

using namespace corvane;
using namespace corvane::test;
using namespace leave_registration;
using namespace Qt::StringLiterals;

namespace {

enum class Where { OnEntry, ById, ByName };

// Connections to the test database refused and those open ended, for as long as it lives;
// done from the cluster's own database, as a database cannot close itself.
class UnreachableDatabase {
public:
    explicit UnreachableDatabase(const QString& name)
        : _maintenance(*testServerSettings())
        , _name(name)
    {
        // The name is the fixture's own (letters, digits, underscores): no value to bind.
        _maintenance.exec(u"ALTER DATABASE "_s + _name + u" ALLOW_CONNECTIONS false"_s);
        _maintenance.exec(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1"_s,
                          {_name});
    }
    ~UnreachableDatabase() { reopen(); }
    UnreachableDatabase(const UnreachableDatabase&) = delete;
    UnreachableDatabase& operator=(const UnreachableDatabase&) = delete;

    qint64 sessions()
    {
        return _maintenance.exec(u"SELECT count(*) FROM pg_stat_activity WHERE datname = $1"_s, {_name})
            .integer(0, 0);
    }
    void reopen()
    {
        if (std::exchange(_reopened, true))
            return;
        try {
            _maintenance.exec(u"ALTER DATABASE "_s + _name + u" ALLOW_CONNECTIONS true"_s);
        } catch (const std::exception& error) {
            qWarning("the test database stays closed: %s", error.what());
        }
    }

private:
    ServerConnection _maintenance;
    QString _name;
    bool _reopened = false;
};

} // namespace

Q_DECLARE_METATYPE(Where)

class TestRegistrationOtherDesks final : public RegistrationTabTest {
    Q_OBJECT

    // The other desk: a database service of its own on the same database.
    std::unique_ptr<DatabaseService> _otherDesk;

    QAbstractItemModel* idSuggestions()
    {
        const QList<EmployeeCompleter*> completers = _tab->findChildren<EmployeeCompleter*>();
        return completers.isEmpty() ? nullptr : completers.first()->completer()->model();
    }

private slots:
    void init()
    {
        openTab();
        _otherDesk = std::make_unique<DatabaseService>(_files->environment());
    }
    void cleanup()
    {
        _otherDesk.reset();
        closeTab();
    }

    void employeeAddedElsewhereIsKnown_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addRow("on entering the tab") << Where::OnEntry;
        QTest::addRow("looked up by id") << Where::ById;
        QTest::addRow("looked up by name") << Where::ByName;
    }

    void employeeAddedElsewhereIsKnown()
    {
        QFETCH(Where, where);
        QCOMPARE(idSuggestions()->rowCount(), 3);
        wait(_otherDesk->insertEmployee(employee(u"E09"_s, u"王九"_s, u"综合科"_s)));
        switch (where) {
        case Where::OnEntry:
            _tab->tabShown();
            QTRY_COMPARE(idSuggestions()->rowCount(), 4);
            break;
        case Where::ById:
            typeInto(line(u"employeeIdField"_s), u"E09"_s);
            QTRY_COMPARE(line(u"employeeNameField"_s)->text(), u"王九"_s);
            QTRY_COMPARE(line(u"departmentField"_s)->text(), u"综合科"_s);
            break;
        case Where::ByName:
            typeInto(line(u"employeeNameField"_s), u"王九"_s);
            QTRY_COMPARE(line(u"employeeIdField"_s)->text(), u"E09"_s);
            QTRY_COMPARE(line(u"departmentField"_s)->text(), u"综合科"_s);
            break;
        }
    }

    // The form was filled for an employee whom the other desk then removes: the submission
    // checks the employee as stored now and stores nothing.
    void employeeRemovedElsewhereIsRefusedAtSubmission()
    {
        fillLeave(u"E03"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 5));
        QCOMPARE(wait(_otherDesk->deleteEmployee(u"E03"_s)), 1);
        submit();
        QTRY_COMPARE(banner(), kUnknownEmployeeId);
        QCOMPARE(storedRecords().size(), 0);
    }

    // The server refuses the program's connections: the count's failure shows under the days
    // field, which stays empty; once the server takes connections again the next count
    // fills the field and the line goes.
    void unreachableDatabaseShowsWhereTheCountWouldBe()
    {
        if (!onTestServer())
            QSKIP("the file cannot be made unreachable under the open program");
        typeInto(line(u"employeeIdField"_s), u"E01"_s);
        QTRY_COMPARE(line(u"departmentField"_s)->text(), u"办公室"_s);
        chooseType(u"事假"_s);
        pickDay(u"startDateField"_s, QDate(2024, 3, 5));
        QTRY_VERIFY(!_tab->isBusy());

        UnreachableDatabase unreachable(_files->environment().server->database);
        QTRY_COMPARE(unreachable.sessions(), qint64(0));
        pickDay(u"endDateField"_s, QDate(2024, 3, 6));
        auto* error = child<QLabel>(_tab.get(), u"leaveDaysError"_s);
        const QRegularExpression failure(u"^"_s + kCountFailedPrefix +
                                         u"(无法连接数据库服务器|与数据库服务器的连接已断开)"_s);
        QTRY_VERIFY2(failure.match(error->text()).hasMatch(), qPrintable(error->text()));
        QVERIFY(error->isVisible());
        QCOMPARE(line(u"leaveDaysField"_s)->text(), QString());

        unreachable.reopen();
        pickDay(u"endDateField"_s, QDate(2024, 3, 7));
        QTRY_COMPARE(line(u"leaveDaysField"_s)->text(), u"3.0"_s);
        QVERIFY(!error->isVisible());
    }
};

CORVANE_GUI_TEST_MAIN(TestRegistrationOtherDesks)
#include "test_registration_other_desks.moc"

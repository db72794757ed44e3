// The registration tab at one desk while another desk works on the same database (the
// server, or a second connection to the file): what the other desk commits is what the
// tab's entry, a look-up and the submission's checks read.

#include "core/fixture.h"
#include "core/storage_fixture.h"
#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"
#include "services/database_service.h"
#include "widgets/employee_completer.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration_tab.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::test;
using namespace leave_registration;
using namespace Qt::StringLiterals;

namespace {

enum class Where { OnEntry, ById, ByName };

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
            QCOMPARE(line(u"departmentField"_s)->text(), u"综合科"_s);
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
};

CORVANE_GUI_TEST_MAIN(TestRegistrationOtherDesks)
#include "test_registration_other_desks.moc"

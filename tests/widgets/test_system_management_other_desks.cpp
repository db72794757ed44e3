// The administrators' tab at one desk while another desk works on the same database (the
// server, or a second connection to the file): what the other desk commits is read again
// on entering the tab or one of its sub-tabs.

#include "core/fixture.h"
#include "core/storage_fixture.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/system_management/employee_management_tab.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::test;
using namespace Qt::StringLiterals;

namespace {

enum class Change { Employee, Departments };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestSystemManagementOtherDesks final : public SystemManagementTest {
    Q_OBJECT

    // The other desk: a database service of its own on the same database, and its storage.
    std::unique_ptr<DatabaseService> _otherDatabase;
    std::unique_ptr<StorageService> _otherStorage;

private slots:
    void init()
    {
        openTab({staffMember(u"E01"_s, u"张三"_s)});
        _otherDatabase = std::make_unique<DatabaseService>(_files->environment());
        _otherStorage = std::make_unique<StorageService>(*_otherDatabase, _clock->clock());
        _otherStorage->openPreferences(_files->rootPath(u"other.ini"_s));
    }
    void cleanup()
    {
        _otherStorage.reset();
        _otherDatabase.reset();
        closeTab();
    }

    void listsChangedElsewhereAreReadOnEntry_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("bySubTab"); // entering the data sub-tab, else the tab
        QTest::addRow("an employee, on entering the tab") << Change::Employee << false;
        QTest::addRow("an employee, on entering a sub-tab") << Change::Employee << true;
        QTest::addRow("the departments, on entering the tab") << Change::Departments << false;
    }

    void listsChangedElsewhereAreReadOnEntry()
    {
        QFETCH(Change, change);
        QFETCH(bool, bySubTab);
        const auto departments = system_management::OptionListKind::Departments;
        QCOMPARE(staff()->allEmployees().size(), 1);
        QVERIFY(!data()->shownList(departments).contains(u"后勤中心"_s));
        if (change == Change::Employee)
            wait(_otherDatabase->insertEmployee(staffMember(u"E02"_s, u"李四"_s)));
        else
            wait(_otherStorage->saveOptionList(OptionListKind::Departments, {u"办公室"_s, u"后勤中心"_s}));
        if (bySubTab)
            selectSubTab(1);
        else
            _tab->tabShown();
        if (change == Change::Employee)
            QTRY_COMPARE(staff()->allEmployees().size(), 2);
        else
            QTRY_VERIFY(data()->shownList(departments).contains(u"后勤中心"_s));
    }
};

CORVANE_GUI_TEST_MAIN(TestSystemManagementOtherDesks)
#include "test_system_management_other_desks.moc"

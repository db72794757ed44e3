#pragma once

// The world and the hands of a registration-tab test: fresh storage, a clock at
// 2024-03-04 09:00 (a Monday), the signed-in clerk "clerk", three employees and the tab
// shown, and the clerk's moves on the form, found by object name.

#include "core/fixture.h"
#include "core/storage_fixture.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "widgets/leave_records_table.h"
#include "widgets/leave_registration_tab.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QDialog;
class QLineEdit;
class QPushButton;

namespace corvane::test {

// An employee who started work on 1 January 2010 (quota 10 in 2024).
Employee employee(const QString& id, const QString& name, const QString& department,
                  QDate joinDate = QDate(2010, 1, 1));
// A record to store directly, whole days from first to last; the insert assigns its id.
LeaveRecord storedLeave(const QString& id, const QString& name, const QString& type, QDate start, QDate end,
                        double days);
// The visible dialog with that object name, or null.
QDialog* openDialog(const QString& objectName);

// The base of a registration-tab test class: its init() calls openTab(), its cleanup()
// closeTab().
class RegistrationTabTest : public QObject {
protected:
    // Stores E01 张三 办公室, E02 张三 财务科, E03 李四 人事科 and `moreEmployees`, then shows
    // the tab and waits until its lists are loaded.
    void openTab(const QList<Employee>& moreEmployees = {});
    void closeTab();

    QLineEdit* line(const QString& name);
    QString banner();
    QPushButton* submitButton();
    // Picks an entry of a drop-down as from its open list.
    void chooseItem(const QString& boxName, const QString& text);
    void chooseType(const QString& type) { chooseItem(QStringLiteral("leaveTypeBox"), type); }
    // Opens the date field's picker, selects the day, confirms it and waits until the field
    // shows it.
    void pickDay(const QString& fieldName, QDate day);
    void fillLeave(const QString& id, const QString& type, QDate start, QDate end);
    // Clicks the submit button once it is enabled; an error line of a preview holds it
    // for its 5 seconds, which `timeoutMs` must cover.
    void submit(int timeoutMs = 5000);
    QList<Row> storedRecords();
    void clickRowButton(int row, LeaveRecordsTable::Action action);

    std::unique_ptr<StorageFixture> _files;
    std::unique_ptr<TestClock> _clock;
    // The slot the tab's services share with the data sub-tab; empty unless a test fills it.
    ParentalLeaveLink _parentalLeave;
    std::unique_ptr<LeaveRegistrationTab> _tab;
};

} // namespace corvane::test

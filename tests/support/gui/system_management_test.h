#pragma once

// The world and the hands of a system-management test: fresh storage with the built-in
// accounts, a clock at 2024-03-04 09:00, the administrator signed in, the given employees
// stored, the tab shown with an injected file chooser, and records of the snack bars and of
// the messages given to the banner.

#include "core/fixture.h"
#include "core/storage_fixture.h"
#include "gui/fixed_chooser.h"
#include "models/employee.h"
#include "services/session.h"
#include "widgets/system_management_tab.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class AccountManagementTab;
class EmployeeManagementTab;
class QTableView;
class SystemDataManagementSubTab;

namespace corvane::test {

// A complete employee who started work on the day.
Employee staffMember(const QString& id, const QString& name, QDate joinDate = QDate(2010, 1, 1));

// Its test classes declare Q_OBJECT; this base has no slots of its own.
// How long a test waits for the banner of a data sub-tab action: its file work runs off the
// user-interface thread and, under the sanitizers on a busy machine, can take longer than
// the five seconds QTRY_COMPARE waits.
inline constexpr int kFileWorkWait = corvane::test::kWorkWait;

class SystemManagementTest : public QObject {
protected:
    struct Snack {
        QString text;
        SnackStyle style;
    };

    // Stores the employees, shows the tab and waits until its first loads have ended.
    void openTab(const QList<Employee>& employees = {});
    void closeTab();

    EmployeeManagementTab* staff() const;
    SystemDataManagementSubTab* data() const;
    AccountManagementTab* accounts() const;
    void selectSubTab(int index);
    // The message the banner was given last, whether or not a timer has cleared it since: an
    // earlier message's timer clears whatever shows, so on a slow machine a later message may
    // be gone before a check sees it on screen.
    QString lastBanner() const;
    // Clicks the row's button number `action` in the table's last column.
    void clickRowButton(QTableView* table, int row, int action);
    // Answers the open yes/no question.
    void answer(bool yes);
    // The file of the test's own directory.
    QString filePath(const QString& name) const;

    std::unique_ptr<StorageFixture> _files;
    std::unique_ptr<TestClock> _clock;
    std::shared_ptr<FixedChooser> _chooser;
    // Set before openTab: the tab's chooser in place of _chooser.
    std::shared_ptr<FileChooser> _otherChooser;
    SessionHandle _session;
    // The slot where the data sub-tab puts its parental-leave editor.
    ParentalLeaveLink _parentalLeave;
    QList<Snack> _snacks;
    // Every message given to the banner since openTab, in order.
    QStringList _banners;
    int _dataUpdates = 0;
    std::unique_ptr<SystemManagementTab> _tab;
};

} // namespace corvane::test

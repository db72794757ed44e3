#pragma once

#include "models/leave_record.h"

#include <QWidget>

#include <functional>

class QScrollArea;

// The leave-registration tab. Its form, lists and rules arrive with the registration
// screens; until then it is an empty page with the operations the main screen calls.
class LeaveRegistrationTab final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveRegistrationTab)

public:
    explicit LeaveRegistrationTab(std::function<void()> onOpenParentalLeaveDialog, QWidget* parent = nullptr);

    // A record is loaded into the form for editing.
    bool isEditMode() const { return _isEditMode; }

    void refreshTodayRecords();
    void editLeaveRecord(const LeaveRecord& record);
    // The full reload of the tab's lists; returns at once.
    void refreshDropdownData();

    void handlePageUp();
    void handlePageDown();
    void handleHome();
    void handleEnd();

    // The tab's scrolling page, on which the page keys act.
    QScrollArea* scrollArea() const { return _scrollArea; }

    std::function<void()> onOpenParentalLeaveDialog;

signals:
    // The list of today's records has been reloaded.
    void todayRecordsRefreshed();

private:
    bool _isEditMode = false;
    QScrollArea* _scrollArea;
};

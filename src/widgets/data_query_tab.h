#pragma once

#include "models/leave_record.h"

#include <QWidget>

#include <functional>

class QScrollArea;

// The data-query tab. Its query form, results and exports arrive with the query screens;
// until then it is an empty page with the operations and callbacks the main screen uses.
class DataQueryTab final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataQueryTab)

public:
    DataQueryTab(std::function<void(LeaveRecord)> onEditRecord, std::function<void()> onTodayRecordsChanged,
                 QWidget* parent = nullptr);

    // Starts the reload of the tab's lists and returns at once; failures stay in the tab.
    void refreshData();
    // Every filter back to its default, results emptied.
    void resetQueryConditions();

    // Page keys: up or down by 0.8 of the window's height, or to the top or the bottom,
    // without animation.
    void handlePageUp();
    void handlePageDown();
    void handleHome();
    void handleEnd();

    // The tab's scrolling page.
    QScrollArea* scrollArea() const { return _scrollArea; }

    // Called with a result row's record when its edit button is pressed.
    std::function<void(LeaveRecord)> onEditRecord;
    // Called after deleting a record whose last change falls on today.
    std::function<void()> onTodayRecordsChanged;

signals:
    // The reload started by refreshData has ended.
    void dataRefreshed();
    // The filters are back at their defaults and the results empty.
    void queryConditionsReset();

private:
    QScrollArea* _scrollArea;
};

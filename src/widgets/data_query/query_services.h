#pragma once

#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "services/compensatory_balance.h"
#include "services/leave_calendar.h"
#include "services/session.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Everything one load of the query tab reads, in the order it reads it.
struct QueryTabLists {
    QList<Employee> employees;       // by id ascending, resigned ones included
    QList<LeaveRecord> leaveRecords; // newest created first
    QStringList leaveTypes;
    QStringList departments;
    QStringList positions;
    QStringList identities;
    QStringList politicalStatuses;
    QStringList shiftFlexMemberIds; // empty when missing or unreadable
    QList<ParentalLeaveInfo> parentalLeaveInfos;
};

// What a statistics run reads before it computes: the holiday calendar, the overtime list
// grouped by owner, and the "补休" records of the compensatory window.
struct QueryStatisticsReads {
    LeaveCalendar calendar;
    std::shared_ptr<const compensatory_balance::OvertimeOwnerIndex> overtime;
    QList<LeaveRecord> compensatoryRecords;
};

// The service operations the query tab and its panels use. standard() gives the real ones
// over the tab's services; tests hand their own in TabServices::queryOperations to hold a
// load or fail it.
struct QueryTabOperations {
    std::function<QCoro::Task<QueryTabLists>()> loadLists;
    std::function<QCoro::Task<QueryStatisticsReads>(QDate today)> readStatistics;
    std::function<QCoro::Task<void>(QString id)> deleteLeaveRecord;
    std::function<QCoro::Task<bool>()> canRegisterLeave;

    static QueryTabOperations standard(const TabServices& services);
};

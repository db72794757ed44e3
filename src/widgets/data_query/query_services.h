#pragma once

#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "services/compensatory_balance.h"
#include "services/leave_calendar.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class StorageService;

// Everything one load of the query tab reads, in the order it reads it.
struct QueryTabLists {
    QList<LeaveRecord> leaveRecords; // newest created first
    QList<Employee> employees;       // by id ascending, resigned ones included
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

// Told the records of a load as soon as they are read, before the other lists: the tab
// builds their look-ups meanwhile. The lists the load then gives hold the same records.
using QueryRecordsRead = std::function<void(const QList<LeaveRecord>& records)>;

// The query tab's standard reads over the storage, which TabServices::standard hands in
// loadQueryLists and readQueryStatistics.
QCoro::Task<QueryTabLists> loadQueryTabLists(StorageService& storage, QueryRecordsRead recordsRead);
QCoro::Task<QueryStatisticsReads> readQueryTabStatistics(StorageService& storage, QDate today);

#pragma once

#include "core/clock.h"
#include "core/errors.h"
#include "core/fixture.h"
#include "core/json.h"
#include "core/moment.h"
#include "core/row.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/overtime_record.h"

#include <QDateTime>
#include <QTest>

#include <initializer_list>
#include <utility>

namespace corvane::test {

// The columns of both tables as a current database file has them, in their order, spelled
// out here rather than taken from the schema table so that a change there shows.
inline const QStringList kEmployeeColumnNames{QStringLiteral("id"),
                                              QStringLiteral("name"),
                                              QStringLiteral("gender"),
                                              QStringLiteral("department"),
                                              QStringLiteral("position"),
                                              QStringLiteral("identity"),
                                              QStringLiteral("political_status"),
                                              QStringLiteral("work_start_date"),
                                              QStringLiteral("break_months"),
                                              QStringLiteral("annual_leave_quota"),
                                              QStringLiteral("remarks"),
                                              QStringLiteral("is_resigned"),
                                              QStringLiteral("original_id")};
inline const QStringList kLeaveRecordColumnNames{
    QStringLiteral("id"),           QStringLiteral("employee_id"),      QStringLiteral("employee_name"),
    QStringLiteral("department"),   QStringLiteral("leave_type"),       QStringLiteral("start_date"),
    QStringLiteral("start_period"), QStringLiteral("end_date"),         QStringLiteral("end_period"),
    QStringLiteral("days"),         QStringLiteral("reason"),           QStringLiteral("created_at"),
    QStringLiteral("is_revoked"),   QStringLiteral("include_holidays"), QStringLiteral("edited_by"),
    QStringLiteral("edited_at")};

// An overtime record from its JSON text.
inline OvertimeRecord overtimeFromJson(const char* json)
{
    return OvertimeRecord(parseJson(QByteArray(json)));
}

// A row in the given column order, as the database layer delivers it.
inline Row makeRow(std::initializer_list<std::pair<const char16_t*, QVariant>> entries)
{
    Row row;
    for (const auto& [column, value] : entries)
        row.set(QString::fromUtf16(column), value);
    return row;
}

// A local moment (milliseconds, plus microseconds below the millisecond).
inline Moment localMoment(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int msec = 0, int extraMicros = 0)
{
    return Moment(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)), extraMicros);
}

// A one-day leave record (the end date is the start date) of the office.
inline LeaveRecord oneDayLeave(const QString& id, const QString& employeeId, const QString& type,
                               const QString& start, double days, bool revoked = false,
                               const QString& department = QStringLiteral("办公室"))
{
    LeaveRecord record;
    record.id = id;
    record.employeeId = employeeId;
    record.leaveType = type;
    record.department = department;
    record.startDate = readIsoMoment(start);
    record.endDate = record.startDate;
    record.days = days;
    record.isRevoked = revoked;
    return record;
}

// A whole-day leave of the office from one day to another.
inline LeaveRecord leaveBetween(const QString& id, const QString& employeeId, const QString& name,
                                QDate start, QDate end, double days,
                                const QString& type = QStringLiteral("事假"))
{
    LeaveRecord record;
    record.id = id;
    record.employeeId = employeeId;
    record.employeeName = name;
    record.department = QStringLiteral("办公室");
    record.leaveType = type;
    record.startDate = Moment::fromDate(start);
    record.startPeriod = QStringLiteral("全天");
    record.endDate = Moment::fromDate(end);
    record.endPeriod = QStringLiteral("全天");
    record.days = days;
    return record;
}

// A whole-day leave record from the first to the last day (periods "全天").
inline LeaveRecord wholeDaysLeave(const QString& id, const QString& employeeId, const QString& type,
                                  QDate first, QDate last, double days, bool revoked = false)
{
    LeaveRecord record;
    record.id = id;
    record.employeeId = employeeId;
    record.leaveType = type;
    record.startDate = Moment::fromDate(first);
    record.startPeriod = QStringLiteral("全天");
    record.endDate = Moment::fromDate(last);
    record.endPeriod = QStringLiteral("全天");
    record.days = days;
    record.isRevoked = revoked;
    return record;
}

// An employee of the office with every text filled in: "女", "办公室", "科员", "员工", "群众"
// and the remarks "备注" + id.
inline Employee officeEmployee(const QString& id, const QString& name, QDate joined)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.gender = QStringLiteral("女");
    e.department = QStringLiteral("办公室");
    e.position = QStringLiteral("科员");
    e.identity = QStringLiteral("员工");
    e.politicalStatus = QStringLiteral("群众");
    e.remarks = QStringLiteral("备注") + id;
    e.joinDate = Moment::fromDate(joined);
    return e;
}

// A whole-day leave of the office whose record names the employee "姓名" + id.
inline LeaveRecord officeLeave(const QString& id, const QString& employeeId, const QString& type, QDate first,
                               QDate last, double days, bool revoked = false)
{
    LeaveRecord record = wholeDaysLeave(id, employeeId, type, first, last, days, revoked);
    record.employeeName = QStringLiteral("姓名") + employeeId;
    record.department = QStringLiteral("办公室");
    return record;
}

// Every field of a record in its JSON form, for comparing records whose equality is by id.
template <typename Record> QString allFields(const Record& record)
{
    return dumpJson(record.toJson());
}

// Checks that a conversion refuses its input: a value of the wrong kind raises TypeError,
// a text the reader rejects FormatError.
template <typename Conversion> void verifyRefused(bool wrongKind, Conversion&& conversion)
{
    if (wrongKind)
        QVERIFY_THROWS_EXCEPTION(TypeError, conversion());
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, conversion());
}

} // namespace corvane::test

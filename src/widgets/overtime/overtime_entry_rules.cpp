/*
 * Turns a stored overtime record into editable form fields and turns the form back into a record.
 * formFromRecord splits a moment into a day and a clock time; buildEntryRecord joins them again,
 * checks them and fills the record. No state is kept between calls, and the current time comes in
 * as an argument.
 */
#include "widgets/overtime/overtime_entry_rules.h"

#include "core/text.h"

using corvane::Moment;

namespace overtime {

namespace {

std::optional<Moment> combine(const std::optional<QDate>& date, const std::optional<QTime>& time)
{
    // A day without a time, or a time without a day, counts as no moment at all.
    if (!date || !time)
        return std::nullopt;
    return Moment(QDateTime(*date, QTime(time->hour(), time->minute())));
}

void takeMoment(const std::optional<Moment>& moment, std::optional<QDate>& date, std::optional<QTime>& time)
{
    // An absent moment leaves both outputs untouched, so they stay empty in a fresh form.
    if (!moment)
        return;
    date = moment->date();
    const QTime clock = moment->dateTime().time();
    time = QTime(clock.hour(), clock.minute());
}

} // namespace

EntryForm formFromRecord(const OvertimeRecord& record)
{
    EntryForm form;
    form.employeeId = record.employeeId();
    form.employeeName = record.employeeName();
    form.overtimeDays = record.text("overtimeDays");
    form.compensatoryDays = record.text("compensatoryDays");
    form.reason = record.reason();
    takeMoment(record.startMoment(), form.startDate, form.startTime);
    takeMoment(record.endMoment(), form.endDate, form.endTime);
    return form;
}

EntryOutcome buildEntryRecord(const EntryForm& form, const std::optional<OvertimeRecord>& initial,
                              const Moment& now)
{
    const QString employeeId = corvane::trimText(form.employeeId);
    const QString employeeName = corvane::trimText(form.employeeName);
    const auto start = combine(form.startDate, form.startTime);
    const auto end = combine(form.endDate, form.endTime);
    // Either the ID or the name is enough, but both moments must be complete.
    if ((employeeId.isEmpty() && employeeName.isEmpty()) || !start || !end)
        return {incompleteEntryMessage, {}};
    // Equal moments are refused too: 08:00 to 08:00 on one day is an error.
    if (!(*start < *end))
        return {startNotBeforeEndMessage, {}};

    OvertimeRecord::Fields fields;
    const QString oldId = initial ? initial->id() : QString();
    fields.id = oldId.isEmpty() ? QString::number(now.toUsecsSinceEpoch()) : oldId;
    fields.employeeId = employeeId;
    fields.employeeName = employeeName;
    fields.startDateTime = start->toText();
    fields.endDateTime = end->toText();
    fields.overtimeDays = readDayText(form.overtimeDays);
    fields.compensatoryDays = readDayText(form.compensatoryDays);
    fields.reason = corvane::trimText(form.reason);
    // The stored JSON is asked whether the key exists, so an edited record without it gets `now`.
    const bool keepsCreatedAt = initial && !corvane::isMissing(initial->json(), "createdAt");
    fields.createdAt = keepsCreatedAt ? initial->createdAt() : now.toText();
    return {std::nullopt, OvertimeRecord::make(fields)};
}

} // namespace overtime

#pragma once

#include "core/json.h"
#include "core/moment.h"

#include <QList>
#include <QString>

#include <optional>

// One overtime or duty record: an object of the stored `overtime_records` array, kept as
// read so that its keys, their order and the kinds of their values survive a save. Every
// reader of the list goes through the typed readers below.
class OvertimeRecord {
public:
    // What a writer puts into a record, in the stored key order.
    struct Fields {
        QString id;
        QString employeeId;
        QString employeeName;
        QString startDateTime;
        QString endDateTime;
        double overtimeDays = 0;
        double compensatoryDays = 0;
        QString reason;
        std::optional<QString> createdAt; // records of the data-settings import have none
    };

    OvertimeRecord();
    explicit OvertimeRecord(corvane::Json object);
    // The record with the keys in the order id, employeeId, employeeName, startDateTime,
    // endDateTime, overtimeDays, compensatoryDays, reason, createdAt.
    static OvertimeRecord make(const Fields& fields);

    const corvane::Json& json() const { return _object; }

    // Text of a key: a text as it is, any other value as its JSON text (12 -> "12",
    // 1.0 -> "1.0", true -> "true"); an absent key or null -> "".
    QString text(const char* key) const;
    // A day value to compute with: a number as it is, a text that reads as a decimal
    // number as that number, anything else (absent and null included) 0.
    double dayValue(const char* key) const;
    // A moment text through the lenient reader (date, "T" or a blank, hours and minutes,
    // optional seconds and fraction; local time without a zone). nullopt when it cannot
    // be read, "" included; each reader decides what that means.
    std::optional<corvane::Moment> moment(const char* key) const;

    QString id() const { return text("id"); }
    QString employeeId() const { return text("employeeId"); }
    QString employeeName() const { return text("employeeName"); }
    QString startDateTime() const { return text("startDateTime"); }
    QString endDateTime() const { return text("endDateTime"); }
    QString reason() const { return text("reason"); }
    QString createdAt() const { return text("createdAt"); }
    // The day values to compute with; shown and exported, they use text("overtimeDays") etc.
    double overtimeDays() const { return dayValue("overtimeDays"); }
    double compensatoryDays() const { return dayValue("compensatoryDays"); }
    std::optional<corvane::Moment> startMoment() const { return moment("startDateTime"); }
    std::optional<corvane::Moment> endMoment() const { return moment("endDateTime"); }

    // The stored list, element by element in list order.
    static QList<OvertimeRecord> listFromJson(const corvane::Json& array);
    static corvane::Json listToJson(const QList<OvertimeRecord>& records);

private:
    const corvane::Json* value(const char* key) const; // nullptr when absent or null

    corvane::Json _object;
};

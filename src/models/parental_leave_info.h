#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

// One parental-leave entitlement: an object of the stored `parental_leave_infos` array,
// kept as read so that its keys, their order and the kinds of their values survive a save.
// Every reader of the list goes through the typed readers below.
class ParentalLeaveInfo {
public:
    // What a writer puts into an entry: texts, then the flag.
    struct Fields {
        QString id;
        QString employeeId;
        QString employeeName;
        QString childName;
        QString birthDate;
        QString startDate;
        QString endDate;
        QString quota;
        QString remarks;
        bool active = true;
    };

    ParentalLeaveInfo();
    explicit ParentalLeaveInfo(corvane::Json object);
    // The entry with the keys in the order id, employeeId, employeeName, childName,
    // birthDate, startDate, endDate, quota, remarks, active.
    static ParentalLeaveInfo make(const Fields& fields);

    const corvane::Json& json() const { return _object; }
    // Sets a key; a key already there keeps its place.
    void set(const char* key, corvane::Json value);

    // Text of a key: a text as it is, any other value as its JSON text; absent or null "".
    QString text(const char* key) const;
    // The key is present with a value other than null.
    bool has(const char* key) const;

    QString id() const { return text("id"); }
    QString employeeId() const { return text("employeeId"); }
    QString employeeName() const { return text("employeeName"); }
    QString childName() const { return text("childName"); }
    QString birthDate() const { return text("birthDate"); }
    QString startDate() const { return text("startDate"); }
    QString endDate() const { return text("endDate"); }
    QString quota() const { return text("quota"); } // text or number, as stored
    QString remarks() const { return text("remarks"); }
    // Loading normalises the flag; an entry that never had one counts as active, and any
    // value but the boolean true as inactive.
    bool active() const;

    // The stored list, element by element in list order.
    static QList<ParentalLeaveInfo> listFromJson(const corvane::Json& array);
    static corvane::Json listToJson(const QList<ParentalLeaveInfo>& infos);

private:
    corvane::Json _object;
};

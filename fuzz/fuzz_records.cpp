// The record forms: a record that a reader builds from a row (an employees or
// leave_records row, a JSON object, a personnel CSV row) writes back a row that reads as
// the same record, and a reader refuses only with the errors of its readers.
//
// Input: a JSON object (read as each record type's JSON form and as a table row), or else
// CSV text whose rows are personnel rows.

#include "fuzz_support.h"

#include "core/clock.h"
#include "core/csv.h"
#include "core/errors.h"
#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/user_account.h"

#include <limits>

using namespace corvane;

namespace {

QString shown(const Row& row)
{
    QString text;
    for (const auto& [column, value] : row)
        text += column + u'=' + value.toString() + u'\n';
    return text;
}

// A JSON object as a row the database layer could give: texts, integers, reals, null;
// a boolean as 1 or 0, an array or object as bytes (a kind no reader takes).
Row rowOf(const Json& object)
{
    Row row;
    for (const auto& [key, value] : object.items()) {
        QVariant cell;
        switch (value.type()) {
        case Json::value_t::string:
            cell = jsonString(value);
            break;
        case Json::value_t::number_integer:
            cell = qint64(value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            cell = value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())
                       ? QVariant(value.get<double>())
                       : QVariant(qint64(value.get<std::uint64_t>()));
            break;
        case Json::value_t::number_float:
            cell = value.get<double>();
            break;
        case Json::value_t::boolean:
            cell = qint64(value.get<bool>() ? 1 : 0);
            break;
        case Json::value_t::null:
            break;
        default:
            cell = QByteArray::fromStdString(value.dump());
        }
        row.set(QString::fromStdString(key), cell);
    }
    return row;
}

// Runs a reader; true when it accepted. Refusals are the readers' own errors only.
template <typename Read> bool accepted(Read&& read)
{
    try {
        read();
        return true;
    } catch (const FormatError&) {
    } catch (const TypeError&) {
    }
    return false;
}

// Working years follow today, a missing date reads as now: one fixed day for every run.
QDate fixedToday()
{
    return QDate(2025, 3, 10);
}

const Clock& fixedClock()
{
    static const Clock clock([] { return Moment::fromDate(fixedToday()); });
    return clock;
}

template <typename Record> void checkRowForm(const Record& record, const QString& input)
{
    const Row row = record.toMap();
    Record again;
    FUZZ_CHECK(accepted([&] { again = Record::fromMap(row, fixedClock()); }),
               input + QStringLiteral("\n---\n") + shown(row));
    FUZZ_CHECK(again.toMap() == row, shown(row) + QStringLiteral("---\n") + shown(again.toMap()));
}

template <typename Record> void checkJsonForm(const Record& record)
{
    const Json json = record.toJson();
    Record again;
    FUZZ_CHECK(accepted([&] { again = Record::fromJson(json, fixedClock()); }),
               QString::fromStdString(json.dump()));
    FUZZ_CHECK(again.toJson() == json, QString::fromStdString(json.dump() + "\n" + again.toJson().dump()));
}

// The personnel row of an employee, in the file's cell order.
QStringList personnelRow(const Employee& e)
{
    return {e.id,
            e.name,
            e.gender,
            e.department,
            e.position,
            e.identity,
            e.politicalStatus,
            e.joinDate.dateText(),
            QString::number(e.workInterruptionMonths),
            e.remarks,
            e.isResigned ? QStringLiteral("是") : QStringLiteral("否"),
            e.originalId};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::useFixedZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    std::optional<Json> object;
    try {
        object = parseJson(bytes);
    } catch (const FormatError&) {
    }

    if (object && object->is_object()) {
        const QString input = QString::fromUtf8(bytes);
        LeaveRecord record;
        if (accepted([&] { record = LeaveRecord::fromJson(*object, fixedClock()); })) {
            checkJsonForm(record);
            checkRowForm(record, input);
        }
        UserAccount account;
        if (accepted([&] { account = UserAccount::fromJson(*object, fixedClock()); }))
            checkJsonForm(account);

        const Row row = rowOf(*object);
        Employee employee;
        if (accepted([&] { employee = Employee::fromMap(row, fixedClock()); }))
            checkRowForm(employee, input);
        if (accepted([&] { record = LeaveRecord::fromMap(row, fixedClock()); }))
            checkRowForm(record, input);
        return 0;
    }

    for (const QStringList& cells : csv::read(QString::fromUtf8(bytes))) {
        Employee employee;
        if (!accepted([&] { employee = Employee::fromCsvRow(cells, fixedToday()); }))
            continue;
        checkRowForm(employee, cells.join(u','));
        const QStringList written = personnelRow(employee);
        Employee again;
        FUZZ_CHECK(accepted([&] { again = Employee::fromCsvRow(written, fixedToday()); }),
                   written.join(u','));
        FUZZ_CHECK(again.toMap() == employee.toMap(),
                   cells.join(u',') + QStringLiteral(" -> ") + written.join(u','));
        FUZZ_CHECK(again.workingYears == employee.workingYears, written.join(u','));
    }
    return 0;
}

#pragma once

#include "core/json.h"
#include "core/moment.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <optional>
#include <vector>

// The five inputs of one leave-day count. Callers pass local midnight of each day.
struct LeaveDaysRequest {
    corvane::Moment startDate;
    QString startPeriod;
    corvane::Moment endDate;
    QString endPeriod;
    bool includeHolidays = false;
};

// One custom working day as the count reads it: the weekday name and its work period.
struct CustomWorkDay {
    QString day;
    QString period;

    // "周六-上午" -> {"周六", "上午"}; "周六" -> {"周六", "全天"}; "周六-" -> {"周六", ""}.
    // Split at every "-", nothing trimmed.
    static CustomWorkDay fromText(const QString& text);
};

// The holiday records and custom working days as read from the configuration, with every
// rule of the leave-day count over them. Counting over a calendar reads nothing, so a
// batch (a statistics run, an export, a recount of a year) builds one and counts many
// leaves; it is never kept across user actions.
//
// A holiday record whose dates cannot be read is kept with its error, which is raised only
// when a day's search through the list reaches it, exactly as reading it then would.
class LeaveCalendar {
public:
    LeaveCalendar(); // no holiday records, no custom working days
    LeaveCalendar(const corvane::Json& holidayRecords, const QStringList& customWorkDays);
    LeaveCalendar(const corvane::Json& holidayRecords, const std::vector<CustomWorkDay>& customWorkDays);

    // Whether a holiday record's date text is one the count reads (a "yyyy-MM-dd" date, or
    // an ISO 8601 moment); a record with any other text fails every count that reaches it.
    static bool isReadableDate(const QString& text);

    // The count of the cases that need no configuration: start after end gives 0, a
    // one-day leave with holidays included its calendar-day value. nullopt otherwise.
    static std::optional<double> countWithoutCalendar(const LeaveDaysRequest& request);
    // The number of leave days (a multiple of 0.5). Raises the error of a holiday record
    // that the search reaches, or of a "工作日" record's unreadable period on a counted day.
    double calculateLeaveDays(const LeaveDaysRequest& request) const;

    // Whether the day is a working day: the first holiday record covering it decides,
    // else a custom working day of its weekday, else Monday to Friday.
    bool _shouldCountDay(const corvane::Moment& day) const;
    // The work period the first covering "工作日" record sets ("全天" without `period`),
    // "" for none.
    QString _getWorkPeriodFromHolidayRecords(const corvane::Moment& day) const;
    // The working-day value of a counted day.
    double _calculateLeaveWithWorkDaySetting(const corvane::Moment& day, const QString& leavePeriod,
                                             bool isFirstDay, bool isLastDay) const;

    // Ordering code of a leave period: "上午" 1, "下午" 2, "全天" 3, any other text 0. The
    // registration rules order periods by the same codes.
    static int periodOrder(const QString& period);

private:
    friend class LeaveCalendarProbe; // the tests of the day count

    // "周一" .. "周日" by ISO weekday number.
    static QString _getWeekdayName(QDate day);
    static bool _isSameDay(const corvane::Moment& a, const corvane::Moment& b);
    static int _periodToNumber(const QString& period) { return periodOrder(period); }
    // The combined period of a one-day leave.
    static QString _determineSameDayLeavePeriod(const QString& startPeriod, const QString& endPeriod);
    // Calendar-day value with holidays included.
    static double _calculateStandardLeave(const QString& leavePeriod, bool isFirstDay, bool isLastDay);
    // Working-day value of a leave period on a day with the given work period.
    static double _calculateLeaveBasedOnWorkPeriod(const QString& workPeriod, const QString& leavePeriod,
                                                   bool isFirstDay, bool isLastDay);

    // The ordering codes double as the period kinds the tables distinguish.
    enum Period : quint8 { Other = 0, Morning = 1, Afternoon = 2, FullDay = 3 };

    struct Holiday {
        std::exception_ptr dateError; // set: the record fails every search that reaches it
        // The record's dates; a text with a time of day also keeps its instant.
        QDate startDay;
        QDate endDay;
        std::optional<corvane::Moment> start;
        std::optional<corvane::Moment> end;
        // The dates that the covering bounds (start − 1 day, end + 1 day, both exclusive)
        // let through, as Julian day numbers (none when firstDay > lastDay).
        qint64 firstDay = 0;
        qint64 lastDay = -1;
        bool isWorkDay = false;
        std::exception_ptr periodError; // a present `period` that is not a text
        QString periodText;             // "全天" when `period` is absent or null
    };
    struct Weekday {
        bool listed = false;     // some custom working day names it
        Period period = FullDay; // the first such entry's period
    };

    static Period period(const QString& text) { return Period(_periodToNumber(text)); }
    static Period combined(Period start, Period end);
    static double standardValue(Period leave, bool isFirstDay, bool isLastDay);
    static double workDayValue(Period work, Period leave, bool isFirstDay, bool isLastDay);

    static Holiday readHoliday(const corvane::Json& record);
    void buildIndex();
    // The first holiday record covering the day, -1 for none; raises the error of a bad
    // record met before it.
    int decidingRecord(qint64 julianDay) const;
    int decidingRecord(const corvane::Moment& day) const;
    bool counts(int record, int weekday) const;
    // The holiday record's work period, or "" where it sets none (no covering "工作日" record
    // or an empty `period`).
    QString holidayWorkPeriod(int record) const;
    Period workPeriod(int record, int weekday) const;

    std::vector<Holiday> _holidays;
    std::array<Weekday, 8> _weekdays{}; // the custom working days by ISO weekday number, 0 unused
    // Elementary date segments [_segmentStarts[k], _segmentStarts[k + 1]) and the first
    // record covering each (-1 for none); dates outside the segments have no record.
    std::vector<qint64> _segmentStarts;
    std::vector<int> _segmentRecords;
    int _firstDateError = -1;
};

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <compare>
#include <optional>
#include <string_view>

namespace corvane {

// A local date-time with microseconds. QDateTime carries milliseconds only, so the
// sub-millisecond part travels beside it; moment texts read from stored data are
// written back unchanged (2024-03-05T09:15:22.517208 stays as it is).
//
// A moment keeps its wall-clock value and the UTC offset it has there. Building a local
// QDateTime asks the system's zone rules (mktime, and tzset with it, which stats
// /etc/localtime on every call when TZ is unset); bulk reads build hundreds of thousands
// of moments, so the offset of a day without a change of offset is asked once per thread
// and kept. Days with a change go through QDateTime as before.
class Moment {
public:
    Moment() = default;
    // Local time; extraMicros is 0..999, the microseconds below the millisecond.
    explicit Moment(const QDateTime& dateTime, int extraMicros = 0);

    static Moment fromDate(QDate date); // local midnight of that day
    static Moment fromUsecsSinceEpoch(qint64 usecs);
    // That local wall-clock date and time (micros 0..999999 below the second). A time that a
    // change to daylight-saving time skips is taken with the offset before the change, so it
    // lands as far after the gap as it lay inside it. Null for an invalid date or time.
    static Moment fromLocal(QDate date, QTime time, int micros = 0);

    bool isNull() const { return !_valid; }
    QDateTime dateTime() const; // local time, millisecond precision (asks the zone rules)
    int extraMicros() const { return _extraMicros; }
    QDate date() const;
    QTime time() const;
    int offsetFromUtc() const { return _offsetSeconds; }
    qint64 toUsecsSinceEpoch() const;

    // Moment text: yyyy-MM-ddTHH:mm:ss.zzz and three more digits only when the
    // microseconds below the millisecond are not zero. FormatError (the ISO reader's
    // message) for a moment outside the stored dates.
    QString toText() const;
    // Date text yyyy-MM-dd (the part of the moment text before "T").
    QString dateText() const;

    Moment addDays(qint64 days) const; // calendar days, local time (QDateTime::addDays)

    // Instant order, as QDateTime orders local date-times (a fall-back hour repeats
    // wall-clock times, so the wall-clock value alone would not do). A null moment orders
    // as the epoch instant 0, as toUsecsSinceEpoch gives it.
    friend bool operator==(const Moment& a, const Moment& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return a.toUsecsSinceEpoch() == b.toUsecsSinceEpoch();
    }
    friend std::strong_ordering operator<=>(const Moment& a, const Moment& b)
    {
        return a.toUsecsSinceEpoch() <=> b.toUsecsSinceEpoch();
    }

private:
    static Moment fromLocalDateTime(const QDateTime& local, int extraMicros);

    qint64 _wallMsecs = 0; // the local date and time as milliseconds since 1970-01-01T00:00
    qint32 _offsetSeconds = 0;
    qint16 _extraMicros = 0;
    bool _valid = false;
};

// The lenient ISO 8601 reader that stored data needs:
//   2024-03-05 or 20240305                      -> local midnight of that day
//   2024-03-05T14:03[:22[.517208]] or with " "   -> that local moment (fraction 1..6 digits)
//   ... followed by "Z" or +hh:mm / +hhmm / +hh -> that instant, converted to local time
// Dates and times must be valid calendar values. nullopt for any other text.
std::optional<Moment> parseIsoMoment(const QString& text);
// The same of UTF-8 text (a stored JSON string), without a string of its own.
std::optional<Moment> parseIsoMoment(std::string_view utf8);
// The local date (yyyy-MM-dd) and "HH:mm" of UTF-8 moment text, as parseIsoMoment reads it
// and dateChars and hourMinuteChars write its date and time; nullopt where parseIsoMoment
// reads none. For writers of thousands of stored moments: the common form
// (yyyy-MM-ddTHH:mm[:ss[.f]], no zone) on a day without a change of offset is taken from
// the text as it stands, with no moment made.
struct MomentDateAndMinute {
    std::array<char, 10> date;
    std::array<char, 5> minute;
};
std::optional<MomentDateAndMinute> isoMomentDateAndMinute(std::string_view utf8);
// The same, raising FormatError(isoFormatMessage(text)) on refusal.
Moment readIsoMoment(const QString& text);
// The message of a refused ISO text: "无效的日期格式: " + text.
QString isoFormatMessage(const QString& text);

// The loose date reader of the personnel files: first the ISO reader; then
// "y/m/d" or "y-m-d" where each part is read by the integer reader and month and day
// roll over (month 13 of 2020 is January 2021, day 0 is the last day of the month before).
// Raises FormatError("无法识别的日期格式: " + text) otherwise.
Moment readLooseDate(const QString& text);

// The lenient "yyyy-MM-dd" reading of the parental-leave dates: after trimming, year,
// month and day are runs of digits joined by "-" (2024-1-5 is 5 January 2024), whatever
// follows the day is ignored, and month and day roll over as in readLooseDate (2024-13-01
// is 1 January 2025). nullopt for any other text (2024/01/05) and outside the stored dates.
std::optional<QDate> parseLenientDate(const QString& text);

// Whether a date lies in 0001-01-01 .. 9999-12-31, the dates that the writer writes with
// four-digit years and the readers read. The readers refuse every date and moment outside
// (a moment after converting its zone designator to local time), and the writer raises
// the reader's refusal instead of writing one.
bool isStoredDate(QDate date);

// While one lives, the moments made on its thread take the zone rules (TZ) as they were when
// it began, instead of reading TZ again for each: for a loop over thousands of moments that
// runs through on one thread, such as an export. TZ is only changed between such loops.
class SteadyZone {
public:
    SteadyZone();
    ~SteadyZone();
    SteadyZone(const SteadyZone&) = delete;
    SteadyZone& operator=(const SteadyZone&) = delete;
};

// Date text yyyy-MM-dd of a QDate; FormatError (the ISO reader's message) outside the
// stored dates.
QString dateText(QDate date);
// The same ten characters written into `out`, for writers that make one for every row and
// need no string of their own (the view is over `out`; empty for an invalid date).
QLatin1StringView dateChars(QDate date, char (&out)[10]);

} // namespace corvane

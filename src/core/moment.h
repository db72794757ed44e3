#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace corvane {

// A local date-time with microseconds. QDateTime carries milliseconds only, so the
// sub-millisecond part travels beside it; moment texts read from stored data are
// written back unchanged (2024-03-05T09:15:22.517208 stays as it is).
class Moment {
public:
    Moment() = default;
    // Local time; extraMicros is 0..999, the microseconds below the millisecond.
    explicit Moment(const QDateTime& dateTime, int extraMicros = 0);

    static Moment fromDate(QDate date); // local midnight of that day
    static Moment fromUsecsSinceEpoch(qint64 usecs);

    bool isNull() const { return !_dateTime.isValid(); }
    QDateTime dateTime() const { return _dateTime; } // local time, millisecond precision
    int extraMicros() const { return _extraMicros; }
    QDate date() const { return _dateTime.date(); }
    qint64 toUsecsSinceEpoch() const;

    // Moment text: yyyy-MM-ddTHH:mm:ss.zzz and three more digits only when the
    // microseconds below the millisecond are not zero. FormatError (the ISO reader's
    // message) for a moment outside the stored dates.
    QString toText() const;
    // Date text yyyy-MM-dd (the part of the moment text before "T").
    QString dateText() const;

    Moment addDays(qint64 days) const; // calendar days, local time (QDateTime::addDays)

    // Instant order. QDateTime compares two local date-times of the same daylight-saving
    // status by their wall-clock values and converts to UTC only when the statuses differ
    // (across a change, where a fall-back hour repeats wall-clock times), so the common case
    // never asks the system's zone rules; the epoch form costs microseconds per call.
    // A null moment orders as the epoch instant 0, as toUsecsSinceEpoch gives it.
    friend bool operator==(const Moment& a, const Moment& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return a._extraMicros == b._extraMicros && a._dateTime == b._dateTime;
    }
    friend std::strong_ordering operator<=>(const Moment& a, const Moment& b)
    {
        if (a.isNull() || b.isNull())
            return a.toUsecsSinceEpoch() <=> b.toUsecsSinceEpoch();
        if (a._dateTime < b._dateTime)
            return std::strong_ordering::less;
        if (b._dateTime < a._dateTime)
            return std::strong_ordering::greater;
        return a._extraMicros <=> b._extraMicros;
    }

private:
    QDateTime _dateTime;
    int _extraMicros = 0;
};

// The lenient ISO 8601 reader that stored data needs:
//   2024-03-05 or 20240305                      -> local midnight of that day
//   2024-03-05T14:03[:22[.517208]] or with " "   -> that local moment (fraction 1..6 digits)
//   ... followed by "Z" or +hh:mm / +hhmm / +hh -> that instant, converted to local time
// Dates and times must be valid calendar values. nullopt for any other text.
std::optional<Moment> parseIsoMoment(const QString& text);
// The same, raising FormatError(isoFormatMessage(text)) on refusal.
Moment readIsoMoment(const QString& text);
// The message of a refused ISO text: "无效的日期格式: " + text.
QString isoFormatMessage(const QString& text);

// The loose date reader of the personnel files: first the ISO reader; then
// "y/m/d" or "y-m-d" where each part is read by the integer reader and month and day
// roll over (month 13 of 2020 is January 2021, day 0 is the last day of the month before).
// Raises FormatError("无法识别的日期格式: " + text) otherwise.
Moment readLooseDate(const QString& text);

// Whether a date lies in 0001-01-01 .. 9999-12-31, the dates that the writer writes with
// four-digit years and the readers read. The readers refuse every date and moment outside
// (a moment after converting its zone designator to local time), and the writer raises
// the reader's refusal instead of writing one.
bool isStoredDate(QDate date);

// Date text yyyy-MM-dd of a QDate; FormatError (the ISO reader's message) outside the
// stored dates.
QString dateText(QDate date);

} // namespace corvane

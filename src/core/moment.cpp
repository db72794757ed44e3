#include "core/moment.h"

#include "core/errors.h"
#include "core/text.h"
#include "core/time_text.h"

#include <QHash>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace corvane {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;
constexpr qint64 kEpochJulianDay = 2'440'588; // 1970-01-01

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Appends a non-negative value as decimal digits, zero-padded to `width`. Written by hand:
// moment texts are made for every row a bulk insert writes, and QString::arg is slow there.
void appendDigits(QString& out, qint64 value, int width)
{
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        out += u'0';
    while (count > 0)
        out += QChar(digits[--count]);
}

// Two or four digits of a non-negative value below 100 or 10000 at `out`.
void writeDigits2(char* out, int value)
{
    out[0] = char('0' + value / 10);
    out[1] = char('0' + value % 10);
}

void writeDigits4(char* out, int value)
{
    writeDigits2(out, value / 100);
    writeDigits2(out + 2, value % 100);
}

// yyyy-MM-dd at `out`, the date read from its day number once. Four-digit years, as every
// stored text has them and the ISO reader reads (checkWritable has made sure of them).
// The parts come from the day number by whole-number arithmetic on 400-year eras of
// the proleptic Gregorian calendar, as QDate counts it (QDate::getDate asks the calendar
// object for the same three numbers, several times slower). Unsigned 32-bit arithmetic: for
// a stored date the count of days from 0000-03-01 is positive and small.
void writeDate(char* out, QDate date)
{
    const auto shifted = std::uint32_t(date.toJulianDay() - kEpochJulianDay + 719'468);
    const std::uint32_t era = shifted / 146'097;
    const std::uint32_t dayOfEra = shifted - era * 146'097;
    const std::uint32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t marchMonth = (5 * dayOfYear + 2) / 153; // 0 = March .. 11 = February
    const int day = int(dayOfYear - (153 * marchMonth + 2) / 5 + 1);
    const int month = int(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
    const int year = int(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
    writeDigits4(out, year);
    out[4] = '-';
    writeDigits2(out + 5, month);
    out[7] = '-';
    writeDigits2(out + 8, day);
}

void appendDate(QString& out, QDate date)
{
    char text[10];
    writeDate(text, date);
    out += QLatin1StringView(text, 10);
}

// The writer never writes a text its reader refuses: a date outside the years it reads
// fails here, with the message the reader would give, before anything is stored.
void checkWritable(QDate date)
{
    if (!isStoredDate(date))
        throw FormatError(isoFormatMessage(QStringLiteral("%1-%2-%3")
                                               .arg(date.year())
                                               .arg(date.month(), 2, 10, QLatin1Char('0'))
                                               .arg(date.day(), 2, 10, QLatin1Char('0'))));
}

// A small cursor over the text for the ISO reader: fixed-width ASCII digit groups only.
template <typename Char> class Scanner {
public:
    Scanner(const Char* text, qsizetype size)
        : _text(text)
        , _size(size)
    {
    }
    bool atEnd() const { return _pos == _size; }
    // A byte of UTF-8 text stands for itself: only ASCII characters are ever taken.
    QChar peek() const
    {
        if (atEnd())
            return QChar();
        if constexpr (sizeof(Char) == 1)
            return QChar(char16_t(static_cast<unsigned char>(_text[_pos])));
        else
            return QChar(_text[_pos]);
    }
    bool take(char16_t c)
    {
        if (peek() != QChar(c))
            return false;
        ++_pos;
        return true;
    }
    // Exactly `count` digits; -1 when they are not there.
    int digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = peek();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
            ++_pos;
        }
        return value;
    }
    // One to `most` digits, scaled to `most` digits (".5" is 500000 micros); -1 for none.
    int fraction(int most)
    {
        int value = 0;
        int count = 0;
        while (count < most && peek() >= u'0' && peek() <= u'9') {
            value = value * 10 + (peek().unicode() - u'0');
            ++_pos;
            ++count;
        }
        if (count == 0)
            return -1;
        for (int i = count; i < most; ++i)
            value *= 10;
        return value;
    }

private:
    const Char* _text;
    qsizetype _size;
    qsizetype _pos = 0;
};

qint64 wallMsecs(QDate date, QTime time)
{
    return (date.toJulianDay() - kEpochJulianDay) * kMsecsPerDay + time.msecsSinceStartOfDay();
}

// A local date and time; one that a change to daylight-saving time skips is taken with the
// offset before the change, so it lands as far after the gap as it lay inside it.
QDateTime localDateTime(QDate date, QTime time)
{
    const QDateTime direct(date, time);
    if (direct.isValid())
        return direct;
    const QDateTime dayBefore(date.addDays(-1), time);
    if (!dayBefore.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC).addSecs(-dayBefore.offsetFromUtc()).toLocalTime();
}

// The UTC offset of a local day on which the offset does not change, asked of the zone rules
// once per day and thread; none for a day with a change (or one the rules cannot place).
// The answers are dropped when TZ changes.
class DayOffsets {
public:
    std::optional<int> offsetOf(QDate date)
    {
        if (steady == 0)
            checkZone();
        const qint64 day = date.toJulianDay();
        // A row's dates often share a day: the last answer is checked before the table.
        if (!_lastDay || *_lastDay != day) {
            auto it = _days.constFind(day);
            if (it == _days.constEnd()) {
                if (_days.size() >= kMostDays)
                    _days.clear();
                it = _days.insert(day, ask(date));
            }
            _lastDay = day;
            _lastOffset = *it;
        }
        if (_lastOffset == kChanging)
            return std::nullopt;
        return _lastOffset;
    }

    void checkZone()
    {
        const char* zone = std::getenv("TZ");
        if ((zone != nullptr) != _zoneSet || (zone != nullptr && _zone != zone)) {
            _days.clear();
            _lastDay.reset();
            _zoneSet = zone != nullptr;
            _zone = zone != nullptr ? zone : "";
        }
    }

    // How many SteadyZone scopes are open on this thread: while any is, TZ was read when the
    // first began and is not read again.
    int steady = 0;

private:
    static constexpr int kChanging = std::numeric_limits<int>::min();
    static constexpr qsizetype kMostDays = 200'000;

    static int ask(QDate date)
    {
        // One offset from the first to the last millisecond, and a day of exactly 24 hours.
        const QDateTime first(date, QTime(0, 0));
        const QDateTime last(date, QTime(23, 59, 59, 999));
        if (!first.isValid() || !last.isValid() || first.offsetFromUtc() != last.offsetFromUtc() ||
            last.toMSecsSinceEpoch() - first.toMSecsSinceEpoch() != kMsecsPerDay - 1)
            return kChanging;
        return first.offsetFromUtc();
    }

    QHash<qint64, int> _days;
    std::optional<qint64> _lastDay;
    int _lastOffset = 0;
    std::string _zone;
    bool _zoneSet = false;
};

DayOffsets& threadDayOffsets()
{
    thread_local DayOffsets offsets;
    return offsets;
}

std::optional<int> plainDayOffset(QDate date)
{
    return threadDayOffsets().offsetOf(date);
}

} // namespace

SteadyZone::SteadyZone()
{
    DayOffsets& offsets = threadDayOffsets();
    if (offsets.steady++ == 0)
        offsets.checkZone();
}

SteadyZone::~SteadyZone()
{
    --threadDayOffsets().steady;
}

Moment::Moment(const QDateTime& dateTime, int extraMicros)
{
    if (!dateTime.isValid())
        return;
    // Keep the invariant 0..999 by carrying whole milliseconds into the date-time.
    const qint64 carry = floorDiv(extraMicros, 1000);
    QDateTime local = dateTime.toLocalTime();
    if (carry != 0)
        local = local.addMSecs(carry);
    *this = fromLocalDateTime(local, int(extraMicros - carry * 1000));
}

Moment Moment::fromLocalDateTime(const QDateTime& local, int extraMicros)
{
    Moment moment;
    if (!local.isValid())
        return moment;
    moment._wallMsecs = wallMsecs(local.date(), local.time());
    moment._offsetSeconds = local.offsetFromUtc();
    moment._extraMicros = qint16(extraMicros);
    moment._valid = true;
    return moment;
}

Moment Moment::fromDate(QDate date)
{
    if (!date.isValid())
        return {};
    if (const auto offset = plainDayOffset(date)) {
        Moment moment;
        moment._wallMsecs = wallMsecs(date, QTime(0, 0));
        moment._offsetSeconds = *offset;
        moment._valid = true;
        return moment;
    }
    // startOfDay: where a zone skips midnight, the day starts at its first valid moment.
    return fromLocalDateTime(date.startOfDay(), 0);
}

Moment Moment::fromLocal(QDate date, QTime time, int extraMicros)
{
    if (!date.isValid() || !time.isValid())
        return {};
    if (const auto offset = plainDayOffset(date)) {
        Moment moment;
        moment._wallMsecs = wallMsecs(date, time);
        moment._offsetSeconds = *offset;
        moment._extraMicros = qint16(extraMicros);
        moment._valid = true;
        return moment;
    }
    return fromLocalDateTime(localDateTime(date, time), extraMicros);
}

Moment Moment::fromUsecsSinceEpoch(qint64 usecs)
{
    // Quotient and remainder as the division gives them, then floored: multiplying the
    // floored quotient back would overflow near the smallest 64-bit value.
    qint64 msecs = usecs / 1000;
    qint64 micros = usecs % 1000;
    if (micros < 0) {
        micros += 1000;
        --msecs;
    }
    return Moment(QDateTime::fromMSecsSinceEpoch(msecs), int(micros));
}

QDateTime Moment::dateTime() const
{
    if (isNull())
        return {};
    return QDateTime::fromMSecsSinceEpoch(_wallMsecs - qint64(_offsetSeconds) * 1000);
}

QDate Moment::date() const
{
    if (isNull())
        return {};
    return QDate::fromJulianDay(floorDiv(_wallMsecs, kMsecsPerDay) + kEpochJulianDay);
}

QTime Moment::time() const
{
    if (isNull())
        return {};
    return QTime::fromMSecsSinceStartOfDay(
        int(_wallMsecs - floorDiv(_wallMsecs, kMsecsPerDay) * kMsecsPerDay));
}

qint64 Moment::toUsecsSinceEpoch() const
{
    if (isNull())
        return 0;
    return (_wallMsecs - qint64(_offsetSeconds) * 1000) * 1000 + _extraMicros;
}

QString Moment::toText() const
{
    if (isNull())
        return {};
    const QDate day = date();
    checkWritable(day);
    const QTime clock = time();
    QString text;
    text.reserve(26);
    appendDate(text, day);
    text += u'T';
    appendDigits(text, clock.hour(), 2);
    text += u':';
    appendDigits(text, clock.minute(), 2);
    text += u':';
    appendDigits(text, clock.second(), 2);
    text += u'.';
    appendDigits(text, clock.msec(), 3);
    if (_extraMicros != 0)
        appendDigits(text, _extraMicros, 3);
    return text;
}

QString Moment::dateText() const
{
    return isNull() ? QString() : corvane::dateText(date());
}

Moment Moment::addDays(qint64 days) const
{
    if (isNull())
        return {};
    const QDate target = date().addDays(days);
    if (target.isValid() && plainDayOffset(target))
        return fromLocal(target, time(), _extraMicros);
    return Moment(dateTime().addDays(days), _extraMicros);
}

namespace {

template <typename Char> std::optional<Moment> parseIsoMomentOf(const Char* text, qsizetype size)
{
    Scanner<Char> in(text, size);
    const int year = in.digits(4);
    if (year < 0)
        return std::nullopt;
    const bool dashes = in.take(u'-');
    const int month = in.digits(2);
    if (month < 0 || (dashes && !in.take(u'-')))
        return std::nullopt;
    const int day = in.digits(2);
    if (day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (in.atEnd())
        return Moment::fromDate(date);

    if (!in.take(u'T') && !in.take(u' '))
        return std::nullopt;
    const int hour = in.digits(2);
    if (hour < 0 || !in.take(u':'))
        return std::nullopt;
    const int minute = in.digits(2);
    if (minute < 0)
        return std::nullopt;
    int second = 0;
    int micros = 0;
    if (in.take(u':')) {
        second = in.digits(2);
        if (second < 0)
            return std::nullopt;
        if (in.take(u'.')) {
            micros = in.fraction(6);
            if (micros < 0)
                return std::nullopt;
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, micros / 1000);

    std::optional<int> offsetSeconds;
    if (in.take(u'Z')) {
        offsetSeconds = 0;
    } else if (in.peek() == u'+' || in.peek() == u'-') {
        const int sign = in.peek() == u'-' ? -1 : 1;
        in.take(in.peek().unicode());
        const int hours = in.digits(2);
        if (hours < 0)
            return std::nullopt;
        int minutes = 0;
        if (!in.atEnd()) {
            in.take(u':');
            minutes = in.digits(2);
            if (minutes < 0)
                return std::nullopt;
        }
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    if (!in.atEnd())
        return std::nullopt;

    Moment moment;
    if (!offsetSeconds) {
        moment = Moment::fromLocal(date, time, micros % 1000);
        if (moment.isNull())
            return std::nullopt;
    } else {
        // That instant, shown in local time like every other moment of the program.
        const QDateTime instant(date, time, Qt::OffsetFromUTC, *offsetSeconds);
        moment = Moment(instant.toLocalTime(), micros % 1000);
    }
    // A zone designator can carry the local moment out of the years the writer writes.
    if (!isStoredDate(moment.date()))
        return std::nullopt;
    return moment;
}

} // namespace

std::optional<Moment> parseIsoMoment(const QString& text)
{
    return parseIsoMomentOf(text.utf16(), text.size());
}

std::optional<Moment> parseIsoMoment(std::string_view utf8)
{
    return parseIsoMomentOf(utf8.data(), qsizetype(utf8.size()));
}

namespace {

// The common stored form as it stands, where its local moment is the text's own date and
// time: yyyy-MM-ddTHH:mm[:ss[.f]] with valid values, on a day whose offset does not change.
// nullopt where the general reader must decide.
std::optional<MomentDateAndMinute> plainDateAndMinute(std::string_view text)
{
    const auto isDigit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    if (text.size() < 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':')
        return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) {
        if (!isDigit(i))
            return std::nullopt;
    }
    if (text.size() > 16) {
        if (text.size() < 19 || text[16] != ':' || !isDigit(17) || !isDigit(18) || number(17, 2) > 59)
            return std::nullopt;
        if (text.size() > 19) {
            const std::size_t digits = text.size() - 20;
            if (text[19] != '.' || digits < 1 || digits > 6)
                return std::nullopt;
            for (std::size_t i = 20; i < text.size(); ++i) {
                if (!isDigit(i))
                    return std::nullopt;
            }
        }
    }
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (!date.isValid() || number(11, 2) > 23 || number(14, 2) > 59 || !plainDayOffset(date))
        return std::nullopt;
    MomentDateAndMinute parts;
    std::memcpy(parts.date.data(), text.data(), 10);
    std::memcpy(parts.minute.data(), text.data() + 11, 5);
    return parts;
}

} // namespace

std::optional<MomentDateAndMinute> isoMomentDateAndMinute(std::string_view utf8)
{
    if (auto plain = plainDateAndMinute(utf8))
        return plain;
    const std::optional<Moment> moment = parseIsoMoment(utf8);
    if (!moment)
        return std::nullopt;
    MomentDateAndMinute parts;
    char date[10];
    char minute[5];
    dateChars(moment->date(), date);
    hourMinuteChars(moment->time(), minute);
    std::memcpy(parts.date.data(), date, 10);
    std::memcpy(parts.minute.data(), minute, 5);
    return parts;
}

QString isoFormatMessage(const QString& text)
{
    return QStringLiteral("无效的日期格式: ") + text;
}

Moment readIsoMoment(const QString& text)
{
    if (auto moment = parseIsoMoment(text))
        return *moment;
    throw FormatError(isoFormatMessage(text));
}

namespace {

// The day of year, month and day with month and day rolling over like calendar arithmetic:
// month 13 is January of the next year, day 0 the last day of the month before. None
// outside the stored dates.
std::optional<QDate> rolledDate(qint64 year, qint64 month, qint64 day)
{
    // Limits keep the arithmetic far from overflow; such dates are nonsense anyway.
    constexpr qint64 bound = 100'000'000;
    const auto within = [](qint64 value, qint64 limit) { return value >= -limit && value <= limit; };
    if (!within(year, bound) || !within(month, bound) || !within(day, bound * 400))
        return std::nullopt;
    const qint64 months = year * 12 + (month - 1);
    const qint64 firstYear = floorDiv(months, 12);
    // The roll-over counts years as numbers (year 0 comes before year 1); QDate has no
    // year 0 and calls the year before 1 "-1".
    const QDate first(int(firstYear > 0 ? firstYear : firstYear - 1), int(months - firstYear * 12) + 1, 1);
    if (!first.isValid())
        return std::nullopt;
    const QDate date = first.addDays(day - 1);
    if (!isStoredDate(date))
        return std::nullopt;
    return date;
}

// "y<sep>m<sep>d", each part read by the integer reader, rolling over as rolledDate does.
std::optional<Moment> readSplitDate(const QString& text, QChar separator)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != 3)
        return std::nullopt;
    const auto year = parseInteger(parts.at(0));
    const auto month = parseInteger(parts.at(1));
    const auto day = parseInteger(parts.at(2));
    if (!year || !month || !day)
        return std::nullopt;
    const std::optional<QDate> date = rolledDate(*year, *month, *day);
    if (!date)
        return std::nullopt;
    const Moment moment = Moment::fromDate(*date);
    if (moment.isNull())
        return std::nullopt;
    return moment;
}

} // namespace

Moment readLooseDate(const QString& text)
{
    if (auto moment = parseIsoMoment(text))
        return *moment;
    if (auto moment = readSplitDate(text, u'/'))
        return *moment;
    if (auto moment = readSplitDate(text, u'-'))
        return *moment;
    throw FormatError(QStringLiteral("无法识别的日期格式: ") + text);
}

std::optional<QDate> parseLenientDate(const QString& text)
{
    const QString trimmed = trimText(text);
    qsizetype at = 0;
    // A run of digits; none when there is no digit or too many to mean a date.
    const auto digits = [&]() -> std::optional<qint64> {
        const qsizetype start = at;
        qint64 value = 0;
        while (at < trimmed.size() && trimmed.at(at) >= u'0' && trimmed.at(at) <= u'9') {
            if (at - start >= 12)
                return std::nullopt;
            value = value * 10 + (trimmed.at(at).unicode() - u'0');
            ++at;
        }
        if (at == start)
            return std::nullopt;
        return value;
    };
    const auto dash = [&] { return at < trimmed.size() && trimmed.at(at++) == u'-'; };
    const std::optional<qint64> year = digits();
    if (!year || !dash())
        return std::nullopt;
    const std::optional<qint64> month = digits();
    if (!month || !dash())
        return std::nullopt;
    const std::optional<qint64> day = digits();
    if (!day)
        return std::nullopt;
    return rolledDate(*year, *month, *day); // whatever follows the day is not read
}

bool isStoredDate(QDate date)
{
    // By day number: the years would each be worked out from it again.
    static const qint64 first = QDate(1, 1, 1).toJulianDay();
    static const qint64 last = QDate(9999, 12, 31).toJulianDay();
    return date.isValid() && date.toJulianDay() >= first && date.toJulianDay() <= last;
}

QString dateText(QDate date)
{
    if (!date.isValid())
        return {};
    char text[10];
    return QString::fromLatin1(dateChars(date, text));
}

QLatin1StringView dateChars(QDate date, char (&out)[10])
{
    if (!date.isValid())
        return {};
    checkWritable(date);
    writeDate(out, date);
    return QLatin1StringView(out, 10);
}

QString hourMinuteText(QTime time)
{
    char text[5];
    return QString::fromLatin1(hourMinuteChars(time, text));
}

QLatin1StringView hourMinuteChars(QTime time, char (&out)[5])
{
    const int minutes = time.msecsSinceStartOfDay() / 60000;
    writeDigits2(out, minutes / 60);
    out[2] = ':';
    writeDigits2(out + 3, minutes % 60);
    return QLatin1StringView(out, 5);
}

QString hourMinuteSecondText(QTime time)
{
    char text[8];
    return QString::fromLatin1(hourMinuteSecondChars(time, text));
}

QLatin1StringView hourMinuteSecondChars(QTime time, char (&out)[8])
{
    const int msecs = time.msecsSinceStartOfDay();
    const int seconds = msecs / 1000;
    writeDigits2(out, seconds / 3600);
    out[2] = ':';
    writeDigits2(out + 3, seconds / 60 % 60);
    out[5] = ':';
    writeDigits2(out + 6, seconds % 60);
    return QLatin1StringView(out, 8);
}

} // namespace corvane

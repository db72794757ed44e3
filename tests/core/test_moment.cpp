/*
 * Pins down how a moment is written as text, read back through three readers of different
 * strictness, ordered, shifted by days and taken from a clock. Most checks run on tables: a _data
 * function fills rows of input and expected result, and the function of the same name runs once
 * per row. The expected texts are local times, so they hold only in the zone that initTestCase
 * sets for the whole process. A moment counts as a date and time in milliseconds plus the
 * microseconds below them, and many rows aim at that split, at the offset changes of the zone and
 * at the limits of the years 1 to 9999.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/moment.h"
#include "core/time_text.h"

#include <QTest>

#include <ctime>
#include <limits>

using namespace corvane;

namespace {
// Builds the date and time in the process's local zone, so it gives the intended instant only once
// initTestCase has set TZ. Qt Test runs initTestCase before it calls the _data functions, which is
// why the rows may use this.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}
} // namespace

class TestMoment : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first data table is filled. The zone stays in force for the rest of
    // the process, so a test that changes TZ has to put it back.
    void initTestCase()
    {
        // A zone with daylight-saving time and a fixed offset from UTC on each date used.
        qputenv("TZ", "Europe/Berlin");
        // qputenv changes only the environment; tzset makes the C library read its zone again from
        // it.
        tzset();
    }

    // The micros column is added to the milliseconds already in dateTime: 517 ms and 208 micros
    // give .517208. With no microseconds left over the text has three fraction digits, otherwise
    // six.
    void momentText_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        QTest::addRow("milliseconds only")
            << local(2024, 3, 5, 14, 3, 22, 517) << 0 << QStringLiteral("2024-03-05T14:03:22.517");
        QTest::addRow("trailing zero of milliseconds kept")
            << local(2024, 3, 5, 14, 3, 22, 510) << 0 << QStringLiteral("2024-03-05T14:03:22.510");
        QTest::addRow("with microseconds")
            << local(2024, 3, 5, 9, 15, 22, 517) << 208 << QStringLiteral("2024-03-05T09:15:22.517208");
        QTest::addRow("microseconds padded")
            << local(2024, 3, 5, 9, 15, 22, 0) << 5 << QStringLiteral("2024-03-05T09:15:22.000005");
        QTest::addRow("four-digit year")
            << local(800, 1, 2) << 0 << QStringLiteral("0800-01-02T00:00:00.000");
        // 999 ms and 1001 micros are 1,000,001 microseconds, one whole second and one microsecond,
        // so 22 becomes 23 and the fraction becomes .000001.
        QTest::addRow("micros beyond 999 carry")
            << local(2024, 3, 5, 9, 15, 22, 999) << 1001 << QStringLiteral("2024-03-05T09:15:23.000001");
    }
    // Checks the full text and its pieces against one expected string, then reads that string
    // back, so writer and reader have to agree on every row.
    void momentText()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        const Moment moment(dateTime, micros);
        QCOMPARE(moment.toText(), expected);
        QCOMPARE(moment.dateText(), expected.left(expected.indexOf(u'T')));
        // The date takes characters 0 to 9 and the T is character 10, so the eight characters from
        // 11 are HH:mm:ss, whatever the fraction's length.
        QCOMPARE(hourMinuteSecondText(moment.time()), expected.mid(11, 8));
        QCOMPARE(hourMinuteText(moment.time()), moment.time().toString(QStringLiteral("HH:mm")));
        // In the carrying row this compares a moment built from 22.999 s and 1001 micros with one
        // read from 23.000001: both ways of building it must give equal moments.
        QCOMPARE(readIsoMoment(expected), moment);
        QCOMPARE(readIsoMoment(expected).toText(), expected);
    }

    // Text that is read and written again must come back character for character, both directly
    // and by way of the microsecond count since the epoch.
    void storedTextWrittenBackUnchanged()
    {
        const QString stored = QStringLiteral("2024-03-05T09:15:22.517208");
        const Moment moment = readIsoMoment(stored);
        // The six digits 517208 are split: 517 stay in the date and time as milliseconds and 208
        // are kept beside it, since QDateTime holds nothing finer than a millisecond.
        QCOMPARE(moment.extraMicros(), 208);
        QCOMPARE(moment.dateTime(), local(2024, 3, 5, 9, 15, 22, 517));
        QCOMPARE(moment.toText(), stored);
        QCOMPARE(Moment::fromUsecsSinceEpoch(moment.toUsecsSinceEpoch()).toText(), stored);
    }

    void usecsBeforeEpoch()
    {
        // Floor division: one microsecond before the epoch is ...59.999999, not ...00.00-1.
        const Moment moment = Moment::fromUsecsSinceEpoch(-1);
        // Minus one microsecond is millisecond -1 plus 999 microseconds, which gives the fraction
        // .999999. The zone was one hour ahead of UTC in 1970, hence 00:59:59 on 1 January and not
        // 23:59:59 the day before.
        QCOMPARE(moment.toText(), QStringLiteral("1970-01-01T00:59:59.999999"));
        QCOMPARE(moment.toUsecsSinceEpoch(), qint64(-1));
    }

    // Input with a zone designator is turned into local time and the designator is dropped, so the
    // expected texts carry no offset. Input without one is taken as local time already.
    void isoAccepted_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("date") << QStringLiteral("2024-03-05") << QStringLiteral("2024-03-05T00:00:00.000");
        QTest::addRow("compact date")
            << QStringLiteral("20240305") << QStringLiteral("2024-03-05T00:00:00.000");
        QTest::addRow("leap day") << QStringLiteral("2024-02-29")
                                  << QStringLiteral("2024-02-29T00:00:00.000");
        QTest::addRow("T without seconds")
            << QStringLiteral("2024-03-05T14:03") << QStringLiteral("2024-03-05T14:03:00.000");
        QTest::addRow("blank with seconds")
            << QStringLiteral("2024-03-05 14:03:22") << QStringLiteral("2024-03-05T14:03:22.000");
        QTest::addRow("compact date with time")
            << QStringLiteral("20240305T14:03") << QStringLiteral("2024-03-05T14:03:00.000");
        QTest::addRow("one fraction digit")
            << QStringLiteral("2024-03-05T14:03:22.5") << QStringLiteral("2024-03-05T14:03:22.500");
        QTest::addRow("four fraction digits")
            << QStringLiteral("2024-03-05T14:03:22.5172") << QStringLiteral("2024-03-05T14:03:22.517200");
        QTest::addRow("six fraction digits")
            << QStringLiteral("2024-03-05 14:03:22.517208") << QStringLiteral("2024-03-05T14:03:22.517208");
        // On this day the clocks go from 02:00 straight to 03:00, so 02:30 does not exist. It is
        // moved forward by the missing hour and not refused.
        QTest::addRow("time skipped by daylight saving")
            << QStringLiteral("2024-03-31T02:30") << QStringLiteral("2024-03-31T03:30:00.000");
        QTest::addRow("Z in winter") << QStringLiteral("2024-03-05T12:00:00Z")
                                     << QStringLiteral("2024-03-05T13:00:00.000");
        // 12:00 UTC is 14:00 here in July but 13:00 in the winter row: the offset has to come from
        // the date being read, not from today's.
        QTest::addRow("Z in summer") << QStringLiteral("2024-07-01T12:00:00.25Z")
                                     << QStringLiteral("2024-07-01T14:00:00.250");
        // 20:00 at +08:00 is 12:00 UTC, which is 13:00 local time in early March. The next two
        // rows write the same offset in its shorter forms and must give the same moment.
        QTest::addRow("+hh:mm") << QStringLiteral("2024-03-05T20:00+08:00")
                                << QStringLiteral("2024-03-05T13:00:00.000");
        QTest::addRow("+hhmm") << QStringLiteral("2024-03-05T20:00:00+0800")
                               << QStringLiteral("2024-03-05T13:00:00.000");
        QTest::addRow("+hh") << QStringLiteral("2024-03-05T20:00:00+08")
                             << QStringLiteral("2024-03-05T13:00:00.000");
        QTest::addRow("first and last stored day")
            << QStringLiteral("0001-01-01") << QStringLiteral("0001-01-01T00:00:00.000");
        QTest::addRow("last stored moment")
            << QStringLiteral("9999-12-31T23:59:59.999999") << QStringLiteral("9999-12-31T23:59:59.999999");
        // 20:00 at -05:30 is 01:30 UTC of the next day and 02:30 local time, so the date moves
        // too, while the single microsecond has to survive the shift.
        QTest::addRow("-hh:mm across midnight") << QStringLiteral("2024-03-05T20:00:00.000001-05:30")
                                                << QStringLiteral("2024-03-06T02:30:00.000001");
    }
    // Each input goes through the UTF-16 and the UTF-8 overload, which must give the same text;
    // the moment read is then written once more through the fixed-size character functions.
    void isoAccepted()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto moment = parseIsoMoment(input);
        QVERIFY(moment.has_value());
        QCOMPARE(moment->toText(), expected);
        // The same from UTF-8 bytes, and the pieces the bulk writers write in place.
        const QByteArray utf8 = input.toUtf8();
        // The view gets its length explicitly, so the parser works by size and not by a
        // terminating zero.
        const auto fromBytes = parseIsoMoment(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        QVERIFY(fromBytes.has_value());
        QCOMPARE(fromBytes->toText(), expected);
        // The three buffers fit their texts exactly and leave no room for a terminating zero. The
        // text therefore has to be taken from the returned value, which knows its length, and not
        // from the array as a C string.
        char date[10];
        char minutes[5];
        char seconds[8];
        QCOMPARE(QString(corvane::dateChars(moment->date(), date)), expected.left(10));
        QCOMPARE(QString(corvane::hourMinuteChars(moment->time(), minutes)), expected.mid(11, 5));
        QCOMPARE(QString(corvane::hourMinuteSecondChars(moment->time(), seconds)), expected.mid(11, 8));
    }

    // Near misses of the accepted forms. Unlike the loose readers below, this one neither rolls an
    // impossible date over nor skips blanks or trailing text.
    void isoRefused_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addRow("empty") << QString();
        QTest::addRow("one-digit month and day") << QStringLiteral("2024-3-5");
        QTest::addRow("mixed dashes") << QStringLiteral("2024-0305");
        QTest::addRow("slashes") << QStringLiteral("2024/03/05");
        QTest::addRow("30 February") << QStringLiteral("2024-02-30");
        QTest::addRow("29 February of a common year") << QStringLiteral("2023-02-29");
        QTest::addRow("month 13") << QStringLiteral("2024-13-01");
        QTest::addRow("day 0") << QStringLiteral("2024-01-00");
        QTest::addRow("hour 24") << QStringLiteral("2024-03-05T24:00");
        QTest::addRow("minute 60") << QStringLiteral("2024-03-05T14:60");
        QTest::addRow("second 60") << QStringLiteral("2024-03-05T14:03:60");
        QTest::addRow("hours only") << QStringLiteral("2024-03-05T14");
        QTest::addRow("empty fraction") << QStringLiteral("2024-03-05T14:03:22.");
        // Microseconds are the finest unit kept, so a seventh fraction digit is refused and not
        // silently cut off.
        QTest::addRow("seven fraction digits") << QStringLiteral("2024-03-05T14:03:22.5172081");
        QTest::addRow("fraction without seconds") << QStringLiteral("2024-03-05T14:03.5");
        QTest::addRow("leading blank") << QStringLiteral(" 2024-03-05");
        QTest::addRow("trailing text") << QStringLiteral("2024-03-05x");
        QTest::addRow("zone without time") << QStringLiteral("2024-03-05Z");
        QTest::addRow("one-digit zone hour") << QStringLiteral("2024-03-05T14:03+8");
        QTest::addRow("zone colon without minutes") << QStringLiteral("2024-03-05T14:03+08:");
        QTest::addRow("zone hour 24") << QStringLiteral("2024-03-05T14:03+24:00");
        QTest::addRow("other separator") << QStringLiteral("2024-03-05_14:03");
        // The last character is a digit to Unicode but not to ASCII. A reader that relied on a
        // Unicode digit test would take it; in the UTF-8 form it is three bytes.
        QTest::addRow("full-width digit") << QStringLiteral("2024-03-0５");
        QTest::addRow("CJK separator") << QStringLiteral("2024-03-05日14:03");
        // A zone designator that moves the local moment out of the years 1 to 9999.
        QTest::addRow("zone carries it past 9999") << QStringLiteral("9999-12-31T23:30:00-01:00");
        // Midnight at +02:00 is 22:00 UTC of the day before, and the local offset at that date is
        // less than two hours, so the local day still falls before year 1.
        QTest::addRow("zone carries it before year 1") << QStringLiteral("0001-01-01T00:00+02:00");
        QTest::addRow("six-digit year as once written") << QStringLiteral("+010000-01-01T00:30:00.000");
    }
    // The two parse overloads report refusal with an empty optional, while readIsoMoment throws.
    // All three must refuse the same input.
    void isoRefused()
    {
        QFETCH(QString, input);
        QVERIFY(!parseIsoMoment(input).has_value());
        const QByteArray utf8 = input.toUtf8();
        QVERIFY(!parseIsoMoment(std::string_view(utf8.constData(), std::size_t(utf8.size()))).has_value());
        try {
            readIsoMoment(input);
            QFAIL("readIsoMoment accepted the text");
        } catch (const FormatError& error) {
            // The message ends with the input exactly as given, including a leading blank; for
            // empty input it is the prefix alone.
            QCOMPARE(error.message(), QStringLiteral("无效的日期格式: ") + input);
        }
    }

    // The loose reader takes three integers separated by slashes or dashes, allows blanks around
    // them and carries a month or day that is out of range into its neighbours. Only the resulting
    // date has to lie in the years 1 to 9999.
    void looseDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // date text, or "" when refused
        QTest::addRow("slashes") << QStringLiteral("2020/1/5") << QStringLiteral("2020-01-05");
        QTest::addRow("one-digit dashes") << QStringLiteral("2020-1-5") << QStringLiteral("2020-01-05");
        QTest::addRow("iso") << QStringLiteral("2020-01-05") << QStringLiteral("2020-01-05");
        QTest::addRow("compact iso") << QStringLiteral("20200105") << QStringLiteral("2020-01-05");
        QTest::addRow("parts with blanks") << QStringLiteral("2020 / 1 / 5") << QStringLiteral("2020-01-05");
        QTest::addRow("month 13 rolls into next year")
            << QStringLiteral("2020/13/1") << QStringLiteral("2021-01-01");
        // Day 0 is one day before the first, and 2020 is a leap year, so March's day 0 is 29
        // February.
        QTest::addRow("day 0 is the last of the month before")
            << QStringLiteral("2020/3/0") << QStringLiteral("2020-02-29");
        QTest::addRow("day 32 rolls over") << QStringLiteral("2021-1-32") << QStringLiteral("2021-02-01");
        QTest::addRow("month 0 is December before")
            << QStringLiteral("2020/0/15") << QStringLiteral("2019-12-15");
        // The strict form is refused because 2023 has no 29 February, yet the text still splits
        // into three integers, and the 29th day counted from 1 February is 1 March.
        QTest::addRow("invalid iso rolls over by dashes")
            << QStringLiteral("2023-02-29") << QStringLiteral("2023-03-01");
        // Month 0 of year 1 is December of year 0. Its 100th day is 31 days of December, 31 of
        // January and 28 of February further on, which leaves 10 March of year 1. The step through
        // year 0 must not lead to a refusal.
        QTest::addRow("month 0 of year 1 rolls back into year 0 and forward again")
            << QStringLiteral("0001-0-100") << QStringLiteral("0001-03-10");
        QTest::addRow("month 13 of year 0") << QStringLiteral("0/13/1") << QStringLiteral("0001-01-01");
        QTest::addRow("last stored day") << QStringLiteral("9999/12/31") << QStringLiteral("9999-12-31");
        QTest::addRow("year 10000") << QStringLiteral("10000/1/1") << QString();
        QTest::addRow("five-digit year with dashes") << QStringLiteral("12010-3-5") << QString();
        QTest::addRow("month 13 of 9999") << QStringLiteral("9999/13/1") << QString();
        // Three million days are more than 8,200 years, so the result lies beyond 9999, although
        // every part is a valid integer.
        QTest::addRow("day far beyond the month") << QStringLiteral("2020/1/3000000") << QString();
        QTest::addRow("negative year") << QStringLiteral("-1/1/1") << QString();
        QTest::addRow("day 0 of year 1") << QStringLiteral("1/1/0") << QString();
        // Subtracting even 1 from the smallest 64-bit number overflows, so the parts need a range
        // check before any arithmetic on them. These three rows put that number in each position
        // in turn.
        QTest::addRow("smallest 64-bit year") << QStringLiteral("-9223372036854775808/1/1") << QString();
        QTest::addRow("smallest 64-bit month") << QStringLiteral("2020/-9223372036854775808/1") << QString();
        QTest::addRow("smallest 64-bit day") << QStringLiteral("2020/1/-9223372036854775808") << QString();
        QTest::addRow("dots") << QStringLiteral("2020.1.5") << QString();
        QTest::addRow("two parts") << QStringLiteral("2020/1") << QString();
        QTest::addRow("four parts") << QStringLiteral("2020/1/5/1") << QString();
        QTest::addRow("part not an integer") << QStringLiteral("2020/一/5") << QString();
        QTest::addRow("empty") << QString() << QString();
    }
    void looseDate()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // An empty expected text marks a refusal. That branch has to return, because the checks
        // after it read the input again outside the try block.
        if (expected.isEmpty()) {
            try {
                readLooseDate(input);
                QFAIL("readLooseDate accepted the text");
            } catch (const FormatError& error) {
                QCOMPARE(error.message(), QStringLiteral("无法识别的日期格式: ") + input);
            }
            return;
        }
        const Moment moment = readLooseDate(input);
        QCOMPARE(moment.dateText(), expected);
        // The loose form carries no time, so the moment is the start of the day.
        QCOMPARE(moment.dateTime().time(), QTime(0, 0));
    }

    // This reader trims the ends, then wants digits, dash, digits, dash, digits and ignores what
    // follows. It rolls dates over like the loose one but takes no slashes and no blanks between
    // the parts.
    void lenientDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // date text, or "" when refused
        QTest::addRow("well-formed") << QStringLiteral("2024-03-05") << QStringLiteral("2024-03-05");
        QTest::addRow("one-digit parts, blanks around")
            << QStringLiteral(" 2024-1-5 ") << QStringLiteral("2024-01-05");
        QTest::addRow("month 13 rolls into next year")
            << QStringLiteral("2024-13-01") << QStringLiteral("2025-01-01");
        // February 2023 has 28 days, so its 30th day is two days further on, 2 March.
        QTest::addRow("30 February rolls into March")
            << QStringLiteral("2023-02-30") << QStringLiteral("2023-03-02");
        QTest::addRow("day 0 is the last of the month before")
            << QStringLiteral("2024-3-0") << QStringLiteral("2024-02-29");
        QTest::addRow("a time after the day is ignored")
            << QStringLiteral("2024-03-05T10:00:00") << QStringLiteral("2024-03-05");
        QTest::addRow("any text after the day is ignored")
            << QStringLiteral("2024-03-05日") << QStringLiteral("2024-03-05");
        QTest::addRow("slashes") << QStringLiteral("2024/01/05") << QString();
        QTest::addRow("no day") << QStringLiteral("2024-03") << QString();
        QTest::addRow("no day digits") << QStringLiteral("2024-03-") << QString();
        QTest::addRow("sign before the year") << QStringLiteral("-2024-03-05") << QString();
        QTest::addRow("blank inside") << QStringLiteral("2024- 03-05") << QString();
        QTest::addRow("compact") << QStringLiteral("20240305") << QString();
        QTest::addRow("year 10000") << QStringLiteral("10000-01-01") << QString();
        // The day does not fit in 64 bits; it must be refused, not wrapped round to some small
        // number that looks like a day.
        QTest::addRow("endless digits") << QStringLiteral("2024-03-99999999999999999999") << QString();
        QTest::addRow("empty") << QString() << QString();
    }
    void lenientDate()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const std::optional<QDate> date = parseLenientDate(input);
        // A refused date is turned into an empty string, so one comparison covers both outcomes.
        QCOMPARE(date ? date->toString(Qt::ISODate) : QString(), expected);
    }

    // The writer refuses what its reader would refuse, before anything is stored.
    void writerRefusesDatesOutsideTheStoredYears_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("message");
        QTest::addRow("year 10000") << local(10000, 1, 1, 0, 30)
                                    << QStringLiteral("无效的日期格式: 10000-01-01");
        // QDate has no year 0: the year before 1 is -1, which makes this the day directly before
        // 0001-01-01, just as the other row lies just past 9999-12-31.
        QTest::addRow("the year before 1") << local(-1, 12, 31) << QStringLiteral("无效的日期格式: -1-12-31");
    }
    void writerRefusesDatesOutsideTheStoredYears()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, message);
        const Moment moment(dateTime);
        // A moment outside the stored years can be built and is not null; only writing it fails.
        // Code that holds a moment therefore cannot take for granted that it can be written.
        QVERIFY(!moment.isNull());
        try {
            char date[10];
            corvane::dateChars(moment.date(), date);
            QFAIL("the date was written");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), message);
        }
        // Calls both text functions through member pointers, so that the full text and the date
        // alone are held to the same refusal and the same message.
        for (const auto& write : {&Moment::toText, &Moment::dateText}) {
            try {
                (moment.*write)();
                QFAIL("the moment was written");
            } catch (const FormatError& error) {
                QCOMPARE(error.message(), message);
            }
        }
    }

    // The smallest 64-bit instant is a moment far outside the stored years (found by
    // fuzzing: its millisecond split overflowed).
    void smallestInstantIsNotWritten()
    {
        const Moment moment = Moment::fromUsecsSinceEpoch(std::numeric_limits<qint64>::min());
        QVERIFY(!isStoredDate(moment.date()));
        // Rounded down, the instant is millisecond -9223372036854776 plus 192 microseconds.
        // Multiplying that millisecond count by 1000 again gives -9223372036854776000, which is
        // below the 64-bit range, so the remainder cannot be found by multiplying back.
        QCOMPARE(moment.extraMicros(), 192);
        QVERIFY_THROWS_EXCEPTION(FormatError, moment.toText());
    }

    // Every stored day's text, from 0001-01-01 to 9999-12-31, has the parts QDate gives it.
    void everyStoredDateWritesItsParts()
    {
        // Walks Julian day numbers, which run without gaps across months and leap years, so the
        // loop meets each of the 3,652,059 days once.
        for (qint64 day = QDate(1, 1, 1).toJulianDay(); day <= QDate(9999, 12, 31).toJulianDay(); ++day) {
            const QDate date = QDate::fromJulianDay(day);
            char text[10];
            const QLatin1StringView written = corvane::dateChars(date, text);
            // Reads a part back as a number, so that 0800 compares equal to the year 800. A part
            // that is no number reads as 0, which no year, month or day in this range equals.
            const auto number = [&](int from, int length) { return written.sliced(from, length).toInt(); };
            if (written.size() != 10 || written[4] != u'-' || written[7] != u'-' ||
                number(0, 4) != date.year() || number(5, 2) != date.month() || number(8, 2) != date.day())
                QFAIL(qPrintable(u"day " + QString::number(day) + u" written as " + written));
        }
    }

    // The date and minute of UTF-8 moment text are those of the moment read, for the common
    // form taken as it stands and for every other.
    void dateAndMinuteOfUtf8_data()
    {
        // The rows carry no expected result: the general parser supplies it in the test. A new
        // form can be added as a bare text, which also serves as the row's name.
        QTest::addColumn<QByteArray>("text");
        for (const char* text : {"2024-05-01T18:00:00.000", "2024-05-01T18:00", "2024-05-01T18:00:59",
                                 "2024-05-01T18:00:00.5", "2024-05-01T18:00:00.123456",
                                 "2024-02-29T23:59:59.999", "0001-01-01T00:00", "9999-12-31T23:59:59.999999",
                                 // skipped by daylight saving: the moment lies after the gap
                                 "2024-03-31T02:30:00.000", "2024-10-27T02:30:00.000",
                                 // other forms the general reader takes
                                 "2024-05-01 18:00", "20240501T1800", "2024-05-01", "2024-05-01T18:00Z",
                                 "2024-05-01T23:30:00-02:00",
                                 // refused
                                 "2023-02-29T12:00", "2024-13-01T12:00", "0000-01-01T00:00",
                                 "2024-05-01T24:00", "2024-05-01T18:60", "2024-05-01T18:00:60",
                                 "2024-05-01T18:00:00.", "2024-05-01T18:00:00.1234567", "2024-05-01T18:0",
                                 "2024-05-01T18:00:00.000 ", "2024-05-01t18:00", "２024-05-01T18:00", ""})
            QTest::addRow("%s", text) << QByteArray(text);
    }
    // Holds isoMomentDateAndMinute to what parseIsoMoment finds in the same bytes. Copying the
    // digits is not enough: 02:30 on 31 March has to come out as 03:30, and 23:30 at -02:00 on 1
    // May as 03:30 on 2 May.
    void dateAndMinuteOfUtf8()
    {
        QFETCH(QByteArray, text);
        const std::string_view utf8(text.constData(), std::size_t(text.size()));
        const std::optional<Moment> moment = parseIsoMoment(utf8);
        const std::optional<MomentDateAndMinute> parts = isoMomentDateAndMinute(utf8);
        // Both must accept or both must refuse; after that, looking at one of them is enough to
        // know whether there are parts to compare.
        QCOMPARE(parts.has_value(), moment.has_value());
        if (!moment)
            return;
        char date[10];
        char minute[5];
        // The parts are bare character arrays, so the length is passed with them.
        QCOMPARE(QLatin1StringView(parts->date.data(), 10), dateChars(moment->date(), date));
        QCOMPARE(QLatin1StringView(parts->minute.data(), 5), hourMinuteChars(moment->time(), minute));
    }

    // A steady zone keeps the offsets while it lives; once it ends, a change of TZ is seen
    // again by the next moment on the thread.
    void zoneChangeSeenAfterASteadyZone()
    {
        {
            // Lives only in this inner block, so it has ended before TZ changes below. A summer
            // and a winter date are both asked for, since one remembered offset would be wrong for
            // one of them.
            const SteadyZone steady;
            QCOMPARE(Moment::fromLocal(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
            QCOMPARE(Moment::fromLocal(QDate(2024, 1, 2), QTime(12, 0)).offsetFromUtc(), 3600);
        }
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        // The offset is only stored here and compared after Berlin is back. A failing QCOMPARE
        // leaves the function at once and would otherwise leave the tests that follow in the wrong
        // zone.
        const int shanghai = Moment::fromLocal(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc();
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QCOMPARE(shanghai, 8 * 3600);
        QCOMPARE(Moment::fromLocal(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
    }

    void addDaysKeepsTheClockTimeOverDaylightSaving()
    {
        // 31 March 2024 has 23 hours in this zone: one day later is still 12:00.
        const Moment noon(local(2024, 3, 30, 12, 0), 7);
        QCOMPARE(noon.addDays(1).toText(), QStringLiteral("2024-03-31T12:00:00.000007"));
        // Thirty days before 30 March is 29 February in a leap year. The 7 extra microseconds go
        // along in both directions.
        QCOMPARE(noon.addDays(-30).toText(), QStringLiteral("2024-02-29T12:00:00.000007"));
    }

    void ordering_data()
    {
        // Moment texts (an offset gives that instant in local time); an empty text is a null
        // moment, which orders as the epoch instant.
        QTest::addColumn<QString>("first");
        // The order column is the sign of first against second: -1 earlier, 0 same instant, 1
        // later.
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("order");
        QTest::addRow("microseconds below the millisecond")
            << QStringLiteral("2024-03-05T09:15:22.517208") << QStringLiteral("2024-03-05T09:15:22.517209")
            << -1;
        QTest::addRow("same instant, local and with offset")
            << QStringLiteral("2024-07-01T10:00:00") << QStringLiteral("2024-07-01T08:00:00Z") << 0;
        // 27 October 2024: 03:00 summer time falls back to 02:00, so 02:00-03:00 comes twice.
        QTest::addRow("fall-back: later wall clock, earlier instant")
            << QStringLiteral("2024-10-27T02:50:00+02:00") << QStringLiteral("2024-10-27T02:10:00+01:00")
            << -1;
        // The same clock reading at +01:00 is 01:30 UTC and at +02:00 is 00:30 UTC, so the first
        // is later. Moments that kept only the local date and time could not tell them apart.
        QTest::addRow("fall-back: same wall clock, an hour apart")
            << QStringLiteral("2024-10-27T02:30:00+01:00") << QStringLiteral("2024-10-27T02:30:00+02:00")
            << 1;
        QTest::addRow("fall-back: summer and winter time of one instant")
            << QStringLiteral("2024-10-27T00:30:00Z") << QStringLiteral("2024-10-27T02:30:00+02:00") << 0;
        // These clock readings seem an hour apart but are 00:59:59.999999 and 01:00 UTC, a single
        // microsecond.
        QTest::addRow("over the spring-forward gap")
            << QStringLiteral("2024-03-31T01:59:59.999999") << QStringLiteral("2024-03-31T03:00:00") << -1;
        QTest::addRow("null and the epoch") << QString() << QStringLiteral("1970-01-01T00:00:00Z") << 0;
        QTest::addRow("null before a later moment")
            << QString() << QStringLiteral("2024-03-05T00:00:00") << -1;
        QTest::addRow("null after an earlier moment")
            << QString() << QStringLiteral("1960-03-05T00:00:00") << 1;
        QTest::addRow("two nulls") << QString() << QString() << 0;
    }

    // Checks the comparison in both directions and against the microsecond counts, so that sorting
    // moments and sorting their stored numbers give the same order.
    void ordering()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, order);
        const Moment a = first.isEmpty() ? Moment() : readIsoMoment(first);
        const Moment b = second.isEmpty() ? Moment() : readIsoMoment(second);
        // Turns the ordering into the -1, 0 or 1 of the data column, because a
        // std::strong_ordering is not a number.
        const auto sign = [](std::strong_ordering value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
        QCOMPARE(sign(a <=> b), order);
        QCOMPARE(sign(b <=> a), -order);
        QCOMPARE(sign(a.toUsecsSinceEpoch() <=> b.toUsecsSinceEpoch()), order);
        // A null moment equals only a null one, never the epoch instant it orders as.
        QCOMPARE(a == b, order == 0 && a.isNull() == b.isNull());
    }

    // The clock asks the function it was given for the time, so a fixed function makes now, today
    // and the millisecond count predictable. The last one drops the 208 microseconds.
    void clockSource()
    {
        const Moment fixed = readIsoMoment(QStringLiteral("2024-03-05T09:15:22.517208"));
        const Clock clock([fixed] { return fixed; });
        QCOMPARE(clock.now(), fixed);
        QCOMPARE(clock.today(), QDate(2024, 3, 5));
        QCOMPARE(clock.currentMsecsSinceEpoch(), fixed.dateTime().toMSecsSinceEpoch());
        // A copy reads the same source; a default clock and an empty source read the system's time.
        const Clock copy = clock;
        QCOMPARE(copy.now(), fixed);
        for (const Clock& system : {Clock(), Clock(Clock::Source())}) {
            // The two readings are taken one after the other and may differ a little, so the check
            // allows a minute either way and not equality.
            const qint64 drift = system.currentMsecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
            QVERIFY(qAbs(drift) < 60'000);
        }
    }
};

// Supplies a main without a GUI application. The moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMoment)
#include "test_moment.moc"

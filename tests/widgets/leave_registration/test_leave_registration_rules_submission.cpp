/*
 * Checks the rules that decide whether a leave or revocation may be submitted, and the preview
 * lines shown beforehand: year crossing, overlaps, finding an employee's own records, revocation
 * bounds, and annual, compensatory and parental quotas. Records and entitlements are built in
 * memory, the latter from JSON text so that a missing, null or empty key can be told apart. The
 * parental preview works in two steps: the first either stops with finished lines or yields a
 * quota and a query, and the second takes the used days and completes the lines. The tests share
 * only constants.
 */
#include "core/json.h"
#include "core/record_fixtures.h"
#include "widgets/leave_registration/leave_submission_rules.h"

#include <QTest>

using namespace leave_registration;
using namespace own_records;
using corvane::Json;

namespace {

const QString am = QStringLiteral("上午");
const QString pm = QStringLiteral("下午");
const QString full = QStringLiteral("全天");

// The day count is not worked out from the span, so a caller with a longer span passes it
// explicitly. Days become moments at the boundary because the record stores moments.
LeaveRecord record(const QString& id, const QString& employeeId, const QString& type, QDate start,
                   const QString& startPeriod, QDate end, const QString& endPeriod, double days = 1,
                   bool revoked = false, const QString& name = QStringLiteral("张伟"))
{
    LeaveRecord r;
    r.id = id;
    r.employeeId = employeeId;
    r.employeeName = name;
    r.leaveType = type;
    r.startDate = corvane::Moment::fromDate(start);
    r.startPeriod = startPeriod;
    r.endDate = corvane::Moment::fromDate(end);
    r.endPeriod = endPeriod;
    r.days = days;
    r.isRevoked = revoked;
    return r;
}

// The text is decoded as UTF-8 before parsing, so an entry may hold Chinese names.
ParentalLeaveInfo info(const char* text)
{
    return ParentalLeaveInfo(corvane::parseJson(QString::fromUtf8(text)));
}

// Keeps the list order, so comparing the result checks the order as well as which records were
// kept.
QStringList recordIds(const QList<LeaveRecord>& records)
{
    QStringList out;
    for (const LeaveRecord& r : records)
        out.append(r.id);
    return out;
}

} // namespace

class TestLeaveRegistrationSubmission : public QObject {
    Q_OBJECT

private slots:
    // The slot fixes the start at 2024-12-30 and the rows vary the rest. A refusal needs all of
    // these at once: not a revocation, the shiftFlex flag set, a type other than 探亲假 or 产假, and an
    // end in another year.
    void crossYear_data()
    {
        QTest::addColumn<bool>("revocation");
        QTest::addColumn<bool>("shiftFlex");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("refused");
        const QString annual = QStringLiteral("年假");
        QTest::addRow("member, 年假 across the year") << false << true << annual << QDate(2025, 1, 2) << true;
        QTest::addRow("member, 探亲假")
            << false << true << QStringLiteral("探亲假") << QDate(2025, 1, 2) << false;
        QTest::addRow("member, 产假")
            << false << true << QStringLiteral("产假") << QDate(2025, 1, 2) << false;
        QTest::addRow("member, revocation") << true << true << annual << QDate(2025, 1, 2) << false;
        QTest::addRow("no member") << false << false << annual << QDate(2025, 1, 2) << false;
        // 2024-12-31 is the last end still in the start's year, so this row guards the boundary
        // from below.
        QTest::addRow("member, within the year") << false << true << annual << QDate(2024, 12, 31) << false;
    }
    void crossYear()
    {
        QFETCH(bool, revocation);
        QFETCH(bool, shiftFlex);
        QFETCH(QString, type);
        QFETCH(QDate, end);
        QFETCH(bool, refused);
        QCOMPARE(crossYearRefused(revocation, shiftFlex, type, QDate(2024, 12, 30), end), refused);
    }

    // Two single-day leaves on one day, and ranges over several days.
    void overlap_data()
    {
        // When both spans are the same single day, the periods decide. Once one span covers
        // several days, sharing a date is enough and the periods no longer matter.
        QTest::addColumn<QDate>("start1");
        QTest::addColumn<QString>("startPeriod1");
        QTest::addColumn<QDate>("end1");
        QTest::addColumn<QString>("endPeriod1");
        QTest::addColumn<QDate>("start2");
        QTest::addColumn<QString>("startPeriod2");
        QTest::addColumn<QDate>("end2");
        QTest::addColumn<QString>("endPeriod2");
        QTest::addColumn<bool>("overlap");
        const QDate d(2024, 3, 5);
        QTest::addRow("上午 / 上午") << d << am << d << am << d << am << d << am << true;
        QTest::addRow("上午 / 上午-下午") << d << am << d << am << d << am << d << pm << true;
        // 上午 and 下午 are the two halves of a day, so these two leaves can stand side by side; the
        // next row checks the same with the spans swapped.
        QTest::addRow("上午 / 下午") << d << am << d << am << d << pm << d << pm << false;
        QTest::addRow("下午 / 上午") << d << pm << d << pm << d << am << d << am << false;
        QTest::addRow("下午 / 上午-下午") << d << pm << d << pm << d << am << d << pm << true;
        QTest::addRow("上午-下午 / 下午") << d << am << d << pm << d << pm << d << pm << true;
        QTest::addRow("上午 / 全天") << d << am << d << am << d << full << d << full << true;
        // 全天 at either end makes the span fill the whole day, so it meets 下午 although its end says
        // 上午.
        QTest::addRow("全天 start, 上午 end / 下午") << d << full << d << am << d << pm << d << pm << true;
        QTest::addRow("other days") << d << full << d << full << d.addDays(1) << full << d.addDays(1) << full
                                    << false;
        // The first span ends on 3 March in the 上午 and the second lies in that day's 下午. They do
        // not share a half day, yet the result is an overlap because the first span has several
        // days.
        QTest::addRow("several days share the last day whatever the periods")
            << QDate(2024, 3, 1) << full << QDate(2024, 3, 3) << am << QDate(2024, 3, 3) << pm
            << QDate(2024, 3, 3) << pm << true;
        QTest::addRow("last day of one, first of the other")
            << QDate(2024, 3, 1) << full << QDate(2024, 3, 3) << am << QDate(2024, 3, 3) << pm
            << QDate(2024, 3, 4) << full << true;
        // The spans are neighbours, ending on 2 March and starting on 3 March, and share no date.
        QTest::addRow("end before the other's start")
            << QDate(2024, 3, 1) << full << QDate(2024, 3, 2) << full << QDate(2024, 3, 3) << am
            << QDate(2024, 3, 4) << full << false;
    }
    void overlap()
    {
        QFETCH(QDate, start1);
        QFETCH(QString, startPeriod1);
        QFETCH(QDate, end1);
        QFETCH(QString, endPeriod1);
        QFETCH(QDate, start2);
        QFETCH(QString, startPeriod2);
        QFETCH(QDate, end2);
        QFETCH(QString, endPeriod2);
        QFETCH(bool, overlap);
        const LeaveSpan a{start1, startPeriod1, end1, endPeriod1};
        const LeaveSpan b{start2, startPeriod2, end2, endPeriod2};
        QCOMPARE(spansOverlap(a, b), overlap);
        // The overlap must not depend on which span comes first, so each row is checked both ways
        // round.
        QCOMPARE(spansOverlap(b, a), overlap);
    }

    void conflicts()
    {
        const QDate d(2024, 3, 5);
        // On day d the 下午 is held by a revocation and the 上午 by a leave, so the same query can
        // give different answers depending on the revocation flag. The third record covers the two
        // days after.
        const QList<LeaveRecord> own = {
            record(QStringLiteral("3"), QStringLiteral("E01"), QStringLiteral("事假"), d, pm, d, pm, 0.5,
                   true),
            record(QStringLiteral("2"), QStringLiteral("E01"), QStringLiteral("年假"), d, am, d, am, 0.5),
            record(QStringLiteral("1"), QStringLiteral("E01"), QStringLiteral("病假"), d.addDays(1), full,
                   d.addDays(2), full, 2),
        };
        // A leave meets only leave; a revocation only revocations.
        QVERIFY(!findConflict(own, {d, pm, d, pm}, false, std::nullopt));
        // The query touches both records on day d. Record 3 comes first in the list but is a
        // revocation, so a leave skips it and meets record 2.
        const std::optional<LeaveRecord> hit = findConflict(own, {d, am, d, pm}, false, std::nullopt);
        // With no hit, the empty record's id fails this comparison and QCOMPARE leaves the slot,
        // so the dereference below is reached only with a value.
        QCOMPARE(hit.value_or(LeaveRecord()).id, QStringLiteral("2"));
        QCOMPARE(conflictMessage(*hit, false),
                 QStringLiteral(
                     "时间冲突：该员工在此时间段已有请假记录\n冲突记录：2024-03-05 至 2024-03-05 (年假)"));
        const std::optional<LeaveRecord> revoked = findConflict(own, {d, pm, d, pm}, true, std::nullopt);
        QCOMPARE(revoked.value_or(LeaveRecord()).id, QStringLiteral("3"));
        QCOMPARE(
            conflictMessage(*revoked, true),
            QStringLiteral(
                "时间冲突：该员工在此时间段已有撤销请假记录\n冲突记录：2024-03-05 至 2024-03-05 (事假)"));
        // The edited record never conflicts with itself; moved onto another record it does.
        QVERIFY(!findConflict(own, {d.addDays(1), full, d.addDays(1), full}, false, QStringLiteral("1")));
        // Record 1 is left out of the search as the one being edited. Moved to day d for the 全天,
        // it meets the 上午 of record 2.
        QCOMPARE(findConflict(own, {d, full, d, full}, false, QStringLiteral("1")).value_or(LeaveRecord()).id,
                 QStringLiteral("2"));
    }

    // Records are searched by the id alone and kept by the id ignoring case, so a record
    // stored under an earlier spelling of the name still counts after a rename.
    void ownRecordsAfterRename()
    {
        const QDate d(2024, 3, 5);
        const Owner renamed{QStringLiteral("E01"), QStringLiteral("张伟")};
        // The two years become a closed range, from 1 January 2023 to 31 December 2024.
        const LeaveRecordQuery query = ownRecordsQuery(renamed, QStringLiteral("补休"), 2023, 2024);
        QCOMPARE(query.employeeId.value_or(QString()), QStringLiteral("E01"));
        // The name must stay out of the query when an id is typed: filtering by both would lose
        // records stored under the old name.
        QVERIFY(!query.employeeName);
        QCOMPARE(query.leaveTypes.value_or(QStringList{}), QStringList{QStringLiteral("补休")});
        QCOMPARE(query.startDate.value_or(corvane::Moment()), corvane::Moment::fromDate(QDate(2023, 1, 1)));
        QCOMPARE(query.endDate.value_or(corvane::Moment()), corvane::Moment::fromDate(QDate(2024, 12, 31)));
        // Without a type and years, the query carries no limit for either, so it covers the
        // employee's whole history.
        QVERIFY(!ownRecordsQuery(renamed).leaveTypes && !ownRecordsQuery(renamed).startDate);

        // Record 4 differs from the owner in the id's case and in the name, and must be kept.
        // Record 5 has the owner's name and an id that merely begins with E01, and must be
        // dropped, so ids have to match in full.
        const QList<LeaveRecord> rows = {
            record(QStringLiteral("4"), QStringLiteral("e01"), QStringLiteral("年假"), d, full, d, full, 1,
                   false,
                   QStringLiteral("张卫")), // before the rename
            record(QStringLiteral("5"), QStringLiteral("E011"), QStringLiteral("年假"), d, full, d, full),
        };
        const QList<LeaveRecord> own = ownRecords(rows, renamed);
        QCOMPARE(recordIds(own), QStringList{QStringLiteral("4")});
        // The renamed employee's older record still blocks a new leave on the same day, and below
        // it can still be revoked.
        QVERIFY(findConflict(own, {d, full, d, full}, false, std::nullopt));
        QCOMPARE(revocationTarget(own, QStringLiteral("年假")).value_or(LeaveRecord()).id,
                 QStringLiteral("4"));

        // Without a typed id, the previews go by the typed name.
        const Owner byName{QString(), QStringLiteral("张卫")};
        QCOMPARE(ownRecordsQuery(byName).employeeName.value_or(QString()), QStringLiteral("张卫"));
        QVERIFY(!ownRecordsQuery(byName).employeeId);
        // With no id to go by, record 5 is dropped because its name is 张伟.
        QCOMPARE(recordIds(ownRecords(rows, byName)), QStringList{QStringLiteral("4")});
    }

    // The target is the first record in the list that has the type and is not itself a revocation,
    // so the result relies on the caller's order. Record 9 is skipped as a revocation, which
    // leaves record 8.
    void revocationTargetIsNewest()
    {
        const QString annual = QStringLiteral("年假");
        // Newest creation first: the May record, then the March record.
        const QList<LeaveRecord> own = {
            record(QStringLiteral("9"), QStringLiteral("E01"), annual, QDate(2024, 5, 6), full,
                   QDate(2024, 5, 7), full, 2, true),
            record(QStringLiteral("8"), QStringLiteral("E01"), annual, QDate(2024, 5, 6), full,
                   QDate(2024, 5, 8), full, 3),
            record(QStringLiteral("7"), QStringLiteral("E01"), annual, QDate(2024, 3, 4), full,
                   QDate(2024, 3, 8), full, 5),
        };
        const std::optional<LeaveRecord> target = revocationTarget(own, annual);
        QCOMPARE(target.value_or(LeaveRecord()).id, QStringLiteral("8"));
        // 5 March lies inside record 7, but only the chosen target, record 8, is compared, so the
        // revocation is refused. The message accordingly names the May dates.
        QVERIFY(!revocationFits({QDate(2024, 3, 5), full, QDate(2024, 3, 5), full}, *target));
        QCOMPARE(revocationBoundsMessage(*target),
                 QStringLiteral("没有符合条件的请休假记录！撤销日期必须在原请假记录的时间范围内\n"
                                "原记录时间：2024-05-06 全天 至 2024-05-08 全天"));
        // No record has this type, so there is no target, and the caller needs the separate
        // message checked below.
        QVERIFY(!revocationTarget(own, QStringLiteral("病假")));
        QCOMPARE(noRevocationTargetMessage(QStringLiteral("病假")),
                 QStringLiteral("撤销失败：该员工没有 病假 类型的请假记录"));
    }

    void revocationBounds_data()
    {
        QTest::addColumn<QString>("targetStart");
        QTest::addColumn<QString>("targetEnd");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("startPeriod");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("endPeriod");
        QTest::addColumn<bool>("fits");
        // The target runs from 2024-03-04 to 2024-03-08.
        const QDate first(2024, 3, 4), mid(2024, 3, 6), last(2024, 3, 8);
        // On the target's first day the periods are compared too: 上午 would begin before a target
        // that starts in the 下午.
        QTest::addRow("first day 上午, target starts 下午")
            << pm << full << first << am << mid << full << false;
        QTest::addRow("first day 下午, target starts 下午")
            << pm << full << first << pm << mid << full << true;
        // 全天 is accepted on the first day of a target starting in the 下午, unlike 上午 in the first
        // row.
        QTest::addRow("first day 全天, target starts 下午")
            << pm << full << first << full << mid << full << true;
        // At the other end 全天 is refused, since it would run past a target that ends in the 上午.
        QTest::addRow("last day 全天, target ends 上午")
            << full << am << mid << full << last << full << false;
        QTest::addRow("last day 上午, target ends 上午") << full << am << mid << full << last << am << true;
        // A target starting with 全天 admits any period on its first day; this row and the next try
        // both halves.
        QTest::addRow("target starts 全天, revocation from 上午")
            << full << full << first << am << mid << full << true;
        QTest::addRow("target starts 全天, revocation from 下午")
            << full << full << first << pm << first << pm << true;
        // One day outside is enough to refuse, whatever the periods; the next row does the same at
        // the end.
        QTest::addRow("before the target")
            << full << full << first.addDays(-1) << full << mid << full << false;
        QTest::addRow("after the target") << full << full << mid << full << last.addDays(1) << full << false;
        // Neither day touches an edge of the target, so the periods are not held against its start
        // or end.
        QTest::addRow("middle days") << am << pm << mid << am << mid << pm << true;
    }
    void revocationBounds()
    {
        QFETCH(QString, targetStart);
        QFETCH(QString, targetEnd);
        QFETCH(QDate, start);
        QFETCH(QString, startPeriod);
        QFETCH(QDate, end);
        QFETCH(QString, endPeriod);
        QFETCH(bool, fits);
        const LeaveRecord target = record(QStringLiteral("1"), QStringLiteral("E01"), QStringLiteral("年假"),
                                          QDate(2024, 3, 4), targetStart, QDate(2024, 3, 8), targetEnd, 5);
        // The target's dates are fixed at 4 to 8 March and only its periods come from the row.
        QCOMPARE(revocationFits({start, startPeriod, end, endPeriod}, target), fits);
    }

    void annualQuota_data()
    {
        // countedIds and countedDays run in parallel, with one day count for each id. The slot
        // indexes both with the same counter, so a row must give them equal length.
        QTest::addColumn<double>("quota");
        QTest::addColumn<QStringList>("countedIds"); // the year's 年假 records, each with its days below
        QTest::addColumn<QList<double>>("countedDays");
        QTest::addColumn<QString>("editedId"); // "" for a new leave
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("refusal"); // "" when the leave fits
        // Takes the numbers as ready text, so each row also fixes how they are printed, with one
        // decimal. The explicit return type yields a QString even where the build makes string
        // concatenation return a builder expression.
        const auto text = [](const char* quota, const char* used, const char* available) -> QString {
            return QStringLiteral("该员工可休年假天数不足，请核对清楚后再登记。\n年假额度：") +
                   QString::fromUtf8(quota) + QStringLiteral(" 天\n已休年假天数：") +
                   QString::fromUtf8(used) + QStringLiteral(" 天\n可休年假天数：") +
                   QString::fromUtf8(available) + QStringLiteral(" 天");
        };
        // 5 - 3 leaves 2 days, fewer than the 3 requested, so the leave is refused.
        QTest::addRow("new: 3 days, 3 of 5 used")
            << 5.0 << QStringList{QStringLiteral("1")} << QList<double>{3} << QString() << 3.0
            << text("5.0", "3.0", "2.0");
        // Asking for exactly what is left is allowed; the limit is inclusive.
        QTest::addRow("new: 2 days, 3 of 5 used")
            << 5.0 << QStringList{QStringLiteral("1")} << QList<double>{3} << QString() << 2.0 << QString();
        // The edited record's own 2 days are given back first: used falls from 5 to 3, 2 days are
        // available, and 3 is still too many. The message shows the figures after this correction.
        QTest::addRow("edit: 2 to 3 days, 5 of 5 used with it")
            << 5.0 << QStringList{QStringLiteral("1"), QStringLiteral("2")} << QList<double>{3, 2}
            << QStringLiteral("2") << 3.0 << text("5.0", "3.0", "2.0");
        // After giving back its own 2 days, the record fits again. Without that step nothing would
        // be left, and saving an unchanged day count would be refused.
        QTest::addRow("edit: keeps 2 days") << 5.0 << QStringList{QStringLiteral("1"), QStringLiteral("2")}
                                            << QList<double>{3, 2} << QStringLiteral("2") << 2.0 << QString();
        // The edited record was counted for another year (moved from 2024 into 2025), for another
        // employee, or under its id in another case: nothing of it comes out of this year's count.
        QTest::addRow("edit: record not counted for this year")
            << 5.0 << QStringList{QStringLiteral("1")} << QList<double>{5} << QStringLiteral("2") << 3.0
            << text("5.0", "5.0", "0.0");
    }
    void annualQuota()
    {
        QFETCH(double, quota);
        QFETCH(QStringList, countedIds);
        QFETCH(QList<double>, countedDays);
        QFETCH(QString, editedId);
        QFETCH(double, days);
        QFETCH(QString, refusal);
        AnnualLeaveStats stats;
        stats.quota = quota;
        for (qsizetype i = 0; i < countedIds.size(); ++i) {
            // A leading "-" marks a revocation of that id.
            const bool revoked = countedIds[i].startsWith(u'-');
            const QString id = revoked ? countedIds[i].mid(1) : countedIds[i];
            stats.records.append(record(id, QStringLiteral("E01"), QStringLiteral("年假"), QDate(2025, 3, 3),
                                        full, QDate(2025, 3, 3), full, countedDays[i], revoked));
            stats.used += revoked ? -countedDays[i] : countedDays[i];
        }
        // Floored at zero, so using more than the quota does not leave a negative remainder.
        stats.remaining = std::max(0.0, stats.quota - stats.used);
        // An empty id in the table means a new leave, for which no record's days may be given
        // back.
        const std::optional<QString> edited =
            editedId.isEmpty() ? std::nullopt : std::optional<QString>(editedId);
        QCOMPARE(annualQuotaRefusal(stats, days, edited).value_or(QString()), refusal);
    }

    void compensatoryPreview()
    {
        // The arguments are the days still available and the days requested. The error appears
        // when the request is larger, so 2 against 1.5 fails while 0 against 0 does not.
        PreviewLines lines = compensatoryPreviewLines(1.5, 0);
        QVERIFY(lines.clearError && !lines.error);
        QCOMPARE(lines.info.value_or(QString()), QStringLiteral("该员工还可以补休1.50天。"));
        lines = compensatoryPreviewLines(1.5, 2);
        QCOMPARE(lines.error.value_or(QString()), QStringLiteral("可补休额度不足，请修改请休假天数。"));
        lines = compensatoryPreviewLines(0, 0);
        QCOMPARE(lines.info.value_or(QString()), QStringLiteral("该员工没有补休额度。"));
        QVERIFY(!lines.error);
        // More taken than earned: both lines even without days.
        lines = compensatoryPreviewLines(-1, 0);
        QCOMPARE(lines.info.value_or(QString()), QStringLiteral("该员工没有补休额度。"));
        QVERIFY(lines.error);

        // No dates are chosen, yet the preview runs; it needs an id or a name, the 补休 type and a
        // form that is not a revocation.
        PreviewForm form{
            {QStringLiteral("E01"), QString()}, QStringLiteral("补休"), false, std::nullopt, std::nullopt};
        QVERIFY(compensatoryPreviewRuns(form));
        form.isRevocation = true;
        QVERIFY(!compensatoryPreviewRuns(form));
        form = {{QString(), QString()}, QStringLiteral("补休"), false, std::nullopt, std::nullopt};
        QVERIFY(!compensatoryPreviewRuns(form));
    }

    void parentalWindow_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The verdict kinds are held as int so that the table can store them in an ordinary
        // column, and the slot casts the result in the same way.
        const int pass = Verdict::Pass, notice = Verdict::Notice, refuse = Verdict::Refuse;
        const QString outside = QStringLiteral("该员工在输入的时间段不能享受育儿假。");
        // Without an end date the window closes one day before the third anniversary: 2021-05-10
        // plus three years is 2024-05-10, so 9 May 2024 is the last day.
        QTest::addRow("default end: the day before three years on")
            << QByteArray(R"({"employeeId":"E01","startDate":"2021-05-10","active":true})")
            << QDate(2024, 5, 1) << QDate(2024, 5, 9) << pass << QString();
        QTest::addRow("default end: three years on is outside")
            << QByteArray(R"({"employeeId":"E01","startDate":"2021-05-10","active":true})")
            << QDate(2024, 5, 1) << QDate(2024, 5, 10) << refuse << outside;
        // The leave ends inside the window but starts one day early. Touching the window is not
        // enough; both ends must lie in it.
        QTest::addRow("before the start")
            << QByteArray(R"({"employeeId":"E01","startDate":"2021-05-10","active":true})")
            << QDate(2021, 5, 9) << QDate(2021, 5, 12) << refuse << outside;
        // A birth date opens a window with a different end, 31 December of the second year after
        // the birth year: 2022 gives 2024-12-31, and the next row fails by one day.
        QTest::addRow("birth date when there is no start key")
            << QByteArray(R"({"employeeId":"E01","birthDate":"2022-01-01","active":true})")
            << QDate(2024, 12, 30) << QDate(2024, 12, 31) << pass << QString();
        QTest::addRow("birth date window ends on 31 December two years later")
            << QByteArray(R"({"employeeId":"E01","birthDate":"2022-01-01","active":true})")
            << QDate(2024, 12, 31) << QDate(2025, 1, 1) << refuse << outside;
        // A null start is treated as if the key were absent, so the birth date is used.
        QTest::addRow("null start falls back to the birth date")
            << QByteArray(R"({"employeeId":"E01","startDate":null,"birthDate":"2022-01-01","active":true})")
            << QDate(2023, 1, 1) << QDate(2023, 1, 2) << pass << QString();
        // An empty start is a value that is present, so it does not fall back to the birth date
        // and the entry counts as incomplete.
        QTest::addRow("empty start text: incomplete")
            << QByteArray(R"({"employeeId":"E01","startDate":"","birthDate":"2022-01-01","active":true})")
            << QDate(2023, 1, 1) << QDate(2023, 1, 2) << refuse
            << QStringLiteral("育儿假信息不完整：缺少开始日期");
        // 2027 has no 29 February. The last day is the 28th, not the 27th that would result from
        // clamping the anniversary to the 28th and then stepping back a day.
        QTest::addRow("29 February ends on 28 February")
            << QByteArray(R"({"employeeId":"E01","startDate":"2024-02-29","active":true})")
            << QDate(2027, 2, 28) << QDate(2027, 2, 28) << pass << QString();
        QTest::addRow("29 February: 1 March is outside")
            << QByteArray(R"({"employeeId":"E01","startDate":"2024-02-29","active":true})")
            << QDate(2027, 2, 28) << QDate(2027, 3, 1) << refuse << outside;
        // A given end replaces the three-year default, which would have run to 2026-12-31.
        QTest::addRow("explicit end")
            << QByteArray(
                   R"({"employeeId":"E01","startDate":"2024-01-01","endDate":"2024-06-30","active":true})")
            << QDate(2024, 6, 30) << QDate(2024, 7, 1) << refuse << outside;
        // The default window is 2020-01-01 to 2022-12-31 and covers the leave, so an inactive
        // entry gives a notice and not a refusal. The lower-case id also shows that case is
        // ignored.
        QTest::addRow("lapsed entitlement covering the leave")
            << QByteArray(R"({"employeeId":"e01","startDate":"2020-01-01","active":false})")
            << QDate(2021, 3, 1) << QDate(2021, 3, 2) << notice
            << QStringLiteral("输入的日期在已过期的时间段内，允许补录。");
        // The same window closed at the end of 2022, so a leave in March 2024 gets the plain
        // refusal.
        QTest::addRow("lapsed entitlement not covering the leave")
            << QByteArray(R"({"employeeId":"E01","startDate":"2020-01-01","active":false})")
            << QDate(2024, 3, 1) << QDate(2024, 3, 2) << refuse << outside;
        // An inactive entry without a start is passed over as if there were none, whereas the
        // active one above is reported as incomplete.
        QTest::addRow("lapsed entitlement without a start is none")
            << QByteArray(R"({"employeeId":"E01","startDate":"","active":false})") << QDate(2024, 3, 1)
            << QDate(2024, 3, 2) << refuse << QStringLiteral("该员工没有可休的育儿假信息或已超出可休时限。");
        // The id begins with E01 but is not equal to it, and the name differs too, so nothing is
        // found for this employee.
        QTest::addRow("another employee's entitlement")
            << QByteArray(
                   R"({"employeeId":"E011","employeeName":"李四","startDate":"2024-01-01","active":true})")
            << QDate(2024, 3, 1) << QDate(2024, 3, 2) << refuse
            << QStringLiteral("该员工没有可休的育儿假信息或已超出可休时限。");
        // The id does not match but the name does, and either match is enough here.
        QTest::addRow("found by the typed name")
            << QByteArray(
                   R"({"employeeId":"X9","employeeName":"张伟","startDate":"2024-01-01","active":true})")
            << QDate(2024, 3, 1) << QDate(2024, 3, 2) << pass << QString();
    }
    void parentalWindow()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // The owner carries both id and name, so rows can be matched by either one.
        const Verdict verdict =
            parentalWindowVerdict({ParentalLeaveInfo(corvane::parseJson(entry))},
                                  {QStringLiteral("E01"), QStringLiteral("张伟")}, start, end);
        QCOMPARE(int(verdict.kind), kind);
        QCOMPARE(verdict.message, message);
    }

    void parentalPreview()
    {
        // The quota arrives as text and must still be read as the number 10.
        const QList<ParentalLeaveInfo> infos = {
            info(
                R"({"employeeId":"E01","startDate":"2023-01-01","endDate":"2025-12-31","active":true,"quota":"10"})"),
        };
        PreviewForm form{{QStringLiteral("E01"), QStringLiteral("张伟")},
                         QStringLiteral("育儿假"),
                         false,
                         QDate(2024, 3, 4),
                         QDate(2024, 3, 8)};
        // Lies in a different year from the leave, so the checks on the query would fail if its
        // year came from today instead of the leave's start.
        const QDate today(2025, 6, 15);
        ParentalPreviewStart start = parentalPreviewStart(form, infos, today);
        QVERIFY(!start.done);
        QCOMPARE(start.quota, 10.0);
        // Used days come from the year of the leave's start, by the typed id alone.
        QCOMPARE(start.usedQuery.employeeId.value_or(QString()), QStringLiteral("E01"));
        QVERIFY(!start.usedQuery.employeeName);
        QCOMPARE(start.usedQuery.startDate.value_or(corvane::Moment()),
                 corvane::Moment::fromDate(QDate(2024, 1, 1)));
        QCOMPARE(start.usedQuery.endDate.value_or(corvane::Moment()),
                 corvane::Moment::fromDate(QDate(2024, 12, 31)));

        // The last two arguments are the days used and the days requested: 10 - 3.5 leaves 6.5,
        // and 5 fits. Whole numbers print without decimals, others with two.
        PreviewLines lines = parentalPreviewFinish(start, form, 3.5, 5);
        QCOMPARE(lines.info.value_or(QString()),
                 QStringLiteral("该员工当前可休育儿假10天，已休3.50天，剩余6.50天。"));
        QVERIFY(lines.clearError && !lines.error);
        // 7 is more than the 6.5 left. The balance line stays, and the error is added beside it.
        lines = parentalPreviewFinish(start, form, 3.5, 7);
        QCOMPARE(lines.info.value_or(QString()),
                 QStringLiteral("该员工当前可休育儿假10天，已休3.50天，剩余6.50天。"));
        QCOMPARE(lines.error.value_or(QString()),
                 QStringLiteral("输入的请休假天数不能大于该员工今年剩余可休育儿假天数。"));
        // With all 10 days used, the error line carries the whole message and there is no balance
        // line.
        lines = parentalPreviewFinish(start, form, 10, 1);
        QCOMPARE(lines.error.value_or(QString()),
                 QStringLiteral("该员工当前可休育儿假10天，今年额度已经休完。"));
        QVERIFY(!lines.info);

        // Without an end date the balance is still shown, but the lines neither set an error nor
        // clear an earlier one, since the request cannot be judged yet.
        form.endDate = std::nullopt;
        lines = parentalPreviewFinish(start, form, 3.5, 0);
        QCOMPARE(lines.info.value_or(QString()),
                 QStringLiteral("该员工当前可休育儿假10天，已休3.50天，剩余6.50天。"));
        QVERIFY(!lines.error && !lines.clearError);

        // The leave starts two days before the entitlement opens on 2023-01-01, so being partly
        // inside it is not enough. The first step is run again because it depends on the form's
        // dates.
        form.startDate = QDate(2022, 12, 30);
        form.endDate = QDate(2023, 1, 2);
        QCOMPARE(parentalPreviewFinish(parentalPreviewStart(form, infos, today), form, 0, 1)
                     .error.value_or(QString()),
                 QStringLiteral("该员工在输入的时间段不能享受育儿假。"));
    }

    // Each row makes the first step finish by itself, so neither used days nor a query is needed.
    void parentalPreviewStops_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("typedId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("revocation");
        QTest::addColumn<bool>("clearBoth");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("error");
        // Has no end date on purpose. The submission check fills in a three-year default for such
        // an entry, but the preview reports it as incomplete, as a row below shows.
        const char* active = R"({"employeeId":"E01","startDate":"2023-01-01","active":true,"quota":"10"})";
        QTest::addRow("another type empties both lines")
            << QByteArray(active) << QStringLiteral("E01") << QStringLiteral("事假") << false << true
            << QString() << QString();
        // A revocation is treated like another type: both lines are emptied, even though the entry
        // and the id match.
        QTest::addRow("revocation empties both lines")
            << QByteArray(active) << QStringLiteral("E01") << QStringLiteral("育儿假") << true << true
            << QString() << QString();
        QTest::addRow("neither id nor name")
            << QByteArray(active) << QString() << QStringLiteral("育儿假") << false << false << QString()
            << QStringLiteral("请先填写员工编号或姓名");
        QTest::addRow("active without an end date: incomplete")
            << QByteArray(active) << QStringLiteral("E01") << QStringLiteral("育儿假") << false << false
            << QString() << QStringLiteral("育儿假信息不完整：缺少开始或结束日期");
        // The three-year default does apply to an inactive entry: 2023-01-01 runs to 2025-12-31
        // and covers the leave, so the text goes to the info line and not the error line.
        QTest::addRow("lapsed entitlement covering the dates")
            << QByteArray(R"({"employeeId":"E01","startDate":"2023-01-01","active":false})")
            << QStringLiteral("E01") << QStringLiteral("育儿假") << false << false
            << QStringLiteral("输入的日期在已过期的时间段内，允许补录。") << QString();
        // The only entry belongs to another id and no name is typed, so nothing matches.
        QTest::addRow("no entitlement")
            << QByteArray(R"({"employeeId":"E02","startDate":"2023-01-01","active":true})")
            << QStringLiteral("E01") << QStringLiteral("育儿假") << false << false << QString()
            << QStringLiteral("该员工没有可休的育儿假额度，请检查是否录入了该员工的育儿假信息，或超出育儿假的"
                              "可休时限。");
    }
    void parentalPreviewStops()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, typedId);
        QFETCH(QString, type);
        QFETCH(bool, revocation);
        QFETCH(bool, clearBoth);
        QFETCH(QString, info);
        QFETCH(QString, error);
        const PreviewForm form{{typedId, QString()}, type, revocation, QDate(2024, 3, 4), QDate(2024, 3, 8)};
        const ParentalPreviewStart start =
            parentalPreviewStart(form, {ParentalLeaveInfo(corvane::parseJson(entry))}, QDate(2025, 6, 15));
        // Must come first, because the checks below dereference done; on failure QVERIFY leaves
        // the slot before they run.
        QVERIFY(start.done);
        QCOMPARE(start.done->clearBoth, clearBoth);
        QCOMPARE(start.done->info.value_or(QString()), info);
        QCOMPARE(start.done->error.value_or(QString()), error);
        // Only the lapsed notice lifts the block of an earlier error line.
        QCOMPARE(start.done->unblock, !info.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLeaveRegistrationSubmission)
#include "test_leave_registration_rules_submission.moc"

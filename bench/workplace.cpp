/*
 * Builds synthetic staff, leave and calendar data from a seed and a few sizes. generateWorkplace
 * makes the employees first, then draws one of them for each leave record and copies id, name and
 * department into it, so the records refer to people in the list. One Random runs by reference
 * through both steps, and its order of draws is part of the result: an added or dropped draw
 * changes what follows it. The holiday calendar and the parental entitlements draw no random
 * numbers; they follow from their arguments.
 */
#include "workplace.h"

#include "core/moment.h"
#include "core/text.h"

#include <QDateTime>
#include <QTime>

#include <array>

namespace corvane::bench {

namespace {

// A small generator of our own: std's distributions differ between libraries.
class Random {
public:
    // Zero is replaced by 1 because the shifts and XORs in next() would keep a zero state at zero
    // for good. Seeds 0 and 1 therefore give the same sequence.
    explicit Random(quint32 seed)
        : _state(seed ? seed : 1)
    {
    }
    quint32 next()
    {
        // One xorshift step. Each shift-and-XOR can be undone, so a non-zero state stays non-zero.
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return _state;
    }
    // Gives 0 to bound - 1. The bound must be positive: zero would divide by zero, and a negative
    // one would turn into a huge unsigned value.
    int below(int bound) { return int(next() % quint32(bound)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items)
    {
        return items[std::size_t(below(int(N)))];
    }

private:
    quint32 _state;
};

struct Department {
    const char* name;
    std::array<const char*, 4> positions;
    int weight; // head count share
};

// The weights add up to 100, so each reads as a percentage; pickWeighted sums them itself and
// would work with another total.
const std::array<Department, 8> kDepartments = {{
    {"技术部", {"软件工程师", "测试工程师", "架构师", "技术经理"}, 22},
    {"生产部", {"操作员", "班组长", "设备维护员", "生产主管"}, 25},
    {"销售部", {"销售代表", "客户经理", "区域经理", "销售助理"}, 15},
    {"财务部", {"会计", "出纳", "财务分析师", "财务经理"}, 6},
    {"人事部", {"人事专员", "招聘专员", "培训专员", "人事经理"}, 6},
    {"行政部", {"行政专员", "前台", "司机", "行政主管"}, 8},
    {"质量部", {"质检员", "质量工程师", "体系专员", "质量经理"}, 10},
    {"采购部", {"采购员", "采购工程师", "仓库管理员", "采购经理"}, 8},
}};

const std::array<const char*, 24> kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵",
                                               "吴", "周", "徐", "孙", "马", "朱", "胡", "郭",
                                               "何", "高", "林", "罗", "郑", "梁", "谢", "宋"};
const std::array<const char*, 24> kGivenNames = {"伟", "芳",   "娜", "敏",   "静",   "丽",   "强",   "磊",
                                                 "军", "洋",   "勇", "艳",   "杰",   "娟",   "涛",   "明",
                                                 "超", "秀英", "华", "建国", "海燕", "志强", "晓东", "雪梅"};
// Repeated entries act as weights for the uniform pick: three in four are 员工, and in the next
// table three in five are 群众.
const std::array<const char*, 4> kIdentities = {"员工", "员工", "员工", "劳务派遣"};
const std::array<const char*, 5> kPoliticalStatuses = {"群众", "群众", "群众", "党员", "团员"};

struct LeaveKind {
    const char* type;
    int weight;
    int longestDays; // whole-day leaves run 1..longestDays working days
    std::array<const char*, 3> reasons;
};

const std::array<LeaveKind, 11> kLeaveKinds = {{
    {"年假", 30, 10, {"年休假", "外出旅游", "家中有事"}},
    {"事假", 20, 3, {"家中有事", "办理证件", "搬家"}},
    {"病假", 20, 5, {"感冒发烧", "门诊复查", "住院治疗"}},
    {"补休", 15, 2, {"加班补休", "周末值班补休", "节假日加班补休"}},
    {"婚假", 2, 10, {"结婚", "婚礼", "结婚登记"}},
    {"产假", 1, 98, {"生育", "产假", "分娩"}},
    {"陪产假", 1, 15, {"陪产", "妻子生育", "陪护"}},
    {"育儿假", 4, 5, {"照顾子女", "孩子生病", "育儿"}},
    {"护理假", 2, 5, {"照顾老人", "父母住院", "陪护家属"}},
    {"探亲假", 3, 20, {"探望父母", "回乡探亲", "探望配偶"}},
    {"丧假", 2, 3, {"直系亲属丧事", "奔丧", "料理后事"}},
}};

const std::array<const char*, 3> kEditors = {"admin", "clerk", "hr01"};

// Rolls below the sum of the weights, then walks the items, taking each passed weight off the
// roll. With kDepartments a roll of 30 passes 技术部 (30 - 22 = 8) and stops at 生产部, since 8 < 25.
// The weights must sum to more than zero. The result refers into the array passed in, so that
// array must outlive it.
template <typename T, std::size_t N> const T& pickWeighted(Random& random, const std::array<T, N>& items)
{
    int total = 0;
    for (const T& item : items)
        total += item.weight;
    int roll = random.below(total);
    for (const T& item : items) {
        if (roll < item.weight)
            return item;
        roll -= item.weight;
    }
    return items.back();
}

bool isWorkingDay(QDate date)
{
    // Qt counts Monday as 1 and Sunday as 7. Only weekends are free here; the dates of
    // holidayCalendar play no part.
    return date.dayOfWeek() <= 5;
}

// A working day comes back unchanged, so a caller that wants the following one adds a day first,
// as the loop in makeLeaveRecord does.
QDate nextWorkingDay(QDate date)
{
    while (!isWorkingDay(date))
        date = date.addDays(1);
    return date;
}

// A moment on `date` during office hours, with microseconds.
Moment officeMoment(Random& random, QDate date)
{
    // The hour runs from 8 to 17, so the latest time is 17:59:59.999. QTime stops at milliseconds;
    // the microseconds below that go to Moment separately.
    const QTime time(8 + random.below(10), random.below(60), random.below(60), random.below(1000));
    return Moment(QDateTime(date, time), random.below(1000));
}

Employee makeEmployee(Random& random, int index, QDate today)
{
    const Department& department = pickWeighted(random, kDepartments);
    Employee e;
    e.id = QStringLiteral("E%1").arg(index + 1, 5, 10, QLatin1Char('0'));
    e.name = QString::fromUtf8(random.pick(kSurnames)) + QString::fromUtf8(random.pick(kGivenNames));
    e.gender = random.chance(48) ? QStringLiteral("女") : QStringLiteral("男");
    e.department = QString::fromUtf8(department.name);
    e.position = QString::fromUtf8(random.pick(department.positions));
    e.identity = QString::fromUtf8(random.pick(kIdentities));
    e.politicalStatus = QString::fromUtf8(random.pick(kPoliticalStatuses));
    // More recent hires than old hands: the square of a uniform share of 40 years.
    const int span = 40 * 365;
    // A share of 0.5 gives 0.25 * 14600 = 3650 days, so about half the staff joined within the
    // last ten years.
    const double share = double(random.below(10000)) / 10000.0;
    e.joinDate = Moment::fromDate(today.addDays(-qint64(share * share * span)));
    e.workInterruptionMonths = random.chance(8) ? 1 + random.below(24) : 0;
    e.remarks = random.chance(5) ? QStringLiteral("返聘") : QString();
    if (random.chance(3)) {
        e.isResigned = true;
        // The plain id is saved before it is rewritten: E00012 stays in originalId while id
        // becomes LZE00012A. Leave records made later carry the rewritten id.
        e.originalId = e.id;
        e.id = QStringLiteral("LZ") + e.id + QLatin1Char('A');
        e.identity = QStringLiteral("已离职");
    }
    e.deriveWorkingYears(today);
    return e;
}

LeaveRecord makeLeaveRecord(Random& random, const Employee& employee, QDate today)
{
    const LeaveKind& kind = pickWeighted(random, kLeaveKinds);
    LeaveRecord r;
    r.employeeId = employee.id;
    r.employeeName = employee.name;
    r.department = employee.department;
    r.leaveType = QString::fromUtf8(kind.type);
    r.reason = QString::fromUtf8(random.pick(kind.reasons));

    const QDate earliest = std::max(employee.joinDate.date(), today.addYears(-10));
    // Someone who joined today is 0 days away, which below() cannot take as a bound. With 1 the
    // only offset is 0, so the leave starts today or, on a weekend, the Monday after.
    const qint64 range = std::max<qint64>(1, earliest.daysTo(today));
    const QDate start = nextWorkingDay(earliest.addDays(random.below(int(range))));
    r.startDate = Moment::fromDate(start);
    const int roll = random.below(100);
    if (roll < 25) { // half a day
        const bool morning = random.chance(50);
        r.startPeriod = r.endPeriod = morning ? QStringLiteral("上午") : QStringLiteral("下午");
        r.endDate = r.startDate;
        r.days = 0.5;
    } else { // whole days, sometimes ending or starting at noon
        // Rolls 25 to 69 give one day and rolls 70 to 99 give 1 to longestDays, so at most 30
        // percent of the records are longer than a day.
        const int length = 1 + random.below(std::max(1, roll < 70 ? 1 : kind.longestDays));
        QDate end = start;
        // The start is already day one, so the loop adds length - 1 working days. Three days from
        // a Friday end on the Tuesday.
        for (int counted = 1; counted < length; ++counted)
            end = nextWorkingDay(end.addDays(1));
        r.startPeriod = QStringLiteral("上午");
        r.endPeriod = QStringLiteral("下午");
        r.endDate = Moment::fromDate(end);
        r.days = length;
        // Ending at noon takes half a day off, so 3 becomes 2.5. One-day leaves stay whole; half
        // days come from the branch above.
        if (length > 1 && random.chance(15)) {
            r.endPeriod = QStringLiteral("上午");
            r.days -= 0.5;
        }
    }
    if (random.chance(2)) {
        r.isRevoked = true;
        r.reason = QStringLiteral("撤销：") + r.reason;
    }
    // Registered up to two weeks ahead of the leave, by one of the clerks.
    const Moment created = officeMoment(random, start.addDays(-random.below(15)));
    r.createdAt = created;
    r.id = QString::number(created.toUsecsSinceEpoch() / 1000);
    r.editedBy = QString::fromUtf8(random.pick(kEditors));
    // Both times stay equal unless the draw below replaces this one, so equal times mark a record
    // that was not edited.
    r.editedAt = created;
    if (random.chance(10))
        r.editedAt = officeMoment(random, start.addDays(random.below(30)));
    return r;
}

} // namespace

Workplace generateWorkplace(const WorkplaceShape& shape)
{
    Random random(shape.seed);
    Workplace workplace;
    workplace.employees.reserve(shape.employees);
    for (int i = 0; i < shape.employees; ++i)
        workplace.employees.append(makeEmployee(random, i, shape.today));
    workplace.leaveRecords.reserve(shape.leaveRecords);
    // Without employees there is nobody to draw and below(0) would divide by zero, so the record
    // list stays empty whatever count was asked for.
    for (int i = 0; i < shape.leaveRecords && !workplace.employees.isEmpty(); ++i) {
        const Employee& employee = workplace.employees.at(random.below(int(workplace.employees.size())));
        workplace.leaveRecords.append(makeLeaveRecord(random, employee, shape.today));
    }
    return workplace;
}

namespace {

corvane::Json holiday(QDate start, QDate end, const QString& type)
{
    corvane::Json record = corvane::Json::object();
    // The start's day number serves as the id. It is distinct within the calendar because no two
    // entries of holidayCalendar start on the same day.
    record["id"] = corvane::toJson(QString::number(start.toJulianDay()));
    record["startDate"] = corvane::toJson(corvane::dateText(start));
    record["endDate"] = corvane::toJson(corvane::dateText(end));
    record["type"] = corvane::toJson(type);
    record["description"] = corvane::toJson(type + QStringLiteral("调整"));
    return record;
}

} // namespace

corvane::Json holidayCalendar(int lastYear)
{
    const QString rest = QStringLiteral("休息日");
    const QString work = QStringLiteral("工作日");
    corvane::Json records = corvane::Json::array();
    for (int year = lastYear - 9; year <= lastYear; ++year) {
        // The festival moves between January 21 and February 18 without a lunar calendar. For
        // 2025, 22275 % 29 is 3, which gives January 24.
        const QDate festival = QDate(year, 1, 21).addDays((year * 11) % 29);
        const std::pair<QDate, int> periods[] = {
            {QDate(year, 1, 1), 3},  {festival, 7},           {QDate(year, 4, 4), 3}, {QDate(year, 5, 1), 5},
            {QDate(year, 6, 10), 3}, {QDate(year, 9, 15), 3}, {QDate(year, 10, 1), 7}};
        // The length counts both end days, hence the minus one: three days from January 1 end on
        // January 3.
        for (const auto& [start, length] : periods)
            records.push_back(holiday(start, start.addDays(length - 1), rest));
        for (const QDate day : {festival.addDays(-6), festival.addDays(8), QDate(year, 4, 28),
                                QDate(year, 5, 11), QDate(year, 9, 28), QDate(year, 10, 12)})
            records.push_back(holiday(day, day, work));
    }
    return records;
}

corvane::Json parentalEntitlements(const QList<Employee>& employees, int count, int stride)
{
    corvane::Json infos = corvane::Json::array();
    for (int i = 0; i < count; ++i) {
        // Widening i first keeps the product from overflowing int. With 800 employees and a stride
        // of 7, i = 115 gives 805 and wraps to index 5. The list must not be empty when count is
        // positive, and a long enough run names the same employee again.
        const Employee& e = employees.at(qsizetype(i) * stride % employees.size());
        corvane::Json info = corvane::Json::object();
        info["employeeId"] = corvane::toJson(e.id);
        info["employeeName"] = corvane::toJson(e.name);
        info["startDate"] = corvane::toJson(QStringLiteral("2024-01-01"));
        info["endDate"] = corvane::toJson(QStringLiteral("2026-12-31"));
        info["quota"] = corvane::toJson(QStringLiteral("10"));
        info["active"] = true;
        infos.push_back(info);
    }
    return infos;
}

} // namespace corvane::bench

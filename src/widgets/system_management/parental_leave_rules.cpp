/*
 * Turns the form's raw texts into list entries and repairs, prunes and filters the list, with no
 * access to storage or widgets. An addition and an update run the same check of the form and both
 * answer with a ParentalChange, which holds either an entry or a refusal; neither touches the
 * caller's list, so the caller has to put the entry in. Repair and removal, by contrast, alter the
 * list they are given. The current time and date come in as arguments instead of being read here.
 */
#include "widgets/system_management/parental_leave_rules.h"

#include "core/errors.h"
#include "core/moment.h"
#include "core/text.h"
#include "services/parental_entitlement.h"

namespace system_management {

namespace {

// The form's texts trimmed and checked in the order the dialog reports them; the entry's
// new texts on success.
struct CheckedForm {
    ParentalLeaveInfo::Fields fields;
    QString refusal;
};

// The first failing check ends the work and leaves `fields` partly filled, so callers test
// `refusal` before they read them. `failurePrefix` goes only before the message of an unreadable
// birth date; the other refusals are the same for an addition and an update.
CheckedForm checkedForm(const ParentalForm& typed, const QString& failurePrefix)
{
    CheckedForm checked;
    ParentalLeaveInfo::Fields& f = checked.fields;
    f.employeeId = corvane::trimText(typed.employeeId);
    f.employeeName = corvane::trimText(typed.employeeName);
    f.childName = corvane::trimText(typed.childName);
    f.birthDate = corvane::trimText(typed.birthDate);
    f.endDate = corvane::trimText(typed.endDate);
    f.remarks = corvane::trimText(typed.remarks);
    const QString quota = corvane::trimText(typed.quota);
    if (f.employeeId.isEmpty() || f.employeeName.isEmpty()) {
        checked.refusal = QStringLiteral("请填写员工编号和姓名");
        return checked;
    }
    if (f.birthDate.isEmpty()) {
        checked.refusal = QStringLiteral("请填写出生日期");
        return checked;
    }
    // The birth date is parsed only here, to derive the missing end; with an end typed, both texts
    // are kept as trimmed.
    if (f.endDate.isEmpty()) {
        try {
            f.endDate = defaultParentalEndText(f.birthDate);
        } catch (const corvane::Error& error) {
            checked.refusal = failurePrefix + error.message();
            return checked;
        }
    }
    // Empty or no number (abc, inf) is 0; adding 0.0 turns -0 into 0.
    const double days = quota.isEmpty() ? 0.0 : corvane::parseReal(quota).value_or(0.0) + 0.0;
    if (days < 0) {
        checked.refusal = QStringLiteral("额度必须为非负数");
        return checked;
    }
    f.quota = corvane::realText(days);
    f.startDate = f.birthDate;
    return checked;
}

} // namespace

ParentalForm parentalFormOf(const ParentalLeaveInfo& info)
{
    // The values fill ParentalForm by position, so their order must follow its declaration. The
    // start date is left out because the check sets it from the birth date.
    return {info.employeeId(), info.employeeName(), info.childName(), info.birthDate(),
            info.endDate(),    info.quota(),        info.remarks()};
}

QString defaultParentalEndText(const QString& birthDate)
{
    const std::optional<QDate> birth = corvane::parseLenientDate(birthDate);
    if (!birth)
        throw corvane::FormatError(QStringLiteral("无法识别的日期格式: ") + birthDate);
    return corvane::dateText(parental_leave::defaultEndDate(*birth));
}

bool repairParentalLeaveInfos(QList<ParentalLeaveInfo>& infos, qint64 nowMs, QDate today)
{
    bool changed = false;
    // All ids given in one call share nowMs, so the counter keeps them apart. It rises only when
    // an id is given: with nowMs 1000 and three entries of which the second has an id, the others
    // get 1000_0 and 1000_1.
    int counter = 0;
    for (ParentalLeaveInfo& info : infos) {
        // A number as id is an id; only a missing or empty text gets one.
        const bool noId = !info.has("id") || (info.json().at("id").is_string() && info.id().isEmpty());
        if (noId) {
            info.set("id",
                     corvane::toJson(QString::number(nowMs) + QLatin1Char('_') + QString::number(counter++)));
            changed = true;
        }
        // The flag is tested first so that an expired entry already switched off does not count as
        // a change; otherwise the editor would store the list again on every load.
        if (info.active() && parental_leave::isParentalInfoExpired(info, today)) {
            info.set("active", false);
            changed = true;
        }
    }
    return changed;
}

ParentalChange parentalAddition(const ParentalForm& form, qint64 nowMs, QDate today)
{
    CheckedForm checked = checkedForm(form, QStringLiteral("添加失败: "));
    if (!checked.refusal.isEmpty())
        return {std::nullopt, -1, checked.refusal};
    checked.fields.id = QString::number(nowMs);
    ParentalLeaveInfo info = ParentalLeaveInfo::make(checked.fields);
    // Expiry is judged from the finished entry, so the flag can be set only after make().
    info.set("active", !parental_leave::isParentalInfoExpired(info, today));
    return {std::move(info), -1, {}};
}

ParentalChange parentalUpdate(const QList<ParentalLeaveInfo>& infos, const std::optional<QString>& editingId,
                              const ParentalForm& form, QDate today)
{
    // An empty id is refused like a missing one, as it would match an entry whose id text is
    // empty.
    if (!editingId || editingId->isEmpty())
        return {std::nullopt, -1, QStringLiteral("当前不在编辑状态")};
    const CheckedForm checked = checkedForm(form, QStringLiteral("保存修改失败: "));
    if (!checked.refusal.isEmpty())
        return {std::nullopt, -1, checked.refusal};
    // The entry is sought by id, not by a remembered position, because removals and imports may
    // move or drop entries while the form is being edited. The first match wins.
    for (qsizetype at = 0; at < infos.size(); ++at) {
        if (infos.at(at).id() != *editingId)
            continue;
        ParentalLeaveInfo changed = infos.at(at);
        const ParentalLeaveInfo::Fields& f = checked.fields;
        for (auto [key, text] :
             {std::pair{"employeeId", &f.employeeId}, std::pair{"employeeName", &f.employeeName},
              std::pair{"childName", &f.childName}, std::pair{"birthDate", &f.birthDate},
              std::pair{"startDate", &f.startDate}, std::pair{"endDate", &f.endDate},
              std::pair{"quota", &f.quota}, std::pair{"remarks", &f.remarks}})
            changed.set(key, corvane::toJson(*text));
        // Unlike the repair, an update can switch an entry back on, when its new dates no longer
        // count as expired.
        changed.set("active", !parental_leave::isParentalInfoExpired(changed, today));
        return {std::move(changed), at, {}};
    }
    // Reached when the entry was removed, or the list replaced, during the edit.
    return {std::nullopt, -1, QStringLiteral("未找到正在编辑的记录")};
}

void removeParentalLeaveInfo(QList<ParentalLeaveInfo>& infos, qsizetype position)
{
    if (position < 0 || position >= infos.size())
        return;
    // The id is held in its own string because removeIf shifts the entries while the lambda still
    // compares against it. With ids A, B, A, removing position 0 leaves only B.
    const QString id = infos.at(position).id();
    infos.removeIf([&id](const ParentalLeaveInfo& info) { return info.id() == id; });
}

// The results index the full list, as the editor's loadIntoForm and remove expect, not the
// filtered rows: flags on, off, on give 0 and 2 with the switch on.
QList<qsizetype> shownParentalLeaveInfos(const QList<ParentalLeaveInfo>& infos, bool activeOnly)
{
    QList<qsizetype> shown;
    shown.reserve(infos.size());
    for (qsizetype at = 0; at < infos.size(); ++at) {
        if (!activeOnly || infos.at(at).active())
            shown.append(at);
    }
    return shown;
}

QString parentalRowTitle(const ParentalLeaveInfo& info)
{
    return info.employeeName() + QStringLiteral(" (") + info.employeeId() + QLatin1Char(')');
}

QString parentalRowDetails(const ParentalLeaveInfo& info)
{
    return QStringLiteral("子女: ") + info.childName() + QStringLiteral(" | 出生: ") + info.birthDate() +
           QStringLiteral(" | 额度: ") + info.quota() + QStringLiteral("天\n") + info.startDate() +
           QStringLiteral(" ~ ") + info.endDate() + QStringLiteral(" | 备注: ") + info.remarks();
}

} // namespace system_management

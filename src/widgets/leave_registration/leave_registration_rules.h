#pragma once

// The registration form's own rules: half-day periods and the same-day order check, the
// date pickers' bounds, the days field, the include-holidays choice, the employee lookups,
// the shift/flexible-work member list, the record a submission builds and every fixed text
// the tab shows. Plain functions over plain values, so that the tab's widgets only wire
// them to controls and the rules are tested without a widget.

#include "core/moment.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/leave_types.h"
#include "services/employee_search.h"
#include "services/registration_checks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace leave_registration {

// ---- Leave types that the rules single out ----

using leave_types::kHomeLeave;
using leave_types::kMaternityLeave;
using registration::kAnnualLeave;
using registration::kCompensatoryLeave;
using registration::kParentalLeave;

using registration::kAfternoon;
using registration::kFullDay;
using registration::kMorning;
// The items of both period drop-downs, in their order.
inline const QStringList kPeriods = {kFullDay, kMorning, kAfternoon};

// ---- Periods and dates ----

// The pickers' own order check: a start after the end, or an end before the start, empties
// both dates with kDateOrderError.
bool startDateFits(QDate chosen, std::optional<QDate> endDate);
bool endDateFits(QDate chosen, std::optional<QDate> startDate);

inline const QDate kFirstSelectableDay{2020, 1, 1};
inline const QDate kLastSelectableDay{2030, 1, 1};
// The day a picker opens on: the field's day, or today when the field is empty, moved to
// the nearest selectable day when it lies outside the picker's range.
QDate pickerInitialDay(std::optional<QDate> fieldDay, QDate today);

// A day as the tab writes it: yyyy-MM-dd ("" for none).
QString dayText(std::optional<QDate> day);

// ---- The days field ----

// The days text as a number: blanks around it allowed; "inf", "nan", "1e999" and every
// other non-finite value refused like any text that is not a number.
std::optional<double> readDays(const QString& text);
// The same, 0 where the text does not read as a number (the submission and the previews).
double daysOrZero(const QString& text);
// The validator of the days field. It applies only while both dates are set.
std::optional<QString> daysFieldError(bool bothDatesSet, const QString& text);
// The count and an edited record's days as the field shows them: 2.0, 1.5, 0.5.
QString daysFieldText(double days);
// Numbers in the preview lines: whole numbers without decimals (10), others with exactly
// two, rounded half away from zero (1.5 -> 1.50).
QString previewNumberText(double value);

// ---- Include holidays ----

using leave_types::alwaysIncludesHolidays;
// A change of the leave type: those two types tick it; others take the remembered choice
// (false when none); a shift/flexible-work employee ticks it whatever the type.
bool includeHolidaysOnTypeChange(const QString& leaveType, std::optional<bool> remembered,
                                 bool shiftFlexActive);
// A lookup or a reload for somebody who is no member: for a chosen remembering type the
// remembered choice, else (or when nothing is remembered) the current value.
bool includeHolidaysKept(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                         bool current);
// After a lookup: a member ticks it; otherwise includeHolidaysKept.
bool includeHolidaysAfterLookup(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                                bool current, bool member);
// After a reload, with `member` the membership of the typed id (nullopt when no id is
// typed): the remembered choice first; then a member ticks it, in edit mode only for "年假".
bool includeHolidaysAfterLoad(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                              bool current, std::optional<bool> member, bool editMode);
// After unticking the shift/flexible-work box for somebody who is no member (any more):
// for a chosen remembering type the remembered choice or false, else the current value.
bool includeHolidaysAfterUntick(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                                bool current);
// A record loaded for editing: ticked for those two types and for members, else the
// remembered choice or false.
bool includeHolidaysForEdit(const QString& leaveType, std::optional<bool> remembered, bool member);

// ---- The record a submission builds ----

// What a submission saves and the record it builds (registration_checks.h).
using registration::LeaveDraft;
using registration::LeaveSpan;

enum class SubmissionCase { Edit, NewLeave, NewRevocation };
SubmissionCase submissionCase(bool editMode, bool isRevocation);

using registration::buildEditedRecord;
using registration::buildNewRecord;
using registration::editUnchanged;
using registration::revocationReason;

// ---- Texts ----

// Headings and button labels.
inline const QString kTabTitle = QStringLiteral("请休假登记");
inline const QString kFormTitle = QStringLiteral("请休假信息登记");
inline const QString kEditFormTitle = QStringLiteral("编辑请假记录");
inline const QString kTodayRecordsTitle = QStringLiteral("今日登记/编辑记录");
inline const QString kSubmitLabel = QStringLiteral("提交表单");
inline const QString kSubmitRevocationLabel = QStringLiteral("提交撤销");
inline const QString kUpdateLabel = QStringLiteral("更新记录");
inline const QString kSubmitTooltip = QStringLiteral("提交申请");
inline const QString kClearFormLabel = QStringLiteral("清空表单");
inline const QString kCancelEditLabel = QStringLiteral("取消编辑");
inline const QString kShiftFlexLabel = QStringLiteral("轮班/弹性工作人员");
inline const QString kShiftFlexTooltip =
    QStringLiteral("适用于没有固定休息日人员的年假登记，请根据实际请休假天数修改“请休假天数”。");
inline const QString kOvertimeButtonLabel = QStringLiteral("加(值)班信息登记");
inline const QString kOvertimeButtonTooltip =
    QStringLiteral("为了降低计算量，仅统计当年和上一年的可补休天数数据。");
inline const QString kParentalButtonLabel = QStringLiteral("育儿假信息登记");
inline const QString kRevocationLabel = QStringLiteral("撤销请休假");
inline const QString kIncludeHolidaysLabel = QStringLiteral("包含假日");
inline const QString kSelectEmployeeTitle = QStringLiteral("选择员工");
inline const QString kDeleteTitle = QStringLiteral("确认删除");
// The heading of the form card and the submit button's label.
QString formTitle(bool editMode);
QString submitLabel(bool editMode, bool isRevocation);

// Field labels, hints and validator messages.
inline const QString kEmployeeIdLabel = QStringLiteral("员工ID");
inline const QString kEmployeeIdHint = QStringLiteral("请输入员工ID");
inline const QString kEmployeeNameLabel = QStringLiteral("员工姓名");
inline const QString kEmployeeNameHint = QStringLiteral("请输入员工姓名");
inline const QString kDepartmentLabel = QStringLiteral("部门");
inline const QString kDepartmentHint = QStringLiteral("自动填充");
inline const QString kLeaveTypeLabel = QStringLiteral("请休假类型");
inline const QString kLeaveTypeHint = QStringLiteral("请选择");
inline const QString kStartCaption = QStringLiteral("开始时间 *");
inline const QString kEndCaption = QStringLiteral("结束时间 *");
inline const QString kDateHint = QStringLiteral("选择日期");
inline const QString kDaysCaption = QStringLiteral("请休假天数 *");
inline const QString kDaysLabel = QStringLiteral("请休假天数");
inline const QString kDaysHint = QStringLiteral("自动计算");
inline const QString kReasonLabel = QStringLiteral("请休假说明");
inline const QString kReasonHint = QStringLiteral("请输入请假说明（可选）");
inline const QString kEmployeeIdRequired = QStringLiteral("请输入员工ID");
inline const QString kEmployeeNameRequired = QStringLiteral("请输入员工姓名");
inline const QString kLeaveTypeRequired = QStringLiteral("请选择请假类型");
inline const QString kDaysRequired = QStringLiteral("请输入请休假天数");
inline const QString kDaysInvalid = QStringLiteral("请输入有效的请休假天数");

// Banners of the form and the shift/flexible-work box.
inline const QString kDateOrderError = QStringLiteral("日期设置错误，请检查后重新输入！");
inline const QString kShiftFlexNeedsId = QStringLiteral("请先输入员工ID后再勾选“轮班/弹性工作人员”");
inline const QString kShiftFlexAdded = QStringLiteral("已将该员工加入“轮班/弹性工作人员（自然天计假）”名单");
inline const QString kShiftFlexRemoved = QStringLiteral("已从“轮班/弹性工作人员”名单中剔除该员工");
inline const QString kShiftFlexSaveFailedPrefix = QStringLiteral("保存轮班/弹性工作人员名单失败：");
inline const QString kShiftFlexRemoveFailedPrefix = QStringLiteral("剔除轮班/弹性工作人员失败：");

// Loading, today's records, editing and deleting.
inline const QString kLoadFailedPrefix = QStringLiteral("加载数据失败：");
inline const QString kTodayRecordsFailedPrefix = QStringLiteral("加载今日记录失败: "); // console
inline const QString kCountFailedPrefix = QStringLiteral("计算请假天数失败：");        // console
inline const QString kEditLoaded = QStringLiteral("已加载请假记录进行编辑");
inline const QString kDeleted = QStringLiteral("请假记录删除成功");
inline const QString kDeleteFailedPrefix = QStringLiteral("删除失败：");
// "确定要删除 " + name + " 的请假记录吗？"
QString deleteConfirmText(const QString& employeeName);

// Submission banners.
inline const QString kDatesRequired = QStringLiteral("请选择开始和结束日期");
inline const QString kUnknownEmployeeId = QStringLiteral("员工ID不存在，请检查员工ID");
inline const QString kDepartmentMissing = QStringLiteral("部门信息缺失，请完善员工信息");
inline const QString kCrossYearRefused =
    QStringLiteral("轮班/弹性工作人员除探亲假、产假外，其他假期类型不得跨年度登记，请拆分到各年度分别登记。");
inline const QString kParentalStartMissing = QStringLiteral("育儿假信息不完整：缺少开始日期");
inline const QString kParentalOutsideWindow = QStringLiteral("该员工在输入的时间段不能享受育儿假。");
inline const QString kParentalNone = QStringLiteral("该员工没有可休的育儿假信息或已超出可休时限。");
inline const QString kParentalLapsedAllowed = QStringLiteral("输入的日期在已过期的时间段内，允许补录。");
inline const QString kSubmitFailedPrefix = QStringLiteral("提交失败：");
inline const QString kUnchanged = QStringLiteral("数据未修改，不更新记录。");
// An update that changed no row: the record was deleted meanwhile.
inline const QString kEditedRecordGone =
    QStringLiteral("提交失败：该请假记录已不存在（可能已被删除），请取消编辑后重新登记");
inline const QString kUpdated = QStringLiteral("请假记录更新成功");
inline const QString kRevocationUpdated = QStringLiteral("撤销请假记录更新成功");
inline const QString kSubmitted = QStringLiteral("请假申请提交成功");
inline const QString kRevocationSubmitted = QStringLiteral("撤销请假申请成功");
// The success banner of a save.
QString savedMessage(SubmissionCase which, bool isRevocation);

// Preview lines.
inline const QString kPreviewNeedsEmployee = QStringLiteral("请先填写员工编号或姓名");
inline const QString kParentalNoQuota = QStringLiteral(
    "该员工没有可休的育儿假额度，请检查是否录入了该员工的育儿假信息，或超出育儿假的可休时限。");
inline const QString kParentalIncomplete = QStringLiteral("育儿假信息不完整：缺少开始或结束日期");
inline const QString kParentalOverRemaining =
    QStringLiteral("输入的请休假天数不能大于该员工今年剩余可休育儿假天数。");
inline const QString kParentalPreviewFailedPrefix = QStringLiteral("育儿假预检失败：");
inline const QString kCompensatoryNone = QStringLiteral("该员工没有补休额度。");
inline const QString kCompensatoryInsufficient = QStringLiteral("可补休额度不足，请修改请休假天数。");
inline const QString kCompensatoryPreviewFailedPrefix = QStringLiteral("补休预检失败：");

} // namespace leave_registration

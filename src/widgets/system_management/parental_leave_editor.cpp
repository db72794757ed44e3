#include "widgets/system_management/parental_leave_editor.h"

#include "core/errors.h"
#include "core/moment.h"
#include "exchange/parental_leave_csv.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/file_exchange.h"

#include <QPointer>
#include <QWidget>

#include <memory>

using namespace system_management;

ParentalLeaveEditor::ParentalLeaveEditor(TabServices services, QWidget* host)
    : QObject(host)
    , _services(std::move(services))
    , _host(host)
{
}

void ParentalLeaveEditor::reload()
{
    QCoro::Task<void> run = load();
    Q_UNUSED(run);
}

QCoro::Task<void> ParentalLeaveEditor::load()
{
    // The stores outlive this widget, which may be gone after any wait below; so does the clock.
    StorageService& storage = *_services.storage;
    const corvane::Clock clock = _services.clock;
    QPointer<ParentalLeaveEditor> self(this);
    try {
        QList<ParentalLeaveInfo> infos =
            ParentalLeaveInfo::listFromJson(co_await storage.getParentalLeaveInfos());
        const corvane::Moment now = clock.now();
        if (repairParentalLeaveInfos(infos, now.toUsecsSinceEpoch() / 1000, now.date()))
            co_await storage.saveParentalLeaveInfos(ParentalLeaveInfo::listToJson(infos));
        if (!self)
            co_return;
        _infos = std::move(infos);
        emit changed();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("加载育儿假信息失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> ParentalLeaveEditor::loadEmployees()
{
    QPointer<ParentalLeaveEditor> self(this);
    try {
        QList<Employee> employees = co_await _services.database->getEmployees();
        if (!self)
            co_return;
        _employees = std::move(employees);
        emit employeesChanged();
    } catch (const std::exception&) {
        // Without them the dialog offers no suggestions; nothing is said.
    }
}

bool ParentalLeaveEditor::beginDialog(SaveTold told)
{
    if (_dialogOpen)
        return false;
    _dialogOpen = true;
    // The save's word goes where the user opened the dialog.
    _saveTold = told;
    return true;
}

void ParentalLeaveEditor::endDialog()
{
    // The closed dialog goes later; a new one may open at once.
    _dialogOpen = false;
    _saveTold = SaveTold::ToOwner;
    // Whatever was not saved is dropped; the other tabs reload at once.
    reload();
    emit dialogClosed();
}

bool ParentalLeaveEditor::_take(const ParentalChange& change, bool append)
{
    if (!change.entry) {
        _form.errorText = change.refusal;
        emit changed();
        return false;
    }
    if (append)
        _infos.append(*change.entry);
    else
        _infos[change.position] = *change.entry;
    _form.editingId.reset();
    _form.form = {};
    _form.errorText.clear();
    emit changed();
    return true;
}

bool ParentalLeaveEditor::addFromForm()
{
    return _take(
        parentalAddition(_form.form, _services.clock.currentMsecsSinceEpoch(), _services.clock.today()),
        true);
}

bool ParentalLeaveEditor::updateFromForm()
{
    return _take(parentalUpdate(_infos, _form.editingId, _form.form, _services.clock.today()), false);
}

void ParentalLeaveEditor::loadIntoForm(qsizetype position)
{
    if (position >= _infos.size())
        return;
    const ParentalLeaveInfo& info = _infos.at(position);
    _form.editingId = info.id();
    _form.form = parentalFormOf(info);
    _form.errorText.clear();
    emit changed();
}

void ParentalLeaveEditor::remove(qsizetype position)
{
    // An edit in progress goes on; its entry may be gone now.
    removeParentalLeaveInfo(_infos, position);
    emit changed();
}

void ParentalLeaveEditor::_tellSaved(const QString& text, bool isSuccess)
{
    if (_saveTold == SaveTold::ToOpener)
        emit openerMessageRequested(text, isSuccess);
    else
        emit messageRequested(text, isSuccess);
}

void ParentalLeaveEditor::clearForm()
{
    _form.form = {};
    _form.editingId.reset();
    _form.errorText.clear();
    emit changed();
}

QCoro::Task<void> ParentalLeaveEditor::save()
{
    QPointer<ParentalLeaveEditor> self(this);
    try {
        // A write that reached only the preferences copy is a failure too.
        co_await _services.storage->saveParentalLeaveInfos(ParentalLeaveInfo::listToJson(_infos));
        if (self)
            _tellSaved(QStringLiteral("育儿假信息保存成功"), true);
    } catch (const std::exception& error) {
        if (self)
            _tellSaved(QStringLiteral("保存失败") + corvane::errorText(error), false);
    }
}

namespace {

ExchangeReport snackReport(QWidget* over, const TabServices& services)
{
    return [over, show = services.showSnack](const QString& text, bool success) {
        show(over, text, success ? SnackStyle::Success : SnackStyle::Error);
    };
}

} // namespace

QCoro::Task<void> ParentalLeaveEditor::exportInfos(QWidget* over)
{
    // The whole list, whatever the switch shows; a copy, as the file is made off this thread.
    const auto bytes = [infos = _infos] { return parental_leave::exportCsv(infos); };
    const ExportTarget target{QStringLiteral("选择保存位置"),
                              parental_leave::csvFileName(_services.clock.now().dateTime())};
    const auto successText = [](const QString& path) -> QString {
        return QStringLiteral("育儿假信息已导出到: ") + path;
    };
    co_await exportToChosenFile(over, _services.fileChooser, bytes, target, successText,
                                snackReport(over, _services));
}

QCoro::Task<void> ParentalLeaveEditor::importInfos(QWidget* over)
{
    const QDate today = _services.clock.today();
    // The file is read and parsed off this thread; the list is replaced on it, after the
    // exchange has checked that the dialog is still open.
    const auto parse = [self = QPointer<ParentalLeaveEditor>(this), today,
                        clock = _services.clock](const QByteArray& bytes) -> ApplyParsed {
        auto outcome = std::make_shared<corvane::CsvImport<ParentalLeaveInfo>>(parental_leave::importCsv(
            bytes, [clock] { return clock.currentMsecsSinceEpoch(); }, today));
        return [self, outcome] {
            if (outcome->refusal)
                return ExchangeMessage{QStringLiteral("导入失败: ") + *outcome->refusal, false};
            const qsizetype count = outcome->records.size();
            if (self) {
                // An edit in progress goes on; its entry is no longer in the list.
                self->_infos = std::move(outcome->records);
                emit self->changed();
            }
            return ExchangeMessage{
                QStringLiteral("成功导入") + QString::number(count) + QStringLiteral("条育儿假信息"), true};
        };
    };
    co_await importParsedFromChosenFile(over, _services.fileChooser, QStringLiteral("csv"),
                                        corvane::maxCsvImportBytes(), parse, snackReport(over, _services));
}

/*
 * Lets the user change a working copy of the overtime records and hands the whole copy to storage
 * on save. openWithStoredList awaits the stored list, then builds and opens the dialog without
 * waiting for it to close. Adding, editing, deleting and importing change _working and then call
 * applyFilter, because the model holds positions into that list and they go stale. The coroutines
 * that touch the dialog after a wait check a QPointer first, since it may have been deleted
 * meanwhile. _saving and _releaseAfterSave settle whether closing or the end of a save deletes the
 * dialog.
 */
#include "widgets/overtime/overtime_list_dialog.h"
#include "widgets/busy_guard.h"

#include "core/errors.h"
#include "exchange/overtime_csv.h"
#include "services/storage_service.h"
#include "widgets/common_widgets.h"
#include "widgets/file_exchange.h"
#include "widgets/overtime/overtime_entry_dialog.h"
#include "widgets/overtime/overtime_list_rules.h"
#include "widgets/overtime/overtime_list_view.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton* outlinedButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    // In a dialog, Qt makes push buttons auto-default, and Enter in the search field would then
    // press one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    // A single arg() call fills both places of %1, so text and border share the colour.
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                         " border-radius: 8px; padding: 8px 16px; }")
                              .arg(theme::css(theme::primary)));
    return button;
}

} // namespace

OvertimeListDialog::OvertimeListDialog(QList<OvertimeRecord> records, QList<Employee> employees,
                                       TabServices services, QWidget* parent)
    : ButtonClosedDialog(parent)
    , _working(std::move(records))
    , _employees(std::move(employees))
    , _services(std::move(services))
{
    setObjectName(QStringLiteral("overtimeListDialog"));
    setWindowTitle(QStringLiteral("加(值)班列表"));
    // The layout must come first: applyFilter uses the search field, the model and the stacked
    // area that it creates.
    _buildLayout();
    applyFilter();
}

QCoro::Task<OvertimeListDialog*>
OvertimeListDialog::openWithStoredList(QWidget* parent, QList<Employee> employees, TabServices services)
{
    // A null parent is allowed, so the raw pointer and the guard are compared after the wait: a
    // non-null pointer with an empty guard means that the parent was destroyed during the read.
    QPointer<QWidget> parentGuard(parent);
    corvane::Json stored;
    try {
        const auto load = services.loadOvertimeRecords;
        stored = co_await load();
    } catch (...) {
        co_return nullptr; // the dialog does not open; the read has reported its failure itself
    }
    if (parent && !parentGuard)
        co_return nullptr;
    auto* dialog = new OvertimeListDialog(OvertimeRecord::listFromJson(stored), std::move(employees),
                                          std::move(services), parent);
    // done() emits finished for acceptance and rejection alike, so saving and cancelling both lead
    // to _release.
    connect(dialog, &QDialog::finished, dialog, &OvertimeListDialog::_release);
    dialog->open();
    co_return dialog;
}

void OvertimeListDialog::_buildLayout()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("overtimeListContent"));
    content->setFixedSize(700, 420);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    auto* searchLabel = new QLabel(QStringLiteral("搜索关键字（ID/姓名/日期/原因/事项）"));
    searchLabel->setProperty("role", QStringLiteral("fieldLabel"));
    _searchField = new QLineEdit;
    _searchField->setObjectName(QStringLiteral("searchField"));
    _searchField->setPlaceholderText(QStringLiteral("支持部分匹配"));
    column->addWidget(searchLabel);
    column->addWidget(_searchField);

    // The model receives the address of _working, not a copy. It sees changed entries directly,
    // but its row positions are right only after applyFilter has run again.
    _model = new OvertimeListModel(&_working, _services.clock, this);
    auto* delegate = new OvertimeRowDelegate(this);
    _listView = new QListView;
    _listView->setObjectName(QStringLiteral("overtimeList"));
    _listView->setModel(_model);
    _listView->setItemDelegate(delegate);
    // Holds because the delegate gives every row the same height; the view can then measure one
    // row for all.
    _listView->setUniformItemSizes(true);
    // Without tracking, moves with no button pressed would not reach the view, and hovering is
    // part of how a row is drawn.
    _listView->setMouseTracking(true);
    _listView->setSelectionMode(QAbstractItemView::NoSelection);
    _listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _listView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto* empty = new QLabel(QStringLiteral("暂无加(值)班记录"));
    empty->setObjectName(QStringLiteral("emptyLabel"));
    empty->setAlignment(Qt::AlignCenter);
    _listArea = new QStackedWidget;
    _listArea->setObjectName(QStringLiteral("listArea"));
    // The order of insertion matters: applyFilter selects page 0 for the empty label and page 1
    // for the list.
    _listArea->addWidget(empty);
    _listArea->addWidget(_listView);
    column->addWidget(_listArea, 1);

    // Stays hidden until _save reports a failure in it.
    _saveFailure = CommonWidgets::buildMessage(QString(), false);
    _saveFailure->hide();
    column->addWidget(_saveFailure);

    auto* add = outlinedButton(QStringLiteral("添加"), QStringLiteral("addButton"));
    auto* exportButton = outlinedButton(QStringLiteral("导出CSV"), QStringLiteral("exportButton"));
    auto* importButton = outlinedButton(QStringLiteral("导入CSV"), QStringLiteral("importButton"));
    auto* cancel = outlinedButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    auto* save = new QPushButton(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("saveButton"));
    save->setAutoDefault(false);
    save->setDefault(false);
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                       " border-radius: 8px; padding: 8px 16px; }")
                            .arg(theme::css(theme::primary)));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(add);
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    // The layout already puts 8 pixels between two buttons, so 12 - 8 = 4 more make a gap of 12
    // before the save button.
    buttons->addSpacing(12 - buttons->spacing());
    buttons->addWidget(save);

    auto* title = new QLabel(QStringLiteral("加(值)班列表"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);

    connect(_searchField, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // The row is a position in the visible list, not in _working; _edit and _delete translate it.
    connect(delegate, &RowActionsDelegate::actionTriggered, this, [this](int row, int action) {
        if (action == OvertimeRowDelegate::EditAction)
            _edit(row);
        else
            _delete(row);
    });
    // The tasks returned by these coroutines are dropped. A QCoro task starts at once and runs on
    // without its handle, so the click handlers return at the first real wait.
    connect(add, &QPushButton::clicked, this, [this] { _add(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { _exportOvertimeCsv(); });
    connect(importButton, &QPushButton::clicked, this, [this] { _importOvertimeCsv(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
}

void OvertimeListDialog::applyFilter()
{
    // A search without matches shows the empty label as well, even when _working has records.
    _model->setVisibleRows(overtime::applyFilter(_working, _searchField->text()));
    _listArea->setCurrentIndex(_model->rowCount() == 0 ? 0 : 1);
}

QCoro::Task<void> OvertimeListDialog::_add()
{
    // The dialog can be deleted while the entry dialog is open, so `self` is tested before a
    // member is used again.
    QPointer<OvertimeListDialog> self(this);
    const auto record = co_await OvertimeEntryDialog::enterRecord(this, _employees, _services.clock);
    if (!self || !record)
        co_return;
    // The new record goes to the end and appears at once only if it matches the current search.
    _working.append(*record);
    applyFilter();
}

QCoro::Task<void> OvertimeListDialog::_edit(int row)
{
    QPointer<OvertimeListDialog> self(this);
    if (row < 0 || row >= _model->visibleRows().size())
        co_return;
    // The row stands for one entry of the working copy; the edited record replaces that
    // very entry, as "删除" removes it, whatever other entries share its id or moments.
    const qsizetype index = _model->visibleRows().at(row);
    const auto record =
        co_await OvertimeEntryDialog::enterRecord(this, _employees, _services.clock, _working.at(index));
    // The position was taken before the wait, so it is checked against the present size of the
    // list.
    if (!self || !record || index >= _working.size())
        co_return;
    _working[index] = *record;
    applyFilter();
}

void OvertimeListDialog::_delete(int row)
{
    if (row < 0 || row >= _model->visibleRows().size())
        return;
    // With visible positions {0, 3}, row 1 removes entry 3. Entries behind it move down by one, so
    // the positions must be computed anew before the next use.
    _working.removeAt(_model->visibleRows().at(row));
    applyFilter();
}

QCoro::Task<void> OvertimeListDialog::_exportOvertimeCsv()
{
    // One reading of the clock serves both the file's content and its suggested name.
    const corvane::Moment now = _services.clock.now();
    // Copies: the file is made off the user-interface thread.
    const auto bytes = [working = _working, shown = _model->visibleRows(), now] {
        // The pointers refer to the lambda's own copy of the list, so they stay valid for the
        // whole call. Only the entries that match the search are exported, in the order shown.
        QList<const OvertimeRecord*> records;
        records.reserve(shown.size());
        for (const qsizetype index : shown)
            records.append(&working.at(index));
        return overtime::exportCsv(records, now);
    };
    const ExportTarget target{QStringLiteral("导出加(值)班记录CSV"), overtime::defaultExportFileName(now)};
    const auto successText = [](const QString&) { return QStringLiteral("导出成功"); };
    co_await exportToChosenFile(this, _services.fileChooser, bytes, target, successText, _report());
}

QCoro::Task<void> OvertimeListDialog::_importOvertimeCsv()
{
    const auto take = [this](const QByteArray& bytes) {
        overtime::ImportOutcome outcome =
            overtime::importCsv(bytes, _services.clock.now().toUsecsSinceEpoch(),
                                [clock = _services.clock] { return clock.now(); });
        // A refused file leaves the working copy as it was.
        if (outcome.refusal)
            return ExchangeMessage{*outcome.refusal, false};
        // Counted before the records are moved into the merge. The message therefore gives the
        // number read from the file, whatever the merge does with them.
        const qsizetype count = outcome.records.size();
        overtime::mergeImported(_working, std::move(outcome.records));
        applyFilter();
        return ExchangeMessage{QStringLiteral("导入成功，共%1条").arg(count), true};
    };
    co_await importFromChosenFile(this, _services.fileChooser, QStringLiteral("csv"),
                                  corvane::maxCsvImportBytes(), take, _report());
}

QCoro::Task<void> OvertimeListDialog::_save()
{
    // A second click while a save is running does nothing.
    if (_saving)
        co_return;
    QPointer<OvertimeListDialog> self(this);
    std::exception_ptr failure;
    {
        // The guard's block ends before done() is called below. _release then finds _saving false
        // and deletes the dialog, instead of leaving that to a save that is already over.
        const BusyGuard saving(this, [this](bool on) { _saving = on; });
        try {
            // The copy lives in the coroutine's frame, so the callable outlasts the dialog should
            // that be deleted during the wait.
            const auto save = _services.saveOvertimeRecords;
            co_await save(OvertimeRecord::listToJson(_working));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // The dialog stays open with every edit and import, and the clerk learns why: in
        // the dialog itself, since the tab's banner lies hidden under it.
        const QString message = QStringLiteral("保存失败：") + corvane::errorText(failure);
        if (self) {
            _saveFailure->setMessage(message, false);
            _saveFailure->show();
            emit messageRequested(message, false);
            // Closed while the save was running: _release left the deletion to this point.
            if (_releaseAfterSave)
                deleteLater();
        }
        co_return;
    }
    if (!self)
        co_return;
    // A dialog still open is closed here, and finished then brings _release to delete it. One
    // closed during the save has already finished and must not do so twice; it is deleted below,
    // after its message.
    if (!_releaseAfterSave)
        done(QDialog::Accepted);
    // Closed, the dialog lives on until the next pass of the event loop.
    emit messageRequested(QStringLiteral("加(值)班记录已保存"), true);
    if (_releaseAfterSave)
        deleteLater();
}

// Sets a flag that _save reads on both its success and its failure path, so a deletion put off
// here is made up for there.
void OvertimeListDialog::_release()
{
    // A save on its way still tells its outcome: the dialog goes once it is over.
    if (_saving)
        _releaseAfterSave = true;
    else
        deleteLater();
}

ExchangeReport OvertimeListDialog::_report()
{
    // The exchange reports only while its dialog lives.
    return [this](const QString& text, bool isSuccess) { emit messageRequested(text, isSuccess); };
}

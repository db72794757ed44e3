/*
 * Edits a working copy of the weekly pattern held in a small table model. Adding, deleting and
 * importing change that model alone, and each then calls _refresh to switch between the table and
 * the empty notice. The list leaves the dialog through saveRequested when the save button is
 * clicked, or as a CSV file through the export. Both file actions are coroutines that hand small
 * callbacks to shared exchange helpers and report in the snack bar.
 */
#include "widgets/system_management/work_day_dialog.h"

#include "core/errors.h"
#include "exchange/calendar_csv.h"
#include "widgets/icons.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/list_dialog_parts.h"
#include "widgets/theme.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace system_management;

// The copy as a table: weekday over "时间段: " and the period, then the delete button.
class WorkDayListModel final : public QAbstractTableModel {
public:
    WorkDayListModel(QList<WorkDayPair> pairs, QObject* parent)
        : QAbstractTableModel(parent)
        , _pairs(std::move(pairs))
    {
    }
    // Refers to the live list, so a caller that needs it across a later change has to copy it.
    const QList<WorkDayPair>& pairs() const { return _pairs; }
    // Replaces the whole list. A reset is used because old and new rows have no relation that
    // insert or remove signals could describe.
    void setPairs(QList<WorkDayPair> pairs)
    {
        beginResetModel();
        _pairs = std::move(pairs);
        endResetModel();
    }
    void append(const WorkDayPair& pair)
    {
        // Views need the new row's index before the list grows: with three pairs, first and last
        // are both 3. The size must therefore be read before the append.
        beginInsertRows({}, int(_pairs.size()), int(_pairs.size()));
        _pairs.append(pair);
        endInsertRows();
    }
    // Requires a row within the list; the delete handler checks this before calling.
    void removeAt(int row)
    {
        beginRemoveRows({}, row, row);
        _pairs.removeAt(row);
        endRemoveRows();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no child rows, so a valid parent gets 0; otherwise each cell would seem to
        // contain the list again.
        return parent.isValid() ? 0 : int(_pairs.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Column 1 holds no data of its own; it exists for the delete button, which the row
        // delegate provides.
        if (!index.isValid() || index.column() != 0 || index.row() >= _pairs.size())
            return {};
        const WorkDayPair& pair = _pairs.at(index.row());
        // One cell carries two lines: the pair 周一 and 上午 becomes "周一", then "时间段: 上午" below it.
        if (role == Qt::DisplayRole)
            return QString(pair.day + QStringLiteral("\n时间段: ") + pair.period);
        if (role == Qt::DecorationRole)
            return icons::icon(icons::Kind::Schedule, QColor::fromRgba(theme::primary));
        return {};
    }
    // Enabled without selectable: rows cannot be selected, as the only action on them is the
    // delete button.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    QList<WorkDayPair> _pairs;
};

// The widgets start without a parent and pass to the dialog when the layouts take them in; the
// model is the dialog's child from the start.
WorkDayDialog::WorkDayDialog(QList<WorkDayPair> copy, TabServices services, QWidget* parent)
    : QDialog(parent)
    , _services(std::move(services))
    , _model(new WorkDayListModel(std::move(copy), this))
    , _day(new QComboBox)
    , _period(new QComboBox)
    , _rows(new QTableView)
    , _empty(new QLabel(QStringLiteral("暂无工作日设置")))
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("workDayDialog"));
    setWindowTitle(QStringLiteral("编辑工作日"));
    setModal(true);
    resize(500, 500);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("编辑工作日")));

    auto* addBox = new QGroupBox(QStringLiteral("添加工作日设置"));
    auto* addRow = new QHBoxLayout(addBox);
    _day->setObjectName(QStringLiteral("workDayDayCombo"));
    // These texts are data as well as labels: _add puts the current text into the pair, so
    // rewording an item changes what is saved.
    _day->addItems({QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                    QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                    QStringLiteral("周日")});
    _period->setObjectName(QStringLiteral("workDayPeriodCombo"));
    _period->addItems({QStringLiteral("全天"), QStringLiteral("上午"), QStringLiteral("下午")});
    addRow->addWidget(new QLabel(QStringLiteral("星期")));
    addRow->addWidget(_day, 1);
    addRow->addWidget(new QLabel(QStringLiteral("时间段")));
    addRow->addWidget(_period, 1);
    QPushButton* add =
        list_dialog::actionButton(QStringLiteral("添加"), QStringLiteral("workDayAddButton"), theme::primary);
    connect(add, &QPushButton::clicked, this, [this] { _add(); });
    addRow->addWidget(add);
    layout->addWidget(addBox);

    auto* heading = new QLabel(QStringLiteral("当前工作日设置"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    _rows->setObjectName(QStringLiteral("workDayRows"));
    _rows->setModel(_model);
    RowActionsDelegate* remove = list_dialog::setUpTable(_rows, 52);
    connect(remove, &RowActionsDelegate::actionTriggered, this, [this](int row, int) {
        if (row >= 0 && row < _model->pairs().size())
            _model->removeAt(row);
        _refresh();
    });
    layout->addWidget(_rows, 1);
    _empty->setObjectName(QStringLiteral("workDayEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    layout->addWidget(_empty, 1);

    const list_dialog::Buttons buttons = list_dialog::buildButtons(
        this, QStringLiteral("workDay"), QStringLiteral("取消"), QStringLiteral("Cancel"),
        [this] { return _exportWorkDays(); }, [this] { return _importWorkDays(); });
    // The list is emitted before accept(), so directly connected receivers get it while the dialog
    // and its model are still in use. The reference points into the model.
    connect(buttons.save, &QPushButton::clicked, this, [this] {
        emit saveRequested(_model->pairs());
        accept();
    });
    layout->addLayout(buttons.row);
    _refresh();
}

const QList<WorkDayPair>& WorkDayDialog::workingCopy() const
{
    return _model->pairs();
}

// Has to be called after each change of the list, as nothing here listens to the model. The table
// and the notice have equal stretch, so whichever is visible fills the same space.
void WorkDayDialog::_refresh()
{
    const bool empty = _model->pairs().isEmpty();
    _rows->setVisible(!empty);
    _empty->setVisible(empty);
}

void WorkDayDialog::_add()
{
    const WorkDayPair pair{_day->currentText(), _period->currentText()};
    // A returned text is the reason for refusing the pair. It is shown as a warning, and the list
    // and both choices stay as they were.
    if (const auto refusal = workDayAdditionRefusal(_model->pairs(), pair)) {
        _services.showSnack(this, *refusal, SnackStyle::Warning);
        return;
    }
    _model->append(pair);
    _refresh();
}

QCoro::Task<void> WorkDayDialog::_exportWorkDays()
{
    // The list as it is now, copied here: the file is written on a pool thread while the
    // dialog can still change the list.
    const auto bytes = [pairs = _model->pairs()] { return workDayCsv(pairs); };
    const ExportTarget target{QStringLiteral("选择保存位置"),
                              workDayCsvFileName(_services.clock.now().dateTime())};
    const auto successText = [](const QString& path) -> QString {
        return QStringLiteral("工作日设置已导出到: ") + path;
    };
    // Awaited here rather than returned, so the callbacks and the target in this frame live until
    // the export has ended.
    co_await exportToChosenFile(this, _services.fileChooser, bytes, target, successText,
                                list_dialog::snackReport(this, _services));
}

QCoro::Task<void> WorkDayDialog::_importWorkDays()
{
    // Turns the file's bytes into a new list and the message to show. A refused file returns
    // before setPairs, so the rows on screen stay. An accepted one replaces them: with three rows
    // shown and five entries in the file, five remain and the message counts 5. Nothing is stored
    // until the user saves.
    const auto take = [this](const QByteArray& bytes) {
        auto outcome = readWorkDayCsv(bytes);
        if (outcome.refusal)
            return ExchangeMessage{QStringLiteral("导入失败: ") + *outcome.refusal, false};
        // Counted before the entries are moved away, since the moved-from list can no longer be
        // relied on for its size.
        const qsizetype count = outcome.entries.size();
        _model->setPairs(std::move(outcome.entries));
        _refresh();
        return ExchangeMessage{
            QStringLiteral("成功导入") + QString::number(count) + QStringLiteral("条工作日设置"), true};
    };
    co_await importFromChosenFile(this, _services.fileChooser, QStringLiteral("csv"),
                                  corvane::maxCsvImportBytes(), take,
                                  list_dialog::snackReport(this, _services));
}

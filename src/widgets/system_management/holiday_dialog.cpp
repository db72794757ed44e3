#include "widgets/system_management/holiday_dialog.h"

#include "core/clock.h"
#include "core/errors.h"
#include "exchange/calendar_csv.h"
#include "widgets/date_time_pickers.h"
#include "widgets/icons.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/holiday_rules.h"
#include "widgets/system_management/list_dialog_parts.h"
#include "widgets/system_management/system_data_management_sub_tab.h"
#include "widgets/theme.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using corvane::Json;
using namespace system_management;

// The listed entries: "start 至 end" over "类型" and the type, then the delete button.
struct HolidayRow {
    qsizetype position; // in the whole list
    QString text;
    bool workDay;
};

class HolidayListModel final : public list_dialog::ListRowsModel<HolidayRow> {
public:
    using ListRowsModel::ListRowsModel;

protected:
    QVariant rowData(const HolidayRow& row, int role) const override
    {
        if (role == Qt::DisplayRole)
            return row.text;
        if (role == Qt::DecorationRole)
            return row.workDay ? icons::icon(icons::Kind::Work, QColor::fromRgba(theme::primary))
                               : icons::icon(icons::Kind::Weekend, QColor::fromRgba(theme::success));
        return {};
    }
};

namespace {

const QString kBothEmpty = QStringLiteral("开始日期和结束日期至少选择一个");
const QString kWorkDay = QStringLiteral("工作日");

QPushButton* actionButton(const char* text, const char* name, QRgb colour)
{
    return list_dialog::actionButton(QString::fromUtf8(text), QString::fromLatin1(name), colour);
}

QLabel* fieldError(const char* name)
{
    auto* label = new QLabel(kBothEmpty);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::error)));
    label->hide();
    return label;
}

// A read-only date field that opens the picker when clicked.
class DateField final : public QLineEdit {
public:
    DateField(const char* name, std::function<void()> pick)
        : _pick(std::move(pick))
    {
        setObjectName(QString::fromLatin1(name));
        setReadOnly(true);
        setCursor(Qt::PointingHandCursor);
        QAction* calendar = addAction(icons::icon(icons::Kind::Calendar, QColor::fromRgba(theme::primary)),
                                      QLineEdit::TrailingPosition);
        calendar->setObjectName(QString::fromLatin1(name) + QStringLiteral("Pick"));
        QObject::connect(calendar, &QAction::triggered, this, [this] { _pick(); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLineEdit::mouseReleaseEvent(event);
        _pick();
    }

private:
    std::function<void()> _pick;
};

} // namespace

HolidayDialog::HolidayDialog(SystemDataManagementSubTab* tab, SystemManagementServices services,
                             QWidget* parent)
    : QDialog(parent)
    , _tab(tab)
    , _services(std::move(services))
    , _model(new HolidayListModel(this))
    , _startError(fieldError("holidayStartError"))
    , _endError(fieldError("holidayEndError"))
    , _type(new QComboBox)
    , _filter(new QCheckBox(QStringLiteral("仅显示指定年份")))
    , _year(new QComboBox)
    , _rows(new QTableView)
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("holidayDialog"));
    setWindowTitle(QStringLiteral("放假调休设置"));
    setModal(true);
    resize(500, 800);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("放假调休设置")));

    auto* form = new QFrame;
    form->setObjectName(QStringLiteral("holidayForm"));
    form->setStyleSheet(QStringLiteral("QFrame#holidayForm { border: 1px solid %1; border-radius: 8px; }")
                            .arg(theme::css(theme::divider)));
    auto* formLayout = new QVBoxLayout(form);
    auto* formTitle = new QLabel(QStringLiteral("添加新记录"));
    formTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    formLayout->addWidget(formTitle);
    _start = new DateField("holidayStartField", [this] {
        QCoro::Task<void> pick = _selectDate(true);
        Q_UNUSED(pick);
    });
    _end = new DateField("holidayEndField", [this] {
        QCoro::Task<void> pick = _selectDate(false);
        Q_UNUSED(pick);
    });
    _start->setPlaceholderText(QStringLiteral("开始日期"));
    _end->setPlaceholderText(QStringLiteral("结束日期"));
    auto* dates = new QHBoxLayout;
    for (auto [field, error, label] :
         {std::tuple{_start, _startError, "开始日期"}, std::tuple{_end, _endError, "结束日期"}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf8(label)));
        column->addWidget(field);
        column->addWidget(error);
        dates->addLayout(column, 1);
    }
    formLayout->addLayout(dates);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("类型")));
    _type->setObjectName(QStringLiteral("holidayTypeCombo"));
    _type->addItems({kWorkDay, QStringLiteral("休息日")});
    connect(_type, &QComboBox::activated, this, [this] {
        if (_tab)
            _tab->_selectedHolidayType = _type->currentText();
    });
    typeRow->addWidget(_type, 1);
    formLayout->addLayout(typeRow);

    const list_dialog::ErrorLine errorLine = list_dialog::buildErrorLine(QStringLiteral("holiday"));
    _errorLine = errorLine.frame;
    _errorText = errorLine.text;
    connect(errorLine.close, &QPushButton::clicked, this, [this] {
        if (_tab)
            _tab->_holidayErrorText.reset();
        refresh();
    });
    formLayout->addWidget(_errorLine);

    auto* formButtons = new QHBoxLayout;
    QPushButton* add = actionButton("添加记录", "holidayAddButton", theme::primary);
    QPushButton* clear = actionButton("清空", "holidayClearButton", theme::success);
    connect(add, &QPushButton::clicked, this, [this] { _addHolidayRecord(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        if (!_tab)
            return;
        _tab->_holidayStartDate.clear();
        _tab->_holidayEndDate.clear();
        refresh();
    });
    formButtons->addWidget(add);
    formButtons->addWidget(clear);
    formButtons->addStretch(1);
    formLayout->addLayout(formButtons);
    auto* note = new QLabel(QStringLiteral("单日可以在开始日期或结束日期只设一个"));
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::secondaryText)));
    formLayout->addWidget(note);
    layout->addWidget(form);

    auto* filterRow = new QHBoxLayout;
    _filter->setObjectName(QStringLiteral("holidayYearFilter"));
    connect(_filter, &QCheckBox::clicked, this, [this](bool on) {
        if (_tab)
            _tab->_holidayYearFilterOn = on;
        refresh();
    });
    filterRow->addWidget(_filter);
    filterRow->addWidget(new QLabel(QStringLiteral("年份")));
    _year->setObjectName(QStringLiteral("holidayYearCombo"));
    for (int year = 2025; year <= 2035; ++year)
        _year->addItem(QString::number(year), year);
    // A current year outside the offered ones is shown as an item of its own at its place.
    if (_tab && (_tab->_holidayFilterYear < 2025 || _tab->_holidayFilterYear > 2035))
        _year->insertItem(_tab->_holidayFilterYear < 2025 ? 0 : _year->count(),
                          QString::number(_tab->_holidayFilterYear), _tab->_holidayFilterYear);
    connect(_year, &QComboBox::activated, this, [this] {
        if (_tab)
            _tab->_holidayFilterYear = _year->currentData().toInt();
        refresh();
    });
    filterRow->addWidget(_year);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);

    _rows->setObjectName(QStringLiteral("holidayRows"));
    _rows->setModel(_model);
    RowActionsDelegate* remove = list_dialog::setUpTable(_rows, 52);
    connect(remove, &RowActionsDelegate::actionTriggered, this, [this](int row, int) {
        const int position = int(_model->positionAt(row));
        if (!_tab || position < 0)
            return;
        removeHolidayRecord(_tab->_holidayRecords, position);
        refresh();
        _tab->_applyCounts();
        _tab->onShowMessage(QStringLiteral("已从列表移除，点击“保存”后才会写入数据并刷新统计"), true);
    });
    layout->addWidget(_rows, 1);

    const list_dialog::Buttons buttons = list_dialog::buildButtons(
        this, QStringLiteral("holiday"), QStringLiteral("关闭"), QStringLiteral("Close"),
        [this] { return _exportHolidayRecords(); }, [this] { return _importHolidayRecords(); });
    _saveButton = buttons.save;
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> run = _save();
        Q_UNUSED(run);
    });
    layout->addLayout(buttons.row);
    refresh();
}

void HolidayDialog::refresh()
{
    if (!_tab)
        return;
    SystemDataManagementSubTab& tab = *_tab;
    _start->setText(tab._holidayStartDate);
    _end->setText(tab._holidayEndDate);
    _type->setCurrentText(tab._selectedHolidayType);
    _errorLine->setVisible(tab._holidayErrorText.has_value());
    _errorText->setText(tab._holidayErrorText.value_or(QString()));
    _filter->setChecked(tab._holidayYearFilterOn);
    _year->setCurrentIndex(_year->findData(tab._holidayFilterYear));
    QList<HolidayRow> rows;
    for (int position :
         filteredHolidayRecords(tab._holidayRecords, tab._holidayYearFilterOn, tab._holidayFilterYear)) {
        const Json& entry = tab._holidayRecords[size_t(position)];
        const QString type = holidayText(entry, "type");
        rows.append({position,
                     holidayText(entry, "startDate") + QStringLiteral(" 至 ") +
                         holidayText(entry, "endDate") + QStringLiteral("\n类型") + type,
                     type == kWorkDay});
    }
    _model->setRows(std::move(rows));
}

QCoro::Task<void> HolidayDialog::_selectDate(bool start)
{
    QPointer<HolidayDialog> self(this);
    const QDate first(2020, 1, 1);
    const QDate last(2030, 1, 1);
    // A today past the last day opens the picker at its last day.
    const QDate today = corvane::Clock::today();
    const std::optional<QDate> chosen = co_await pickDate(this, std::clamp(today, first, last), first, last);
    if (!self || !_tab || !chosen)
        co_return;
    const QString text = chosen->toString(QStringLiteral("yyyy-MM-dd"));
    (start ? _tab->_holidayStartDate : _tab->_holidayEndDate) = text;
    refresh();
}

void HolidayDialog::_addHolidayRecord()
{
    if (!_tab)
        return;
    SystemDataManagementSubTab& tab = *_tab;
    tab._holidayErrorText.reset();
    const bool bothEmpty = tab._holidayStartDate.isEmpty() && tab._holidayEndDate.isEmpty();
    _startError->setVisible(bothEmpty);
    _endError->setVisible(bothEmpty);
    if (bothEmpty) {
        refresh();
        return;
    }
    try {
        HolidayAddition addition =
            holidayAddition(tab._holidayStartDate, tab._holidayEndDate, tab._selectedHolidayType,
                            corvane::Clock::currentMsecsSinceEpoch());
        if (!addition.entry) {
            tab._holidayErrorText = addition.refusal;
            refresh();
            tab._scheduleHolidayErrorClear();
            return;
        }
        tab._holidayRecords.push_back(std::move(*addition.entry));
        tab._holidayStartDate.clear();
        tab._holidayEndDate.clear();
        tab._selectedHolidayType = kWorkDay;
        refresh();
        tab._applyCounts();
        tab.onShowMessage(QStringLiteral("已添加到列表，点击“保存”后才会写入数据并刷新统计"), true);
    } catch (const std::exception& error) {
        tab.onShowMessage(QStringLiteral("添加失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> HolidayDialog::_save()
{
    QPointer<HolidayDialog> self(this);
    if (!_tab)
        co_return;
    _saveButton->setEnabled(false);
    co_await _tab->_saveHolidayChanges();
    if (self)
        accept();
}

QCoro::Task<void> HolidayDialog::_exportHolidayRecords()
{
    if (!_tab)
        co_return;
    // The list as it is now, copied here: the file is written on a pool thread while the
    // dialog can still change the list.
    const auto bytes = [records = _tab->_holidayRecords] { return holidayCsv(records); };
    const ExportTarget target{QStringLiteral("选择保存位置"),
                              holidayCsvFileName(corvane::Clock::now().dateTime())};
    const auto successText = [](const QString& path) -> QString {
        return QStringLiteral("放假调休记录已导出到: ") + path;
    };
    co_await exportToChosenFile(this, _services.fileChooser, bytes, target, successText,
                                list_dialog::snackReport(this, _services));
}

QCoro::Task<void> HolidayDialog::_importHolidayRecords()
{
    const auto take = [this](const QByteArray& bytes) {
        if (!_tab)
            return ExchangeMessage{}; // nothing to say: the sub-tab has gone
        // The clock read once: a local-time read per line costs more than the whole file.
        const qint64 now = corvane::Clock::currentMsecsSinceEpoch();
        auto outcome = readHolidayCsv(bytes, [now] { return now; });
        if (outcome.refusal)
            return ExchangeMessage{QStringLiteral("导入失败: ") + *outcome.refusal, false};
        const size_t count = outcome.entries.size();
        _tab->_holidayRecords = std::move(outcome.entries);
        refresh();
        _tab->_applyCounts();
        return ExchangeMessage{
            QStringLiteral("成功导入") + QString::number(count) + QStringLiteral("条放假调休记录"), true};
    };
    co_await importFromChosenFile(this, _services.fileChooser, QStringLiteral("csv"), take,
                                  list_dialog::snackReport(this, _services));
}

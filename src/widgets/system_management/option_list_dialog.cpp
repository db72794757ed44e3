/*
 * Lets the user edit one list of texts on a copy held by a small table model, so that the caller's
 * own list stays as it was. Adding, removing and importing change the model, which tells the table
 * view what to redraw, while exporting and saving read the model back. The save button is the one
 * path by which the edited list leaves the dialog as a signal. The two file coroutines hand the
 * file work to shared exchange functions and supply only the conversion, the texts and the report.
 */
#include "widgets/system_management/option_list_dialog.h"

#include "exchange/option_list_csv.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/list_dialog_parts.h"
#include "widgets/theme.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace system_management;

// The working copy as a table: the entry's text, then its delete button.
class OptionListModel final : public QAbstractTableModel {
public:
    explicit OptionListModel(QStringList list, QObject* parent)
        : QAbstractTableModel(parent)
        , _list(std::move(list))
    {
    }

    const QStringList& list() const { return _list; }
    // Replaces all rows at once inside a model reset, so the view drops what it knew of the old
    // rows, whatever the two lengths are.
    void setList(QStringList list)
    {
        beginResetModel();
        _list = std::move(list);
        endResetModel();
    }
    void append(const QString& entry)
    {
        // The begin call must come before the list changes and names the row the entry will get:
        // with 2 entries stored, the new one goes in as row 2.
        beginInsertRows({}, int(_list.size()), int(_list.size()));
        _list.append(entry);
        endInsertRows();
    }
    // The row must exist, as neither the begin call nor the list checks it here; the delete
    // button's handler tests the range first.
    void removeAt(int row)
    {
        beginRemoveRows({}, row, row);
        _list.removeAt(row);
        endRemoveRows();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A valid parent means a cell, and cells have no children in a flat table, so the count
        // there is 0.
        return parent.isValid() ? 0 : int(_list.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The delete button's column gives no data, since its delegate draws it.
        if (index.isValid() && index.column() == 0 && role == Qt::DisplayRole && index.row() < _list.size())
            return _list.at(index.row());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Enabled without the selectable or editable flag: the delete button can react, but an
        // entry cannot be changed in place.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    QStringList _list;
};

OptionListDialog::OptionListDialog(const QString& title, QStringList list, TabServices services,
                                   QWidget* parent)
    : QDialog(parent)
    , _title(title)
    , _services(std::move(services))
    , _model(new OptionListModel(std::move(list), this))
    , _newEntry(new QLineEdit)
    , _rows(new QTableView)
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("optionListDialog"));
    setWindowTitle(QStringLiteral("编辑") + title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("编辑") + title));

    auto* body = new QWidget;
    body->setFixedSize(400, 400);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* addRow = new QHBoxLayout;
    _newEntry->setObjectName(QStringLiteral("optionEntryField"));
    _newEntry->setPlaceholderText(QStringLiteral("输入新的") + title);
    connect(_newEntry, &QLineEdit::returnPressed, this, [this] { _add(); });
    auto* add = new QPushButton(QStringLiteral("添加"));
    add->setObjectName(QStringLiteral("optionAddButton"));
    // In a QDialog, Enter also clicks an auto-default button. The field handles Enter through
    // returnPressed already, so the button stays out of it.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { _add(); });
    addRow->addWidget(_newEntry, 1);
    addRow->addWidget(add);
    bodyLayout->addLayout(addRow);

    _rows->setObjectName(QStringLiteral("optionRows"));
    _rows->setModel(_model);
    RowActionsDelegate* remove = list_dialog::setUpTable(_rows, 40);
    // The second argument, the action's index, is ignored because the table has a single button
    // per row.
    connect(remove, &RowActionsDelegate::actionTriggered, this, [this](int row, int) {
        if (row >= 0 && row < _model->list().size())
            _model->removeAt(row);
    });
    bodyLayout->addWidget(_rows, 1);
    layout->addWidget(body);

    const list_dialog::Buttons buttons = list_dialog::buildButtons(
        this, QStringLiteral("option"), QStringLiteral("取消"), QStringLiteral("Cancel"),
        [this] { return exportToCsv(); }, [this] { return importFromCsv(); });
    // The signal goes out before accept(), so a directly connected receiver gets the list while
    // the dialog is still open.
    connect(buttons.save, &QPushButton::clicked, this, [this] {
        emit saveRequested(_model->list());
        accept();
    });
    layout->addLayout(buttons.row);
}

// Refers to the model's own list, so later edits show through it; copy it to keep a fixed state.
const QStringList& OptionListDialog::workingCopy() const
{
    return _model->list();
}

void OptionListDialog::_add()
{
    // Taken as typed: blanks and repeated entries are added too.
    const QString text = _newEntry->text();
    // Only a truly empty field is refused; a single space counts as an entry.
    if (text.isEmpty())
        return;
    _model->append(text);
    _newEntry->clear();
}

QCoro::Task<void> OptionListDialog::exportToCsv()
{
    // Copies: the file is made off the user-interface thread.
    const auto bytes = [title = _title, list = _model->list()] {
        return corvane::exportCsvFile(optionListFile(title), list);
    };
    // The suggested name takes the clock's time from here, before the user has chosen a place.
    const ExportTarget target{QStringLiteral("选择保存位置"),
                              optionListFileName(_title, _services.clock.now().dateTime())};
    const auto successText = [title = _title](const QString& path) -> QString {
        return title + QStringLiteral("列表已导出到: ") + path;
    };
    const ExchangeReport report = list_dialog::snackReport(this, _services);
    co_await exportToChosenFile(this, _services.fileChooser, bytes, target, successText, report);
}

QCoro::Task<void> OptionListDialog::importFromCsv()
{
    // Reading the bytes comes before setList(), so an exception there leaves the working copy
    // unchanged. On success the imported entries replace the whole list and are not merged into
    // it.
    const auto take = [this](const QByteArray& bytes) {
        const QStringList entries = corvane::importCsvFile(optionListFile(_title), bytes).records;
        _model->setList(entries);
        // Three entries for the title "部门" give "成功导入3个部门"; the true marks the message as a
        // success.
        return ExchangeMessage{QStringLiteral("成功导入") + QString::number(entries.size()) +
                                   QStringLiteral("个") + _title,
                               true};
    };
    const ExchangeReport report = list_dialog::snackReport(this, _services);
    co_await importFromChosenFile(this, _services.fileChooser, QStringLiteral("csv"),
                                  corvane::maxCsvImportBytes(), take, report);
}

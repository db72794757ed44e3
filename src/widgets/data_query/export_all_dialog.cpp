/*
 * Asks for the year and the details option of the all-employees export. The constructor puts its
 * fields into the layout that buildMessageDialog made, between the message and the button row.
 * ask() opens the dialog without blocking the event loop, suspends until finished arrives and then
 * reads choice() from the widgets. The two buttons differ only in the result code, which ask()
 * turns into a choice or no value.
 */
#include "widgets/data_query/export_all_dialog.h"

#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ExportAllDialog::ExportAllDialog(const QList<int>& availableYears, std::optional<int> lastExportYear,
                                 bool includeDetails, int currentYear, QWidget* parent)
    : QDialog(parent)
    , _yearCombo(new QComboBox)
    , _includeDetailsCheck(new QCheckBox(QStringLiteral("是否包含详细记录")))
{
    closeOnOutsideTap(this);
    const QString title = QStringLiteral("导出全部员工请休假数据");
    QHBoxLayout* buttons = buildMessageDialog(
        this, QStringLiteral("exportAllDialog"), title,
        QStringLiteral("下载的数据包含所有员工的请休假统计数据，即使没有请休假记录的员工请休假情况也包含在"
                       "内。请选择是否需要下载详细的记录。"));
    setFixedWidth(480);

    // A remembered year that is not offered is dropped: with 2022 and 2023 offered, 2020
    // remembered and 2024 current, shown is 2024.
    const bool remembered = lastExportYear && availableYears.contains(*lastExportYear);
    const int shown = remembered ? *lastExportYear : currentYear;
    QList<int> years = availableYears;
    // lower_bound relies on the offered years being in ascending order: 2024 goes between 2022 and
    // 2025.
    if (!years.contains(shown)) {
        // The current year without records: listed where it belongs, so the drop-down shows
        // the year that "确认导出" exports.
        years.insert(std::lower_bound(years.begin(), years.end(), shown), shown);
    }
    _yearCombo->setObjectName(QStringLiteral("exportYearCombo"));
    // The year is stored as item data too, so choice() reads a number without parsing the label.
    for (const int year : years)
        _yearCombo->addItem(QString::number(year), year);
    // shown is in the list by now, so indexOf cannot give -1 and leave the box without a
    // selection.
    _yearCombo->setCurrentIndex(int(years.indexOf(shown)));

    auto* yearLabel = new QLabel(QStringLiteral("请选择导出数据的年份"));
    yearLabel->setTextFormat(Qt::PlainText);
    yearLabel->setProperty("role", QStringLiteral("fieldLabel"));
    _includeDetailsCheck->setObjectName(QStringLiteral("exportIncludeDetailsCheck"));
    _includeDetailsCheck->setChecked(includeDetails);

    // The cast and the positions rely on buildMessageDialog having set a QVBoxLayout whose last
    // item is the button row. That row is at count() - 1, and each insertion pushes it down by
    // one.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const int beforeButtons = layout->count() - 1;
    layout->insertWidget(beforeButtons, yearLabel);
    layout->insertWidget(beforeButtons + 1, _yearCombo);
    layout->insertWidget(beforeButtons + 2, _includeDetailsCheck);

    auto* cancel = buildTextButton(QStringLiteral("取消"), QStringLiteral("exportAllCancelButton"));
    auto* confirm = buildTextButton(QStringLiteral("确认导出"), QStringLiteral("exportAllConfirmButton"));
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::primary)));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

ExportAllChoice ExportAllDialog::choice() const
{
    return {_yearCombo->currentData().toInt(), _includeDetailsCheck->isChecked()};
}

QCoro::Task<std::optional<ExportAllChoice>> ExportAllDialog::ask(QWidget* parent, QList<int> availableYears,
                                                                 std::optional<int> lastExportYear,
                                                                 bool includeDetails, int currentYear)
{
    QPointer<ExportAllDialog> dialog =
        new ExportAllDialog(availableYears, lastExportYear, includeDetails, currentYear, parent);
    dialog->open();
    const int result = co_await qCoro(static_cast<QDialog*>(dialog.data()), &QDialog::finished);
    // Destroying the parent during the wait takes the dialog with it, which clears the QPointer.
    if (!dialog)
        co_return std::nullopt;
    // Deletion is only queued for the event loop, so choice() below can still read the widgets.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->choice();
}

#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>

#include <optional>

class QCheckBox;
class QComboBox;

// What the yearly all-employees export asks before the file: the year and whether the
// year's records go on a second sheet.
struct ExportAllChoice {
    int year = 0;
    bool includeDetails = true;
};

// "导出全部员工请休假数据": the year drop-down over the offered years and the details
// checkbox. "确认导出" closes it with the choice; "取消", Esc and the window's close button
// close it without one.
class ExportAllDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportAllDialog)

public:
    // The drop-down starts at the remembered year when it is offered, else at the current
    // year, which is listed in its place among the offered ones when they lack it.
    ExportAllDialog(const QList<int>& availableYears, std::optional<int> lastExportYear, bool includeDetails,
                    int currentYear, QWidget* parent);

    ExportAllChoice choice() const;

    // Opens the dialog with open() and awaits it; the dialog is deleted afterwards.
    static QCoro::Task<std::optional<ExportAllChoice>> ask(QWidget* parent, QList<int> availableYears,
                                                           std::optional<int> lastExportYear,
                                                           bool includeDetails, int currentYear);

private:
    QComboBox* _yearCombo;
    QCheckBox* _includeDetailsCheck;
};

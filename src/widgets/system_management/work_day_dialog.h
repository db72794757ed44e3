#pragma once

#include "widgets/system_management/option_list_rules.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QTableView;
class WorkDayListModel;

// "编辑工作日": works on a copy of the weekly pattern and hands it over only on "保存".
// Esc and the close button count as "取消".
class WorkDayDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkDayDialog)

public:
    WorkDayDialog(QList<system_management::WorkDayPair> copy, TabServices services, QWidget* parent);

    const QList<system_management::WorkDayPair>& workingCopy() const;

    QCoro::Task<void> _exportWorkDays();
    QCoro::Task<void> _importWorkDays();

signals:
    void saveRequested(const QList<system_management::WorkDayPair>& pairs);

private:
    void _add();
    void _refresh();

    TabServices _services;
    WorkDayListModel* _model;
    QComboBox* _day;
    QComboBox* _period;
    QTableView* _rows;
    QLabel* _empty;
};

#pragma once

#include "models/employee.h"
#include "widgets/system_management/shift_flex_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MemberTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ShiftFlexAddDialog;

// "轮班制/弹性工作人员设置（自然天计假）": the shown members of a working set over the employee
// list read when it opened. "修改列表" replaces the working set by what the picker returns;
// "保存" turns itself off and hands the set's ids over as saveRequested; the owner stores them
// and closes the dialog once the save has finished, failed or not.
// "取消", Esc and the close button leave the stored list as it was.
class ShiftFlexDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftFlexDialog)

public:
    ShiftFlexDialog(QList<Employee> employees, const QStringList& members, QWidget* parent);

    const system_management::OrderedIdSet& workingSet() const { return _workingSet; }

    // Opens the picker over the employee list, starting from the working set; "确定" makes
    // its picked set the working set, "取消" or a dismissal changes nothing.
    void _showShiftFlexAddDialog(QList<Employee> employees, system_management::OrderedIdSet workingSet);

signals:
    // "保存": the working set's ids, to be stored.
    void saveRequested(const QStringList& ids);

private:
    void onAddPressed();
    void _save();
    // Recomputes the shown members and pushes them into the table.
    void sortSelected();

    QList<Employee> _employees;
    system_management::OrderedIdSet _workingSet;
    system_management::MemberSort _sort;
    MemberTableModel* _model;
    QTableView* _table;
    QLabel* _empty;
    QPushButton* _saveButton;
    QPointer<ShiftFlexAddDialog> _picker;
};

// "添加在职人员（可筛选并全选当前列表）": the active employees, three drop-down filters, a name
// filter applied by "搜索" or Enter, select-all over the displayed rows and "清空". "确定"
// accepts (the picked set is then the result); "取消", Esc and the close button reject.
class ShiftFlexAddDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftFlexAddDialog)

public:
    ShiftFlexAddDialog(QList<Employee> employees, system_management::OrderedIdSet workingSet,
                       QWidget* parent);
    ~ShiftFlexAddDialog() override;

    const system_management::ShiftFlexPicker& picker() const { return *_picker; }

private:
    // Pushes the picker's state into the controls and the table.
    void applyFilters();
    void sortDisplayed(int section);

    std::unique_ptr<system_management::ShiftFlexPicker> _picker;
    MemberTableModel* _model;
    QTableView* _table;
    QComboBox* _choices[system_management::ShiftFlexPicker::kChoiceCount];
    QCheckBox* _selectAll;
    QLineEdit* _name;
};

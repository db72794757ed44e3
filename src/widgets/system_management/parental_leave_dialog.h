#pragma once

#include "models/employee.h"
#include "widgets/button_closed_dialog.h"
#include "widgets/file_exchange.h"
#include "widgets/system_management/parental_leave_rules.h"
#include "widgets/system_management/system_management_services.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

class EmployeeCompleter;
class ParentalListModel;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class SystemDataManagementSubTab;

// "育儿假信息设置": edits the data sub-tab's own entitlement list and form in place (they
// outlive the dialog); only "保存" stores the list, and the sub-tab reloads it from storage
// whenever the dialog closes. Only its buttons close it: Esc and a click outside do not.
class ParentalLeaveDialog final : public ButtonClosedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ParentalLeaveDialog)

public:
    ParentalLeaveDialog(SystemDataManagementSubTab* tab, SystemManagementServices services, QWidget* parent);

    // Pushes the sub-tab's list and fields into the controls.
    void refresh();
    // The employees the two employee fields suggest.
    void setEmployees(const QList<Employee>& employees);

    void _addParentalLeaveInfo();
    void _updateParentalLeaveInfo();
    QCoro::Task<void> _exportParentalLeaveInfos();
    QCoro::Task<void> _importParentalLeaveInfos();

private:
    QLineEdit* _textField(const char* name, const QString& hint,
                          QString system_management::ParentalForm::*formText);
    QCoro::Task<void> _selectBirthDate();
    void _loadIntoForm(qsizetype position);
    void _remove(qsizetype position);
    void _clearForm();
    QCoro::Task<void> _save();
    ExchangeReport _snackReport();

    QPointer<SystemDataManagementSubTab> _tab;
    SystemManagementServices _services;
    ParentalListModel* _model;
    QFrame* _errorStrip = nullptr;
    QLabel* _errorText = nullptr;
    QLineEdit* _employeeId = nullptr;
    QLineEdit* _employeeName = nullptr;
    QLineEdit* _childName = nullptr;
    QLineEdit* _birthDate = nullptr;
    QLineEdit* _endDate = nullptr;
    QLineEdit* _quota = nullptr;
    QLineEdit* _remarks = nullptr;
    EmployeeCompleter* _idSuggestions = nullptr;
    EmployeeCompleter* _nameSuggestions = nullptr;
    QPushButton* _submit;
    QCheckBox* _activeOnly;
    QTableView* _rows;
    QPushButton* _saveButton = nullptr;
};

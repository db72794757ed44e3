#pragma once

#include "models/employee.h"
#include "widgets/button_closed_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/parental_leave_rules.h"
#include "widgets/tab_services.h"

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

// "育儿假信息设置": edits the parental-leave editor's list and form in place (they outlive
// the dialog); only "保存" stores the list, and the editor reloads it from storage
// whenever the dialog closes. Only its buttons close it: Esc and a click outside do not.
class ParentalLeaveDialog final : public ButtonClosedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ParentalLeaveDialog)

public:
    ParentalLeaveDialog(ParentalLeaveEditor* editor, TabServices services, QWidget* parent);

    // Opens the dialog over the editor, on its host with its services, unless one is open
    // over it already, and returns at once; `told` says who hears its save.
    static void openOver(ParentalLeaveEditor& editor,
                         ParentalLeaveEditor::SaveTold told = ParentalLeaveEditor::SaveTold::ToOwner);

    // Pushes the editor's list and fields into the controls.
    void refresh();

private:
    // The employees the two employee fields suggest: the editor's.
    void _takeEmployees();
    void _submit();
    QCoro::Task<void> _exchangeFile(bool exporting);
    QLineEdit* _textField(const char* name, const QString& hint,
                          QString system_management::ParentalForm::*formText);
    QCoro::Task<void> _selectBirthDate();
    void _remove(qsizetype position);
    QCoro::Task<void> _save();

    QPointer<ParentalLeaveEditor> _editor;
    TabServices _services;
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
    QPushButton* _submitButton;
    QCheckBox* _activeOnly;
    QTableView* _rows;
    QPushButton* _saveButton = nullptr;
};

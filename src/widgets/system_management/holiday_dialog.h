#pragma once

#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class HolidayListModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class HolidayCalendarEditor;

// "放假调休设置": edits the holiday editor's list and form fields in place (they outlive
// the dialog); "保存" stores the list and recounts before the dialog closes. Esc and the
// close button count as "关闭".
class HolidayDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidayDialog)

public:
    HolidayDialog(HolidayCalendarEditor* editor, TabServices services, QWidget* parent);

    // Pushes the editor's fields into the controls.
    void refresh();

private:
    QCoro::Task<void> _selectDate(bool start);
    void _addHolidayRecord();
    QCoro::Task<void> _save();
    // The list's file, through the editor.
    QCoro::Task<void> _exchangeFile(bool exporting);

    QPointer<HolidayCalendarEditor> _editor;
    TabServices _services;
    HolidayListModel* _model;
    QLineEdit* _start;
    QLineEdit* _end;
    QLabel* _startError;
    QLabel* _endError;
    QComboBox* _type;
    QFrame* _errorLine;
    QLabel* _errorText;
    QCheckBox* _filter;
    QComboBox* _year;
    QTableView* _rows;
    QPushButton* _saveButton;
};

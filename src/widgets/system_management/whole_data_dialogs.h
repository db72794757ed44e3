#pragma once

#include "widgets/button_closed_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

// "发现重复ID员工": the clashing employees of a whole-data import and the three ways on.
// Only its buttons close it.
class DuplicatesDialog final : public ButtonClosedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DuplicatesDialog)

public:
    enum Choice { CancelImport = 1, KeepExisting = 2, Overwrite = 3 };
    DuplicatesDialog(const QString& duplicates, QWidget* parent);
};

// The question before clearing all data, with its list and its red warning. Completes with
// true for "确定"; "取消", Esc and the close button give false.
QCoro::Task<bool> confirmClearAll(QWidget* parent);

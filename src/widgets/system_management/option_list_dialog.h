#pragma once

#include "widgets/file_exchange.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDialog>
#include <QStringList>

class OptionListModel;
class QLineEdit;
class QTableView;

// "编辑<title>": edits a working copy of one reference list (adding texts as typed, removing
// rows), exports the copy to a list CSV file and replaces it from one. "保存" hands the copy
// on through saveRequested and closes; "取消", Esc and the close button discard it.
class OptionListDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionListDialog)

public:
    OptionListDialog(const QString& title, QStringList list, TabServices services, QWidget* parent = nullptr);

    const QStringList& workingCopy() const;

    QCoro::Task<void> exportToCsv();
    QCoro::Task<void> importFromCsv();

signals:
    void saveRequested(const QStringList& list);

private:
    void _add();

    QString _title;
    TabServices _services;
    OptionListModel* _model;
    QLineEdit* _newEntry;
    QTableView* _rows;
};

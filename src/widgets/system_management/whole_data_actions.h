#pragma once

#include "widgets/system_management/data_action_steps.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// The first row of the data sub-tab's action cards: the whole data exported to a JSON
// file, restored from one (asking what to do when employee ids clash) and cleared after
// its automatic backup.
class WholeDataActions final : public DataActionSteps {
    Q_DISABLE_COPY_MOVE(WholeDataActions)

public:
    WholeDataActions(TabServices services, DataActionHost host);

    QCoro::Task<void> exportData();
    QCoro::Task<void> importData();
    QCoro::Task<void> clearData();

private:
    QCoro::Task<void> _restoreWithChoice(QByteArray file, QString duplicates);
    // Reloads what the sub-tab shows of the stored settings.
    void _afterWholeDataChange();
};

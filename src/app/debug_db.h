#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

// Diagnostics of the database: its schema version, the columns of leave_records and
// whether the editor columns exist, with a button that adds them by hand. Reachable from
// the sign-in screen without signing in; its back action returns there.
class DatabaseService;

class DebugDbScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DebugDbScreen)

public:
    explicit DebugDbScreen(DatabaseService& database, QWidget* parent = nullptr);

    QString statusText() const;

private:
    QCoro::Task<void> _checkDatabase();
    QCoro::Task<void> _addEditorColumns();

    DatabaseService& _database;
    QLabel* _status;
};

#pragma once

#include "core/clock.h"
#include "core/moment.h"
#include "services/http_getter.h"
#include "services/session.h"
#include "utils/file_chooser.h"
#include "utils/url_launcher.h"
#include "widgets/parental_leave_link.h"
#include "widgets/snack_bar_host.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>

class AuthService;
class DatabaseService;
class LeaveRecord;
struct QueryStatisticsReads;
struct QueryTabLists;
class QWidget;
class StorageService;

// What every tab, sub-tab, panel and dialog works with, handed to its constructor in one
// piece: the database, the storage over it (the configuration lists and settings), the
// accounts over the storage, the file chooser, the update check's getter, the URL launcher, the clock, who is
// signed in, the parental-leave editor's slot, the message host and the few operations
// that tests replace. What a class tells its owner goes out as its own signals. The program hands its own
// (standard()); a test hands its fixture's database and storage, a chooser that answers with paths in its own
// directory, its clock and its signed-in user, and so has no global to set or reset for the tab.
struct TabServices {
    DatabaseService* database = nullptr;
    StorageService* storage = nullptr;
    AuthService* accounts = nullptr;
    std::shared_ptr<FileChooser> fileChooser = FileChooser::standard();
    // The update check's requests; tests hand one without a network.
    std::shared_ptr<corvane::HttpGetter> httpGetter = std::make_shared<corvane::NetworkHttpGetter>();
    // Opens the guide and the installer's address; tests hand one that records.
    std::shared_ptr<UrlLauncher> urlLauncher = UrlLauncher::system();
    // The time for every widget, dialog and screen; tests hand their settable one.
    corvane::Clock clock;
    // Who is signed in.
    SessionHandle session = std::make_shared<Session>();
    // The data sub-tab's parental-leave editor, for the tabs that open it.
    ParentalLeaveLink parentalLeave;
    // A message over the requester's window (the snack bars of the data sub-tab and its
    // dialogs).
    std::function<void(const QWidget* requester, const QString& text, SnackStyle style)> showSnack =
        [](const QWidget* requester, const QString& text, SnackStyle style) {
            showSnackBar(requester, text, style, defaultSnackMs);
        };

    // The operations that tests replace, to hold a read or fail it; standard() gives the
    // ones over the storage.
    // The query tab's load of all its lists (query_services.h: told the records first), the
    // reads before one of its statistics runs, and its delete of a record by id.
    std::function<QCoro::Task<QueryTabLists>(std::function<void(const QList<LeaveRecord>&)> recordsRead)>
        loadQueryLists;
    std::function<QCoro::Task<QueryStatisticsReads>(QDate today)> readQueryStatistics;
    std::function<QCoro::Task<void>(QString id)> deleteQueryRecord;
    // The overtime list dialog's read of the stored list (a JSON array) and its write of
    // the whole working copy.
    std::function<QCoro::Task<nlohmann::ordered_json>()> loadOvertimeRecords;
    std::function<QCoro::Task<void>(nlohmann::ordered_json records)> saveOvertimeRecords;

    QDate today() const { return clock.today(); }

    // The storage's database, the given accounts, the standard file chooser, the network,
    // the system's launcher, the program's clock, the given session and the operations over
    // the storage.
    static TabServices standard(StorageService& storage, AuthService& accounts, SessionHandle session);
};

#pragma once

#include "core/clock.h"
#include "core/moment.h"
#include "services/http_getter.h"
#include "services/session.h"
#include "utils/file_chooser.h"
#include "utils/url_launcher.h"
#include "widgets/parental_leave_link.h"
#include "widgets/snack_bar_host.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class AuthService;
class DatabaseService;
struct QueryTabOperations;
class QWidget;
class StorageService;

// What every tab, sub-tab, panel and dialog works with, handed to its constructor in one
// piece: the database, the storage over it (the configuration lists and settings), the
// accounts over the storage, the file chooser, the update check's getter, the URL launcher, the clock, who is
// signed in, the parental-leave editor's slot and the message host. The program hands its own (standard()); a
// test hands its fixture's database and storage, a chooser that answers with paths in its own directory, its
// clock and its signed-in user, and so has no global to set or reset for the tab.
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

    // The query tab's reads and writes; none: the standard ones over the storage (tests
    // hand their own to hold a load or fail it).
    std::shared_ptr<const QueryTabOperations> queryOperations;

    QDate today() const { return clock.today(); }

    // The storage's database, the given accounts, the standard file chooser, the network,
    // the system's launcher, the program's clock and the given session.
    static TabServices standard(StorageService& storage, AuthService& accounts, SessionHandle session);
};

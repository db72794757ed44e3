#pragma once

#include "core/moment.h"
#include "services/session.h"
#include "utils/file_chooser.h"
#include "widgets/parental_leave_link.h"

#include <QString>

#include <functional>
#include <memory>

class DatabaseService;

// What a tab works with, handed to its constructor in one piece. The program hands the
// process's own services (standard()); a test hands its fixture's database, a chooser that
// answers with paths in its own directory, its clock and its signed-in user, and so has no
// global to set or reset for the tab. The configuration lists and settings are read through
// StorageService's operations, which work on this database and the preferences store
// opened at start-up.
struct TabServices {
    DatabaseService* database = nullptr;
    std::shared_ptr<FileChooser> fileChooser;
    // The present moment.
    std::function<corvane::Moment()> now;
    // Who is signed in.
    SessionHandle session = std::make_shared<Session>();
    // The data sub-tab's parental-leave editor, for the tabs that open it.
    ParentalLeaveLink parentalLeave;

    QDate today() const { return now().date(); }

    // The database service of the process, the standard file chooser, the program's clock
    // and the given session.
    static TabServices standard(SessionHandle session);
};

#pragma once

#include "services/session.h"
#include "utils/file_chooser.h"
#include "widgets/parental_leave_link.h"
#include "widgets/snack_bar_host.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// What the system-management tab and its sub-tabs work with besides the storage,
// database and account services: the signed-in session, the file choosers of the list files and the snack
// bars of the list dialogs. Tests put in their own.
struct SystemManagementServices {
    // Who is signed in: the accounts sub-tab's rights and the account it may not delete.
    SessionHandle session = std::make_shared<Session>();
    // Where the data sub-tab puts its parental-leave editor for the other tabs.
    ParentalLeaveLink parentalLeave;
    std::shared_ptr<FileChooser> fileChooser = FileChooser::standard();
    std::function<void(const QWidget* requester, const QString& text, SnackStyle style)> showSnack =
        [](const QWidget* requester, const QString& text, SnackStyle style) {
            showSnackBar(requester, text, style, defaultSnackMs);
        };
};

#pragma once

#include "widgets/tab_services.h"

#include <QCoroTask>

class QWidget;

// Runs one update check for the screen `context` through its services' getter and shows
// its outcome there. A manual
// check shows "正在检查新版本..." first and always ends in a dialog; the automatic one
// shows something only when a new version is found. Only the answer "下载" opens the
// installer's address in the browser (the services' launcher); a browser that cannot be started raises
// corvane::Error to the caller.
QCoro::Task<void> promptUpdateIfNew(QWidget* context, TabServices services, bool manual);

#pragma once

#include <QPointer>

#include <memory>

class ParentalLeaveEditor;

// Where another tab finds the data sub-tab's parental-leave editor (the registration tab's
// "育儿假信息登记" opens its dialog): the sub-tab puts its editor in when it is built, and
// the slot stays empty while no data sub-tab exists. One slot is shared by the tabs'
// services; none means no tab offers the editor.
using ParentalLeaveLink = std::shared_ptr<QPointer<ParentalLeaveEditor>>;

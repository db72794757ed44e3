#pragma once

#include <QString>
#include <QTime>

namespace corvane {

// "HH:mm" and "HH:mm:ss" of a valid time of day, as QTime::toString writes them; written by
// hand, since an export writes one for every row.
QString hourMinuteText(QTime time);
QString hourMinuteSecondText(QTime time);

} // namespace corvane

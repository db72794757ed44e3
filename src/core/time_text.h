#pragma once

#include <QString>
#include <QTime>

namespace corvane {

// "HH:mm" and "HH:mm:ss" of a valid time of day, as QTime::toString writes them; written by
// hand, since an export writes one for every row.
QString hourMinuteText(QTime time);
// "HH:mm" written into `out` (the view is over it), for writers that make one for every row.
QLatin1StringView hourMinuteChars(QTime time, char (&out)[5]);
QString hourMinuteSecondText(QTime time);
// "HH:mm:ss" written into `out` (the view is over it), for writers that make one for every row.
QLatin1StringView hourMinuteSecondChars(QTime time, char (&out)[8]);

} // namespace corvane

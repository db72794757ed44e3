/*
 * Opens single steps of the leave day count to tests, so that each can be checked without running
 * a whole count. Every static function passes its arguments on unchanged to the LeaveCalendar
 * function of the same name with a leading underscore and returns that result as it is; the probe
 * keeps no state of its own.
 */
#pragma once

#include "services/leave_calendar.h"

// The day count's own steps, for its tests.
class LeaveCalendarProbe {
public:
    static QString getWeekdayName(QDate day) { return LeaveCalendar::_getWeekdayName(day); }
    static bool isSameDay(const corvane::Moment& a, const corvane::Moment& b)
    {
        return LeaveCalendar::_isSameDay(a, b);
    }
    static QString determineSameDayLeavePeriod(const QString& startPeriod, const QString& endPeriod)
    {
        return LeaveCalendar::_determineSameDayLeavePeriod(startPeriod, endPeriod);
    }
    static double calculateStandardLeave(const QString& leavePeriod, bool isFirstDay, bool isLastDay)
    {
        return LeaveCalendar::_calculateStandardLeave(leavePeriod, isFirstDay, isLastDay);
    }
    static double calculateLeaveBasedOnWorkPeriod(const QString& workPeriod, const QString& leavePeriod,
                                                  bool isFirstDay, bool isLastDay)
    {
        return LeaveCalendar::_calculateLeaveBasedOnWorkPeriod(workPeriod, leavePeriod, isFirstDay,
                                                               isLastDay);
    }
};

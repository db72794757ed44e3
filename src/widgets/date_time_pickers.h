#pragma once

#include <QCoroTask>
#include <QDate>
#include <QTime>

#include <optional>

#include <functional>

class QLineEdit;
class QWidget;

// Modal pickers opened with open() and awaited. Each completes with the chosen value, or
// nothing when it is dismissed ("取消", Esc, the window's close button).
//   date picker: object name "datePicker", calendar "datePickerCalendar";
//   time picker: object name "timePicker", editor "timePickerEdit" (hours and minutes);
//   both with the buttons "pickerOkButton" ("确定") and "pickerCancelButton" ("取消").
QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, QDate initial, QDate first, QDate last);
QCoro::Task<std::optional<QTime>> pickTime(QWidget* parent, QTime initial);

// A read-only date box opens its picker on a click or on Enter while it has the focus: calls
// `activated` then, and swallows the event.
void onDateBoxActivated(QLineEdit* box, std::function<void()> activated);

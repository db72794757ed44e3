#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The sign-in screen's one preference, "saved_username", kept directly in the preferences
// store (not through the configuration store).
namespace loginPreferences {

QCoro::Task<std::optional<QString>> readSavedUsername();
QCoro::Task<void> writeSavedUsername(QString username);
QCoro::Task<void> removeSavedUsername();

} // namespace loginPreferences

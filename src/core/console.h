#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// Plain console output of the services: one line on standard output, UTF-8.
void consoleLine(const QString& line);

} // namespace corvane

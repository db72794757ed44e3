#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// Plain console output of the services: one line on standard output, UTF-8.
void consoleLine(const QString& line);

// Tests capture the lines printed while the capture lives (they are printed as well).
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    QStringList lines() const;
    bool contains(const QString& fragment) const;

private:
    friend void consoleLine(const QString& line);
    QStringList _lines; // guarded by the console's lock
};

} // namespace corvane

#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace corvane::test {

// What the program prints on its console (standard output) while the capture lives, seen
// as a user of the console sees it: the output is sent to a file of the capture's and, when
// the capture goes, printed where it was going before. Captures nest: an outer one gets an
// inner one's lines when the inner one goes.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // The whole lines printed so far (a line still being written is left out).
    QStringList lines() const;
    bool contains(const QString& fragment) const;

private:
    QByteArray _printed() const;

    QTemporaryFile _file;
    int _previous = -1;
};

} // namespace corvane::test

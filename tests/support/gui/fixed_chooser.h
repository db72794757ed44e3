#pragma once

#include "utils/file_chooser.h"

#include <QString>

#include <optional>

namespace corvane::test {

// A file chooser that answers every request with one path (none: the user cancels) and
// keeps what the last save request asked for.
class FixedChooser final : public FileChooser {
public:
    std::optional<QString> path;
    QString lastTitle;
    QString lastDefaultName;
    QString lastExtension;
    int requests = 0;

    QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget*, QString title, QString defaultName,
                                                       QString extension) override
    {
        ++requests;
        lastTitle = title;
        lastDefaultName = defaultName;
        lastExtension = extension;
        co_return std::optional<QString>(path); // a copy: co_return moves from an lvalue
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget*, QString title, QString extension) override
    {
        ++requests;
        lastTitle = title;
        lastExtension = extension;
        co_return std::optional<QString>(path);
    }
};

} // namespace corvane::test

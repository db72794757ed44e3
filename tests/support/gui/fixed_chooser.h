#pragma once

#include "core/errors.h"
#include "utils/file_chooser.h"

#include <optional>

namespace corvane::test {

// A file chooser that answers at once with a path set by the test (or nothing, as a user who
// cancels), or fails with a set error, and remembers what it was asked.
class FixedChooser final : public FileChooser {
public:
    std::optional<QString> path;
    std::optional<QString> failure; // set: every call raises corvane::Error with it
    int requests = 0;
    QString lastTitle;
    QString lastDefaultName;
    QString lastExtension;
    SaveFileOptions lastOptions;

    QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget*, QString title, QString defaultName,
                                                       QString extension, SaveFileOptions options) override
    {
        ++requests;
        lastTitle = title;
        lastDefaultName = defaultName;
        lastExtension = extension;
        lastOptions = options;
        if (failure)
            throw Error(*failure);
        co_return std::optional<QString>(path); // a copy: co_return moves from an lvalue
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget*, QString title, QString extension) override
    {
        ++requests;
        lastTitle = title;
        lastExtension = extension;
        if (failure)
            throw Error(*failure);
        co_return std::optional<QString>(path);
    }
};

} // namespace corvane::test

#pragma once

#include "core/errors.h"

#include <QString>

// A restore refused because employee ids of the file are stored already. Its message is
// "重复ID员工信息：" followed by the list of the clashing employees; `list` is that list
// alone, for the question that offers to keep or overwrite them.
class DuplicateEmployeesError final : public corvane::Error {
public:
    explicit DuplicateEmployeesError(QString list)
        : Error(QStringLiteral("重复ID员工信息：") + list)
        , _list(std::move(list))
    {
    }
    const QString& list() const noexcept { return _list; }

private:
    QString _list;
};

/*
 * Builds the message texts of failures; a caught exception pointer is rethrown to learn its type,
 * and a std::exception then goes through the other overload.
 */
#include "core/errors.h"

namespace corvane {

QString typeMismatchMessage(const QString& field, const QString& expectedKind)
{
    return QStringLiteral("字段 %1 的值不是%2").arg(field, expectedKind);
}

QString errorText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

} // namespace corvane

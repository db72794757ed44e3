#pragma once

#include <QString>

#include <exception>
#include <string>

namespace corvane {

// Base of every error the program raises itself. The message is the text a screen shows
// after its fixed prefix ("提交失败：" + message), so it never carries a type name.
class Error : public std::exception {
public:
    explicit Error(QString message)
        : _message(std::move(message))
        , _utf8(_message.toStdString())
    {
    }
    const QString& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _utf8.c_str(); }

private:
    QString _message;
    std::string _utf8;
};

// A text that a reader refuses (dates, numbers, JSON).
class FormatError : public Error {
public:
    using Error::Error;
};

// A present value of the wrong kind (a number where a text is read, ...).
class TypeError : public Error {
public:
    using Error::Error;
};

// A failed prepare or exec; the message is the driver's text.
class DatabaseError : public Error {
public:
    using Error::Error;
};

// Reading or writing a file failed.
class IoError : public Error {
public:
    using Error::Error;
};

// The message of a present value of the wrong kind: the field (column or key) and the kind
// the reader wanted ("文本", "整数", ...).
QString typeMismatchMessage(const QString& field, const QString& expectedKind);

// The text of any exception that reaches a catch-all: our own message, else what().
QString errorText(const std::exception& error);
// The same for a caught failure of any type ("未知错误" when it is no exception).
QString errorText(const std::exception_ptr& error);

} // namespace corvane

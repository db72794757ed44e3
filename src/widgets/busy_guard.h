#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Marks its owner busy for as long as it lives: `mark(true)` at once and `mark(false)` when
// it leaves its scope, on every path out of it, unless the owner has been destroyed by
// then. In a coroutine it ends with the coroutine's body, after the last co_await.
class BusyGuard final {
public:
    BusyGuard(QObject* owner, std::function<void(bool)> mark)
        : _owner(owner)
        , _mark(std::move(mark))
    {
        _mark(true);
    }
    ~BusyGuard()
    {
        if (_owner)
            _mark(false);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    BusyGuard(BusyGuard&&) = delete;
    BusyGuard& operator=(BusyGuard&&) = delete;

private:
    QPointer<QObject> _owner;
    std::function<void(bool)> _mark;
};

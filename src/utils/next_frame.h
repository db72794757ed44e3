#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

// Runs fn after the events already queued, in order; dropped when context is destroyed first.
template <typename Fn> void afterNextFrame(QObject* context, Fn&& fn)
{
    QTimer::singleShot(0, context, std::forward<Fn>(fn));
}

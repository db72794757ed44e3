#pragma once

class QObject;
class QWidget;

// False once the object, or the page it lies on, was dropped from the frame's stack (it may
// still await its deferred deletion) or destroyed.
bool isMounted(const QObject* object);
// From now on isMounted is false for the page and everything on it.
void markDropped(QWidget* page);

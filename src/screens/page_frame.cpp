/*
 * Finds a widget's frame by climbing its parents, and forwards the mounted check.
 */
#include "screens/page_frame.h"

#include "widgets/mounted.h"

PageFrame* PageFrame::of(const QWidget* widget)
{
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<PageFrame*>(w))
            return frame;
    }
    return nullptr;
}

bool PageFrame::isMounted(const QObject* object)
{
    // Without the leading :: this method would call itself.
    return ::isMounted(object);
}

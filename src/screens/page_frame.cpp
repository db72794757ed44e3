#include "screens/page_frame.h"

#include "core/errors.h"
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
    return ::isMounted(object);
}

SessionHandle PageFrame::sessionOf(const QWidget* widget)
{
    if (PageFrame* frame = of(widget))
        return frame->session();
    throw corvane::Error(QStringLiteral("页面不在应用窗口中"));
}

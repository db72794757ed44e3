/*
 * Marks a dropped page with a dynamic property and looks for that mark up the parent chain, so
 * whatever lies on the page counts as dropped too.
 */
#include "widgets/mounted.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* droppedProperty = "corvaneRouteDropped";

} // namespace

bool isMounted(const QObject* object)
{
    if (!object)
        return false;
    for (const QObject* o = object; o; o = o->parent()) {
        if (o->property(droppedProperty).toBool())
            return false;
    }
    return true;
}

void markDropped(QWidget* page)
{
    page->setProperty(droppedProperty, true);
}

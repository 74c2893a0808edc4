#include "foundation/ListingHold.h"

#include "foundation/AppEvents.h"
#include "foundation/SessionEnd.h"

#include <QCoreApplication>

#include <algorithm>

void ListingHold::End()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    std::vector<QPointer<QObject>> panes;
    panes.swap(panes_);
    if (SessionEnding())
        return;
    // Posted, so that the caller of the work (an action that clears its
    // selection afterwards) is done before the pane decides.
    for (const QPointer<QObject>& pane : panes)
        if (pane)
            QCoreApplication::postEvent(pane, new appevent::AppEvent(appevent::ListRefresh, 1, 0));
}

bool ListingHold::Defer(QObject* pane)
{
    if (!Held())
        return false;
    if (std::find(panes_.begin(), panes_.end(), pane) == panes_.end())
        panes_.emplace_back(pane);
    return true;
}

ListingHold& Listings()
{
    static ListingHold hold;
    return hold;
}

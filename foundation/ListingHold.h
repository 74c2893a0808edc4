#pragma once
// While an archiver library works for the window (archive/ArchiverProgress.h:
// its call on a thread of its own, the modal progress window on the GUI
// thread), the window's event loop runs on: it paints, its timers tick, the
// logs and the thread list follow the other jobs, and the progress window
// answers its stop. What waits is a pane's listing: the library that works
// answers busy to a listing of its own (a pane would take that for a folder
// that is not there), and any other would begin a second library work
// inside the first. So a refresh that reaches a pane meanwhile (a change its
// folder's watch saw, a refresh another job's end asked for) is held here
// and handed back once the work ends, once per pane: the pane gets its
// refresh message (appevent::ListRefresh) then and decides as for any
// other. At the session's end (foundation/SessionEnd.h) nothing held is
// handed back. GUI thread only.
#include <QPointer>

#include <vector>

class QObject;

class ListingHold {
public:
    // A library's work begins and ends; works nest.
    void Begin() { ++depth_; }
    void End();
    bool Held() const { return depth_ > 0; }
    // Keeps pane's refresh for the end of the work under way: true when
    // there is one (pane lists then), false when the pane may list now.
    bool Defer(QObject* pane);

private:
    int depth_ = 0;
    std::vector<QPointer<QObject>> panes_;
};

ListingHold& Listings();

// The hold for one library work, from construction to destruction.
class HeldListings {
public:
    HeldListings() { Listings().Begin(); }
    ~HeldListings() { Listings().End(); }
    HeldListings(const HeldListings&) = delete;
    HeldListings& operator=(const HeldListings&) = delete;
};

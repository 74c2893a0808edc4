#pragma once
// One work of the window's own that may wait long (a call into an archiver
// library, a pane's FTP connect and listing) run where the window stays
// alive: on a thread of its own, while the GUI thread shows the progress
// window (Questions().ShowWorkProgress) with the work's text. The window's
// stop (its button, Esc, its close) asks the work to stop, and so does the
// session's end (foundation/SessionEnd.h), heard at the window's next look
// since its event loop turns. A pane's refresh meanwhile waits for the end
// (foundation/ListingHold.h, held for the whole run). The work begins once
// the window first looks at it, so a stop asked before that is the first
// thing it hears; whatever the window answers, RunWindowWork returns only
// once the work has ended. GUI thread only; works nest.
#include <QString>

#include <functional>

struct WindowWork {
    std::function<void()> Run;         // the work, on its own thread
    std::function<void()> Stop;        // asks it to stop; from the GUI thread
    std::function<QString()> Progress; // the window's text, asked from the GUI thread
};

// Runs work as above: true when the window or the session's end asked it
// to stop (it may have ended first). An exception of Run passes on.
bool RunWindowWork(const WindowWork& work);

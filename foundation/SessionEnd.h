#pragma once
// The end of the session (a log-out, a shutdown: SIGTERM, SIGHUP, SIGINT)
// closes the program as its close box does, with nobody left to answer it.
// From then on the work under way stops as by its stop button (an
// archiver's work at its library's next report, archive/ArchiverProgress.h),
// nothing held back for later is begun, and no stop or error is shown in a
// box, nor asked: a box would keep the process alive until someone clicked
// it, and the session would end it by a kill, leaving behind what the
// program removes at its exit. The logs keep what a box would have said;
// what a question would have decided is left as it is (changed copies of
// archive entries stay). Begun once, on the GUI thread; asked from any
// thread.

// The session ends from now on.
void EndSession();
bool SessionEnding();
// Back to a running session. For tests.
void ResetSessionEnd();

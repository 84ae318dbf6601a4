#pragma once

// While a scan runs the desktop is asked to hold off what would interrupt
// it: the session's screen saver, through the freedesktop screen-saver
// service (an inhibition released by the cookie it handed out), and the
// system's idle sleep, through logind's inhibitor lock "sleep:idle" (held
// for as long as the descriptor it handed out stays open).
//
// Each request waits a bounded time for its answer. Without a bus, or
// without the service on it, the program goes on scanning and the log says
// why. Holding twice holds once; releasing what is not held does nothing.
namespace desktop {

bool holdOffScreenSaver();
void releaseScreenSaver();
bool screenSaverHeldOff();

bool holdOffIdleSleep();
void releaseIdleSleep();
bool idleSleepHeldOff();

} // namespace desktop

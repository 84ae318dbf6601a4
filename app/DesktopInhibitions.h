#pragma once

// While a scan runs the desktop is asked to hold off what would interrupt
// it: the session's screen saver, through the freedesktop screen-saver
// service (an inhibition released by the cookie it handed out), and the
// system's idle sleep, through logind's inhibitor lock "sleep:idle" (held
// for as long as the descriptor it handed out stays open).
//
// The requests never wait for the desktop: each is sent, and the hold comes
// with the answer on the calling thread's event loop (the interface thread's).
// Without a bus, without the service on it, or without an answer, the
// program goes on scanning and the log says why. Holding twice holds once;
// releasing what is not held does nothing, and a hold that is answered after
// its release is given back as it comes. Interface thread only.
namespace desktop {

// False when there is no bus to ask (logged); true once the request is on
// its way or the hold is there.
bool holdOffScreenSaver();
void releaseScreenSaver();
// Whether the desktop has answered with the hold (and it is not released).
bool screenSaverHeldOff();

bool holdOffIdleSleep();
void releaseIdleSleep();
bool idleSleepHeldOff();

} // namespace desktop

#pragma once

namespace testsupport {

// GUI and GL tests call this first. Without a usable X display it fails the
// test loudly instead of skipping it: the test command starts Xvfb, so a
// missing display is a broken test environment, not a reason to pass.
void requireDisplay();

// Moves this process onto an X server of its own (Xvfb), started for it and
// ended with it; keeps DISPLAY as it is when none can be started. Windows,
// grabs, focus and input of tests run side by side then never meet. Call
// from the main thread before anything opens the display; later calls do
// nothing.
void useDisplayOfItsOwn();

} // namespace testsupport

#pragma once

namespace testsupport
{
// Readies the X display the tests share (the test runner's Xvfb, no window manager) before the
// framework opens it. Does nothing without a display.
//
// - Atoms such as WM_PROTOCOLS exist only once a window manager has run. The framework looks
//   them up "only if exists" and then sets window properties with the resulting None atom; the
//   server answers BadAtom, which Xlib's default handler turns into an exit. The atoms are
//   created up front, on a connection that stays open so the server never resets and forgets them.
// - Test processes run side by side on one display. A window of another process can vanish
//   while the framework walks the window tree; that BadWindow is ignored, as the framework's own
//   handler in an application ignores every X error. Any other error still ends the test.
void prepareTestDisplay();
} // namespace testsupport

#pragma once

namespace testsupport
{
// On an X server that has never seen a window manager (a bare Xvfb), atoms such as
// WM_PROTOCOLS do not exist yet. The framework looks them up with "only if exists" and then
// sets window properties with the resulting None atom, which the server answers with BadAtom
// and the default error handler turns into an exit. Creating the atoms up front, on a
// connection that stays open (so the server never resets and forgets them), lets desktop
// windows such as popup menus open under the test runner's Xvfb. Does nothing without a display.
void ensureWindowManagerAtoms();
} // namespace testsupport

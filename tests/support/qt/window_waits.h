// How long a test waits for a window's state on a real X server (exposed, framed by the window
// manager). It bounds a wait for a state that comes, it is never a pause: the wait ends as soon
// as the state is there. On a loaded machine (CI runs every suite at once) the X server and the
// window manager can keep a window from its first expose for seconds, and Qt's default bound of
// 5 s failed there; the tests' own ctest timeout is 60 s.
#pragma once

namespace talvek::test {

inline constexpr int kWindowStateWaitMs = 30000;

}  // namespace talvek::test

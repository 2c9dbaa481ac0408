// How the Win32 layer meets failure.  The core throws nothing: where an
// allocation may fail with a result the program defines (a picture that does
// not load, a window that does not open, the open request's reply 4, an
// arrangement that moves nothing, a shape that is not made) it allocates
// without throwing and takes that result.  What is left - a standard
// container of this layer running out of memory - must still never unwind
// into the window system, whose frames know nothing of C++ exceptions: every
// window procedure runs its message through guardedMessage, which ends that
// one message with `fallback` and leaves the program running.
#pragma once

#include <windows.h>

template <typename Handle>
LRESULT guardedMessage(LRESULT fallback, Handle handle) noexcept {
  try {
    return handle();
  } catch (...) {
    return fallback;
  }
}

#pragma once

#include <windows.h>

namespace window_win32 {

// The system's message font at `dpi`, `pixels` high at 96 dots per inch; the caller deletes it.
HFONT createMessageFont(UINT dpi, int pixels);

}  // namespace window_win32

// The tray's picture: the RGBA square of the window icon, scaled to the size the notification
// area asks for, as an icon. Without it the system would stretch one fixed bitmap on a screen
// of another scale.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

#include "base/result.hpp"

namespace quillet {

// The small-icon size at the scale of the screen the window is on (the notification area's own:
// a hidden window stands at the primary screen's corner). Windows before 10 1607 have one scale
// for every screen.
int notification_icon_size(HWND window);

// A square of `from` pixels as one of `to` pixels, each new pixel the average of the area it
// covers, the colours weighted by their alpha so that transparent pixels darken nothing.
std::vector<unsigned char> scale_rgba(std::span<const unsigned char> rgba, int from, int to);

// An icon of `wanted` pixels from a square of `size` RGBA pixels. Every handle made on the way is
// freed, also on a failure.
Result<HICON> icon_from_rgba(std::span<const unsigned char> rgba, int size, int wanted);

}  // namespace quillet

// The demo's window: the plug-in draws the picture into its top-left part,
// the host keeps a status strip of 20 rows below it (the rows the plug-in's
// stretched output leaves to the host).
#pragma once

#include <windows.h>

namespace demo {

constexpr int status_height = 20;

// Creates and shows the window with room for the picture at `scale`.
HWND create_demo_window(int scale, bool interactive);
// Gives the window a client area of 240 x 160 times `scale` plus the strip.
void fit_window(HWND window, int scale);
// The part of the client area that the plug-in draws at the current scale.
RECT picture_rect(HWND window, int scale);
// Redraws the status strip with the current scene and the given text.
void set_status(HWND window, const char* text);

} // namespace demo

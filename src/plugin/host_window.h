// The host's window and the device context the frames are drawn through.
#pragma once

#include "platform/platform.h"

// Makes `window` the host window and takes its device context, giving back
// the one held for the window before.  A null window takes none: nothing is
// drawn until the host names one.
void name_host_window(pt_window window);
// Gives back the device context, if the window it belongs to still exists
// (a destroyed window's contexts are the system's again, and may already
// serve another window).
void release_window_dc();

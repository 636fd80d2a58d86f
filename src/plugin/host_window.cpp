/*
 * Keeps host_window and window_dc paired, so that a context goes back to the window it came from.
 */
#include "plugin/host_window.h"

#include "plugin/state.h"

void name_host_window(pt_window window) {
    if (window == host_window && window_dc != nullptr) return;
    // Must come before host_window changes, as it releases against the old window.
    release_window_dc();
    host_window = window;
    window_dc = window != nullptr ? pt_get_dc(window) : nullptr;
}

void release_window_dc() {
    if (window_dc != nullptr && pt_window_exists(host_window)) pt_release_dc(host_window, window_dc);
    window_dc = nullptr;
}

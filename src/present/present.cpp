// Frame presentation: the frame-end notice, frame skipping, the colour
// conversion, pacing and the blit into the host's window.
#include "present/present.h"

#include <cstring>

#include "platform/platform.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "present/convert.h"
#include "present/pacing.h"
#include "ui/settings.h"

namespace {

// The rows at the bottom of the client area that the stretched picture
// leaves to the host.
constexpr int32_t stretch_bottom_margin = 20;

// A top-down 16-bit picture of the frame's size whose colour masks (set by
// gpu_reset) put red in the low five bits.
void fill_bitmap_header() {
    pt_bitmap_header& h = frame_bitmap_info.header;
    std::memset(&h, 0, sizeof h);
    h.biSize = sizeof(pt_bitmap_header);
    h.biWidth = screen_width;
    h.biHeight = -screen_height;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = pt_bi_bitfields;
}

} // namespace

// The skip counter counts the frames ended since the last presented one.
bool frame_is_composed() { return skip_counter == gpu_settings.frameskip; }

// A frameskip lowered below the counter presents at once.
bool frame_will_be_presented() { return skip_counter >= gpu_settings.frameskip; }

// The counter starts again at a presented frame, and only there.
bool frame_was_presented() { return skip_counter == 0; }

bool picture_is_stretched() { return gpu_settings.output_scale != 1; }

int32_t stretched_picture_rows(const pt_rect& client) { return client.bottom - stretch_bottom_margin; }

void gpu_present_frame() {
    host_notify(host_notice_frame_end, 0);
    const bool presented = frame_will_be_presented();
    skip_counter += 1;
    if (!presented) return;
    skip_counter = 0;

    const uint16_t* picture = frame_buffer;
    if (gpu_settings.truncate_colors != 0) {
        gpu_convert_frame();
        picture = aux_buffer;
    }

    if (gpu_settings.limit_fps != 0) gpu_pace_frame();

    // A host that named no window gets no picture (the device context of no
    // window would be the whole screen's).
    if (window_dc == nullptr) return;

    fill_bitmap_header();
    pt_get_client_rect(host_window, &client_rect);

    if (!picture_is_stretched()) {
        pt_set_dib_to_device(window_dc, 0, 0, screen_width, screen_height, 0, 0, 0, screen_height, picture,
                             &frame_bitmap_info);
    } else {
        // Stretched over the client area but its bottom rows; a client area
        // no higher than those rows gets nothing.
        const int32_t height = stretched_picture_rows(client_rect);
        if (height > 0) {
            pt_stretch_dib(window_dc, 0, 0, client_rect.right, height, 0, 0, screen_width, screen_height, picture,
                           &frame_bitmap_info);
        }
    }
}

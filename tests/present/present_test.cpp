// Frame presentation: the frame-end notice, frame skipping, the bitmap
// header and the blit into the host's window surface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/state.h"
#include "present/present.h"
#include "render/render_state.h"
#include "support/fixture.h"
#include "ui/settings.h"

namespace {

// Checks what happens at a frame's end: the host gets its notice (kind 1, code 0x203),
// skip_counter is held against the frameskip setting, and for a presented frame the client area is
// read, the bitmap header rebuilt and frame_buffer drawn into the window surface. Tests call
// gpu_present_frame directly or drive whole frames line by line, then compare the surface with
// pictures computed by pattern and shown. Surfaces are filled with this value beforehand, so that
// untouched pixels can be told from drawn ones.
constexpr uint32_t sentinel = 0x00123456;

// What the surface shows for an RGB555 pixel: each 5-bit channel widened to
// 8 bits by repeating its top bits.
uint32_t shown(uint16_t p) {
    // 31 becomes 248 + 7 = 255 and 0 stays 0, so the full 8-bit range is reached.
    auto widen = [](uint32_t v) { return (v << 3) | (v >> 2); };
    // The lowest channel lands in the highest byte: 0x001F is shown as 0x00FF0000. Bit 15 is
    // dropped.
    return widen(p & 31) << 16 | widen((p >> 5) & 31) << 8 | widen((p >> 10) & 31);
}

// A picture in which every pixel differs from its neighbours, bit 15 set in
// some of them.
uint16_t pattern(int x, int y) { return static_cast<uint16_t>(x * 0x0421 + y * 0x1357 + ((x + y) % 5 == 0 ? 0x8000 : 0)); }

class present_test : public plugin_test {
protected:
    void SetUp() override {
        // The base set-up has to come first: frame_buffer exists only after a start, and a
        // gpu_reset would wipe the pattern written below.
        plugin_test::SetUp();
        gpu_settings.limit_fps = 0; // pacing has its own tests
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x) frame_buffer[y * 240 + x] = pattern(x, y);
        fill_surface(host.surface, sentinel);
    }

    static void fill_surface(pixtrel_surface& s, uint32_t value) {
        for (int i = 0; i < s.width * s.height; ++i) s.pixels[i] = value;
    }
    uint32_t surface_at(int x, int y) const { return host.surface.pixels[y * host.surface.width + x]; }
    // The surface object keeps its address, so the plug-in's window pointer stays valid while size
    // and pixels change. Tests that resize in a loop also rely on make_surface restarting
    // blit_count.
    void resize_surface(int width, int height) {
        make_surface(host.surface, host.surface_pixels, width, height);
        fill_surface(host.surface, sentinel);
    }
};

// Records what the plug-in state looks like when the frame-end notice
// arrives, then answers as the test host does.
struct notice_snapshot {
    int32_t skip_counter;
    int32_t layers_drawn;
    uint32_t blit_count;
};
// Global because snapshot_query is handed over as a plain function pointer and cannot carry state;
// a test clears it before use.
std::vector<notice_snapshot> snapshots;

pixtrel_value PIXTREL_STDCALL snapshot_query(int32_t kind, int32_t code, pixtrel_value value, pixtrel_value zero) {
    if (kind == 1 && code == 0x203) snapshots.push_back({skip_counter, layers_drawn, current_host->surface.blit_count});
    // Passing the call on keeps host.calls complete, so the notices can still be counted there.
    return test_host_query(kind, code, value, zero);
}

TEST_F(present_test, the_notice_comes_first_at_every_frame_end) {
    gpu_settings.frameskip = 2;
    host_query = snapshot_query;
    snapshots.clear();
    for (int frame = 0; frame < 6; ++frame) {
        for (int line = 0; line < 227; ++line) gpu_hblank(), gpu_advance_line();
        gpu_hblank();
        // Set after the last hblank and before the last advance, so that drawing a line cannot
        // change the value the notice is expected to see.
        layers_drawn = 3;
        gpu_advance_line(); // the frame's end: gpu_present_frame, then the compositor's count cleared
        EXPECT_EQ(layers_drawn, 0) << "cleared at every frame end, skipped or not";
    }
    ASSERT_EQ(snapshots.size(), 6u);
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        // Before the counter moves, before layers_drawn is cleared and before
        // this frame's blit.
        EXPECT_EQ(snapshots[frame].skip_counter, frame % 3);
        EXPECT_EQ(snapshots[frame].layers_drawn, 3);
        // Frame 2 is the first one presented, but its own notice still sees 0 blits; frame 3 sees
        // 1.
        EXPECT_EQ(snapshots[frame].blit_count, static_cast<uint32_t>(frame / 3));
    }
    EXPECT_EQ(host.count(1, 0x203), 6u);
    for (const host_call& c : host.calls) {
        // Queries of other kinds may be logged too, and the zero arguments are required only of
        // notices.
        if (c.kind != 1) continue;
        EXPECT_EQ(c.value, 0u);
        EXPECT_EQ(c.zero, 0u);
    }
}

TEST_F(present_test, frameskip_presents_every_n_plus_first_frame) {
    for (int frameskip : {0, 1, 5}) {
        SCOPED_TRACE(frameskip);
        gpu_settings.frameskip = frameskip;
        // The reset sets skip_counter to 0, so each setting starts a new cycle. It calls the host
        // itself, which is why the log is cleared after it.
        gpu_reset();
        host.calls.clear();
        host.surface.blit_count = 0;
        for (int frame = 1; frame <= 60; ++frame) {
            run_frame();
            ASSERT_EQ(host.count(1, 0x203), static_cast<std::size_t>(frame));
            // At frameskip 5, frames 1 to 5 give 0 blits, frame 6 the first and frame 60 the
            // tenth.
            ASSERT_EQ(host.surface.blit_count, static_cast<uint32_t>(frame / (frameskip + 1))) << "frame " << frame;
            ASSERT_EQ(skip_counter, frame % (frameskip + 1));
        }
    }
}

TEST_F(present_test, lowering_frameskip_below_the_counter_presents_the_next_frame) {
    gpu_settings.frameskip = 5;
    for (int frame = 0; frame < 3; ++frame) gpu_present_frame();
    ASSERT_EQ(skip_counter, 3);
    ASSERT_EQ(host.surface.blit_count, 0u);

    gpu_settings.frameskip = 1;
    // The counter is at 3 and the setting at 1. A test for equality would miss this and never
    // present again until the counter wrapped, so passing the setting has to count as reaching it.
    gpu_present_frame();
    EXPECT_EQ(host.surface.blit_count, 1u) << "the counter has passed the new setting";
    EXPECT_EQ(skip_counter, 0);
    // From then on the new cycle: every second frame.
    for (int frame = 1; frame <= 6; ++frame) {
        gpu_present_frame();
        EXPECT_EQ(host.surface.blit_count, static_cast<uint32_t>(1 + frame / 2));
    }
}

// Mode 3 shows video RAM as it stands when each line is composed, so the
// picture tells which frame was rendered last.
class rendered_frames_test : public present_test {
protected:
    void SetUp() override {
        present_test::SetUp();
        set_io16(0x000, 3);
        // Zero stands for no picture yet, which is what rendered() must return until the first
        // presented frame.
        std::memset(frame_buffer, 0, 240 * 160 * 2); // nothing rendered yet
    }
    // Video RAM in one colour, then one whole frame.
    void frame_in(uint16_t colour) {
        // Callers use the frame number as the colour, so a single pixel read back names the frame
        // it was rendered in.
        auto* vram = reinterpret_cast<uint16_t*>(memory());
        for (int i = 0; i < 240 * 160; ++i) vram[i] = colour;
        run_frame();
    }
    uint16_t rendered() const { return frame_buffer[120 * 240 + 77]; }
};

TEST_F(rendered_frames_test, with_frameskip_5_only_the_presented_frames_are_rendered) {
    gpu_settings.frameskip = 5;
    for (int frame = 1; frame <= 18; ++frame) {
        frame_in(static_cast<uint16_t>(frame));
        // Frames 1 to 5 give 0, the cleared buffer; frame 17 gives 12, since the five skipped
        // frames leave the last picture in place.
        const int last_presented = frame / 6 * 6;
        EXPECT_EQ(rendered(), last_presented) << "frame " << frame;
        EXPECT_EQ(host.surface.blit_count, static_cast<uint32_t>(frame / 6));
        if (last_presented != 0) {
            EXPECT_EQ(surface_at(5, 5), shown(static_cast<uint16_t>(last_presented)));
        }
    }
}

TEST_F(rendered_frames_test, a_lowered_frameskip_shows_the_last_rendered_picture_once_more) {
    gpu_settings.frameskip = 5;
    for (int frame = 1; frame <= 9; ++frame) frame_in(static_cast<uint16_t>(frame));
    // Frame 6 was presented and frames 7 to 9 moved the counter to 3.
    ASSERT_EQ(skip_counter, 3);
    gpu_settings.frameskip = 1;
    frame_in(10); // not rendered (the counter is not 1), but presented
    EXPECT_EQ(host.surface.blit_count, 2u);
    EXPECT_EQ(surface_at(5, 5), shown(6));
    // Frame 10 put the counter back to 0, so frame 11 is skipped and frame 12 completes the cycle
    // of two.
    frame_in(11);
    frame_in(12); // the new cycle: rendered and presented
    EXPECT_EQ(host.surface.blit_count, 3u);
    EXPECT_EQ(surface_at(5, 5), shown(12));
}

TEST_F(present_test, skipped_frames_touch_neither_the_window_nor_the_header) {
    gpu_settings.frameskip = 1;
    gpu_settings.truncate_colors = 1;
    // The header, client_rect and aux_buffer get recognisable values that a presented frame would
    // overwrite. 0xBEEF has bit 15 set, which the colour conversion clears in its results, so it
    // cannot be mistaken for a converted pixel.
    std::memset(&frame_bitmap_info.header, 0xAB, sizeof frame_bitmap_info.header);
    client_rect = {1, 2, 3, 4};
    for (int i = 0; i < 38400; ++i) aux_buffer[i] = 0xBEEF;
    gpu_present_frame();
    EXPECT_EQ(host.surface.blit_count, 0u);
    EXPECT_EQ(frame_bitmap_info.header.biSize, 0xABABABABu);
    EXPECT_EQ(client_rect.right, 3);
    EXPECT_EQ(aux_buffer[0], 0xBEEF) << "no conversion for a skipped frame";
}

TEST_F(present_test, header_is_cleared_and_refilled_before_every_blit) {
    frame_bitmap_info.masks[0] = 0x11;
    frame_bitmap_info.masks[1] = 0x22;
    frame_bitmap_info.masks[2] = 0x33;
    // Scale 1 and the stretch are separate ways to draw, and the header must be rebuilt for both.
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        gpu_settings.output_scale = scale;
        std::memset(&frame_bitmap_info.header, 0xAB, sizeof frame_bitmap_info.header);
        gpu_present_frame();
        const pt_bitmap_header& h = frame_bitmap_info.header;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 240);
        EXPECT_EQ(h.biHeight, -160) << "top-down";
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 16);
        // Compression 3 is BI_BITFIELDS: the channel layout is read from the three masks that
        // follow the header.
        EXPECT_EQ(h.biCompression, 3u);
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biYPelsPerMeter, 0);
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(h.biClrImportant, 0u);
        // The masks behind the header belong to gpu_reset.
        EXPECT_EQ(frame_bitmap_info.masks[0], 0x11u);
        EXPECT_EQ(frame_bitmap_info.masks[1], 0x22u);
        EXPECT_EQ(frame_bitmap_info.masks[2], 0x33u);
    }
}

TEST_F(present_test, scale_1_draws_the_frame_at_the_top_left_and_nothing_else) {
    gpu_present_frame();
    EXPECT_EQ(host.surface.blit_count, 1u);
    EXPECT_EQ(host.surface.last_blit_kind, PIXTREL_BLIT_NATURAL);
    EXPECT_EQ(host.surface.last_dest_width, 240);
    EXPECT_EQ(host.surface.last_dest_height, 160);
    long wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The sentinel cannot pass for a drawn pixel: its top byte is 0x12, while widening
            // gives 0x10 for 2 and 0x18 for 3.
            const uint32_t want = (x < 240 && y < 160) ? shown(pattern(x, y)) : sentinel;
            wrong += surface_at(x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The client area is read at every presented frame, whatever the scale.
    EXPECT_EQ(client_rect.right, 640);
    EXPECT_EQ(client_rect.bottom, 480);
}

TEST_F(present_test, other_scales_stretch_over_the_client_area_but_its_bottom_20_rows) {
    // The expected height is the client height less 20, so 251 rows leave 231, and the width is
    // used whole.
    struct geometry {
        int scale, width, height, dest_width, dest_height;
    };
    const geometry cases[] = {
        {2, 480, 340, 480, 320}, // twice the size
        {2, 240, 180, 240, 160}, // the natural size, through the stretch
        {2, 500, 251, 500, 231}, // any window size
        {2, 100, 21, 100, 1},    // one row left
        {3, 480, 340, 480, 320}, // any scale but 1 stretches
        {0, 480, 340, 480, 320},
    };
    for (const geometry& g : cases) {
        SCOPED_TRACE(testing::Message() << g.scale << " in " << g.width << "x" << g.height);
        gpu_settings.output_scale = g.scale;
        resize_surface(g.width, g.height);
        gpu_present_frame();
        ASSERT_EQ(host.surface.blit_count, 1u);
        EXPECT_EQ(host.surface.last_blit_kind, PIXTREL_BLIT_STRETCH);
        EXPECT_EQ(host.surface.last_dest_width, g.dest_width);
        EXPECT_EQ(host.surface.last_dest_height, g.dest_height);
        long wrong = 0;
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // Each target pixel takes the source pixel found by truncating division: at 480 x
                // 320, x = 479 reads column 239 and y = 319 reads row 159.
                const uint32_t want = y < g.dest_height
                                          ? shown(pattern(x * 240 / g.dest_width, y * 160 / g.dest_height))
                                          : sentinel;
                wrong += surface_at(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(present_test, a_client_area_of_20_rows_or_less_gets_nothing_at_scale_2) {
    gpu_settings.output_scale = 2;
    // The heights leave 0, -15 and -20 rows for the picture, so a negative result is covered as
    // well as an empty one.
    for (int height : {20, 5, 0}) {
        SCOPED_TRACE(height);
        resize_surface(300, height);
        gpu_present_frame();
        EXPECT_EQ(host.surface.blit_count, 0u);
        EXPECT_EQ(client_rect.bottom, height) << "the client area is still read";
        for (int i = 0; i < 300 * height; ++i) ASSERT_EQ(host.surface.pixels[i], sentinel);
    }
}

TEST_F(present_test, the_stretch_follows_the_window_size_at_every_frame) {
    gpu_settings.output_scale = 2;
    const int sizes[][2] = {{480, 340}, {320, 200}, {640, 480}};
    for (const auto& size : sizes) {
        // Only the dimensions change; the pixel storage stays as allocated, and none of these
        // sizes needs more than the fixture's 640 x 480.
        host.surface.width = size[0];
        host.surface.height = size[1];
        gpu_present_frame();
        EXPECT_EQ(host.surface.last_dest_width, size[0]);
        EXPECT_EQ(host.surface.last_dest_height, size[1] - 20);
    }
}

TEST_F(present_test, a_new_window_gets_the_pictures_at_its_own_size) {
    pixtrel_surface other{};
    std::vector<uint32_t> other_pixels;
    make_surface(other, other_pixels, 200, 100);
    fill_surface(other, sentinel);
    fill_surface(host.surface, sentinel);
    gpu_set(0x500, reinterpret_cast<pixtrel_value>(&other), 0);

    gpu_settings.output_scale = 2;
    gpu_present_frame();
    EXPECT_EQ(other.blit_count, 1u);
    EXPECT_EQ(other.last_dest_width, 200);
    EXPECT_EQ(other.last_dest_height, 80);
    // The last pixel of the 200 x 80 picture reads column 199 * 240 / 200 = 238 and row 158. The
    // next check is the first pixel of the strip below, which stays untouched.
    EXPECT_EQ(other_pixels[79 * 200 + 199], shown(pattern(199 * 240 / 200, 79 * 160 / 80)));
    EXPECT_EQ(other_pixels[80 * 200], sentinel);

    gpu_settings.output_scale = 1;
    gpu_present_frame();
    EXPECT_EQ(other.blit_count, 2u);
    EXPECT_EQ(other_pixels[0], shown(pattern(0, 0)));
    EXPECT_EQ(host.surface.blit_count, 0u) << "the first window is no longer drawn into";
    for (uint32_t p : host.surface_pixels) ASSERT_EQ(p, sentinel);
}

TEST_F(present_test, with_no_window_named_nothing_is_drawn_or_asked) {
    // A zero value takes the window away. The frame-end notice does not depend on one and must
    // still be sent.
    gpu_set(0x500, 0, 0);
    gpu_present_frame();
    EXPECT_EQ(host.surface.blit_count, 0u);
    EXPECT_EQ(host.count(1, 0x203), 1u) << "the frame still ends for the host";
}

} // namespace

// Frame presentation of the real DLL and of its debug twin: frames driven
// through the exports (a mode 3 bitmap written into video RAM), the host
// window read back with BitBlt at 1x and stretched, and the pacing seen
// through the DLL's own imports of QueryPerformanceCounter and GetClientRect.
// The debug DLL must also find nothing wrong with this host.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debug_dll.h"
#include "dll_host.h"
#include "dll_imports.h"

namespace {

// ----------------------------------------------------------------- imports

// What the DLL's counter readings and client-area queries were.
int counter_reads = 0;
LONGLONG last_reading = 0;
int client_rect_calls = 0;

BOOL WINAPI watched_counter(LARGE_INTEGER* value) {
    const BOOL ok = QueryPerformanceCounter(value);
    ++counter_reads;
    last_reading = value->QuadPart;
    return ok;
}

BOOL WINAPI watched_client_rect(HWND window, RECT* rect) {
    ++client_rect_calls;
    return GetClientRect(window, rect);
}

// ------------------------------------------------------------------ window

HWND window = nullptr;       // what host_query names at gpu_init
HWND named_window = nullptr; // what it answers for 0x500 (the same unless a test changes it)
int frame_end_notices = 0;

uint32_t __stdcall query(int32_t kind, int32_t code, uint32_t value, uint32_t zero) {
    (void)value;
    (void)zero;
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(named_window));
    if (kind == 1 && code == 0x203) ++frame_end_notices;
    return 0;
}

void pump_messages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// The client area as 0x00RRGGBB pixels, top row first.
std::vector<uint32_t> read_client(HWND w, int width, int height) { return read_window_pixels(w, 0, 0, width, height); }

// ------------------------------------------------------------------ dialog

constexpr int id_limit_fps = 1001;
constexpr int id_scale_2x = 1010;

// ------------------------------------------------------------------ picture

// The mode 3 picture: every pixel different from its neighbours, bit 15 set
// in some (it is no part of any colour).
uint16_t pattern(int x, int y) {
    return static_cast<uint16_t>((x * 0x0421 + y * 0x1357) ^ ((x + y) % 3 == 0 ? 0x8000 : 0));
}

uint32_t shown(uint16_t p) {
    auto widen = [](uint32_t v) { return (v << 3) | (v >> 2); };
    return widen(p & 31) << 16 | widen((p >> 5) & 31) << 8 | widen((p >> 10) & 31);
}

class present_host : public ::testing::TestWithParam<const char*> {
protected:
    static constexpr int client_width = 480;
    static constexpr int client_height = 340;

    void SetUp() override {
        if (window == nullptr) window = create_host_window(client_width, client_height, "pixtrel present test");
        named_window = window;
        pump_messages();
        if (is_debug_dll(GetParam())) folder = std::make_unique<debug_folder>();
        ASSERT_TRUE(load_dll(dll, GetParam())) << GetParam() << " or one of its exports is missing";
        ASSERT_NE(hook_import(dll.module, "kernel32.dll", "QueryPerformanceCounter",
                              reinterpret_cast<void*>(&watched_counter)),
                  nullptr);
        ASSERT_NE(hook_import(dll.module, "user32.dll", "GetClientRect", reinterpret_cast<void*>(&watched_client_rect)),
                  nullptr);
        ASSERT_EQ(dll.init(query), 1);
        ASSERT_EQ(dll.reset(), 1);
        uint8_t* memory = dll.memory();
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 240; ++x) {
                const uint16_t p = pattern(x, y);
                std::memcpy(memory + 480 * y + 2 * x, &p, 2);
            }
        }
        const uint16_t mode3 = 3;
        std::memcpy(memory + 0x1D000, &mode3, 2);
        frame_end_notices = 0;
        counter_reads = 0;
        client_rect_calls = 0;
    }
    void TearDown() override {
        if (dll.module != nullptr && dll.close != nullptr) dll.close();
        dll.unload();
        if (folder != nullptr) expect_no_findings(folder->log(), "the presentation host");
    }

    // Pixels of the client area that differ from `expected(x, y)`.
    template <typename F>
    long differences(const std::vector<uint32_t>& picture, int width, int height, F expected, std::string& first) {
        long wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t want = expected(x, y), got = picture[y * width + x];
                if (got == want) continue;
                if (wrong++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): got %06x, want %06x", x, y, got, want);
                    first = text;
                }
            }
        }
        return wrong;
    }

    pixtrel_dll dll;
    std::unique_ptr<debug_folder> folder; // the debug DLL's log
};

TEST_P(present_host, a_frame_at_1x_shows_the_picture_exactly_at_the_top_left) {
    fill_client(window);
    dll.frame();
    EXPECT_EQ(frame_end_notices, 1);
    EXPECT_EQ(client_rect_calls, 1) << "the client area is read at every presented frame";
    const std::vector<uint32_t> picture = read_client(window, client_width, client_height);
    std::string first;
    const long wrong = differences(picture, client_width, client_height, [](int x, int y) {
        return x < 240 && y < 160 ? shown(pattern(x, y)) : fill_colour;
    }, first);
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

TEST_P(present_host, frames_are_paced_an_interval_apart_with_the_limit_and_not_held_without) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const LONGLONG interval_ticks = (1092 * frequency.QuadPart + 65535) / 65536;

    // The limit is on from the start: the last reading of each frame is the
    // one that let it through.
    std::vector<LONGLONG> passed;
    int frames_that_waited = 0;
    for (int frame = 0; frame < 35; ++frame) {
        counter_reads = 0;
        dll.frame();
        ASSERT_GE(counter_reads, 1);
        frames_that_waited += counter_reads > 1;
        passed.push_back(last_reading);
    }
    EXPECT_EQ(client_rect_calls, 35);
    LONGLONG shortest = LLONG_MAX;
    for (size_t k = 1; k < passed.size(); ++k) {
        EXPECT_GE((passed[k] - passed[k - 1]) * 65536 / frequency.QuadPart, 1092) << "frame " << k;
        if (passed[k] - passed[k - 1] < shortest) shortest = passed[k] - passed[k - 1];
    }
    // The host here runs far faster than 60 frames a second.
    EXPECT_GE(frames_that_waited, 30);
    std::printf("limit on: shortest interval %.3f ms (limit %.3f ms), %d of 35 frames waited\n",
                1e3 * shortest / frequency.QuadPart, 1e3 * interval_ticks / frequency.QuadPart, frames_that_waited);

    // "Limit fps" cleared in the dialog: the counter is not read at all.
    ASSERT_EQ(change_settings(dll, window, {id_limit_fps}), 0);
    counter_reads = 0;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int frame = 0; frame < 35; ++frame) dll.frame();
    QueryPerformanceCounter(&end);
    EXPECT_EQ(counter_reads, 0);
    EXPECT_EQ(client_rect_calls, 70);
    const LONGLONG elapsed = end.QuadPart - start.QuadPart;
    EXPECT_LT(elapsed, 35 * interval_ticks / 2) << "35 frames not held";
    std::printf("limit off: 35 frames in %.3f ms\n", 1e3 * elapsed / frequency.QuadPart);
}

TEST_P(present_host, at_2x_the_picture_is_stretched_over_the_client_area_but_its_bottom_20_rows) {
    ASSERT_EQ(change_settings(dll, window, {id_scale_2x}), 0);
    pump_messages();
    fill_client(window);
    dll.frame();
    const std::vector<uint32_t> picture = read_client(window, client_width, client_height);
    std::string first;
    // 480 x 320 is exactly twice the frame: each pixel becomes a 2 x 2 block.
    const long wrong = differences(picture, client_width, client_height, [](int x, int y) {
        return y < 320 ? shown(pattern(x / 2, y / 2)) : fill_colour;
    }, first);
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

TEST_P(present_host, a_new_window_named_by_the_host_gets_the_pictures_at_its_own_size) {
    ASSERT_EQ(change_settings(dll, window, {id_scale_2x}), 0);
    // Beside the first window, so that neither covers the other.
    HWND other = create_host_window(300, 220, "pixtrel present test, second window");
    SetWindowPos(other, nullptr, 560, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump_messages();
    dll.set(0x500, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(other)), 0);
    fill_client(window);
    fill_client(other);
    dll.frame();

    // Stretched to 300 x 200 in the new window, its bottom 20 rows left alone.
    const std::vector<uint32_t> second = read_client(other, 300, 220);
    long inside_fill = 0, below_drawn = 0;
    for (int y = 0; y < 220; ++y) {
        for (int x = 0; x < 300; ++x) {
            const uint32_t p = second[y * 300 + x];
            if (y < 200) inside_fill += p == fill_colour;
            else below_drawn += p != fill_colour;
        }
    }
    EXPECT_EQ(inside_fill, 0) << "the picture covers 300 x 200";
    EXPECT_EQ(below_drawn, 0);
    EXPECT_EQ(second[0], shown(pattern(0, 0)));
    EXPECT_EQ(second[199 * 300 + 299], shown(pattern(239, 159)));
    // The first window is not drawn into any more.
    const std::vector<uint32_t> picture = read_client(window, client_width, client_height);
    long drawn = 0;
    for (uint32_t p : picture) drawn += p != fill_colour;
    EXPECT_EQ(drawn, 0);
    DestroyWindow(other);
}

INSTANTIATE_TEST_SUITE_P(dlls, present_host, ::testing::ValuesIn(every_dll),
                         [](const ::testing::TestParamInfo<const char*>& info) { return dll_label(info.param); });

} // namespace

// The soak: the real DLL driven for 100,000 frames the way an emulator
// drives it, with random scenes, registers and resets, and its settings
// dialog opened and closed 200 times from a second thread, as a user would
// operate it.  The process's GDI and USER objects and its memory must be the
// same at the end as after the first thousand frames.  pixtrel-complete.dll,
// whose frames cost several times as much, soaks for 20,000 frames and 40
// dialogs: the same warm-up, then the same checks.
// The objects are counted as tests/win32/process_census.h says.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "../../scenes/scene_kit.h"
#include "win32/dll_host.h"
#include "dll_imports.h"
#include "win32/process_census.h"

namespace {

// One soak: the plug-in and how long.
struct soak_run {
    const plugin_dll* plugin;
    int total_frames;
    int total_dialogs;
};
const soak_run soak_runs[] = {{&classic_plugin, 100000, 200}, {&complete_plugin, 20000, 40}};

constexpr int baseline_frame = 1000;
constexpr int scene_every = 97;

// ---------------------------------------------------------------- the host

HWND host_window = nullptr;
std::atomic<uint32_t> frame_ends{0};
std::atomic<uint32_t> scale_notices{0};
std::atomic<uint32_t> last_scale{0};
uint32_t irq_requests = 0;

void __fastcall soak_host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector) {
    (void)bit;
    (void)ie_low;
    (void)vector;
    irq_requests += 1;
}

uint32_t __stdcall soak_host_query(int32_t kind, int32_t code, uint32_t value, uint32_t zero) {
    (void)zero;
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host_window));
    if (kind == 0 && code == 0) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&soak_host_irq));
    if (kind == 1 && code == 0x203) frame_ends += 1;
    if (kind == 1 && code == 0x20b) {
        scale_notices += 1;
        last_scale = value;
    }
    return 0;
}

// -------------------------------------------------------------- the scene

using scene_kit::put16;
using soak_rng = scene_kit::scene_rng;

// One of the kit's scenes, then a few registers changed at random: the
// mode, the colour effect and its coefficients, BG2's affine steps, and now
// and then a sprite anywhere.
void new_scene(pixtrel_dll& dll, soak_rng& rng) {
    if (rng.below(4) == 0) dll.reset();
    uint8_t* memory = dll.memory();
    const auto& scene = scene_kit::scenes[rng.below(std::size(scene_kit::scenes))];
    scene.build(memory);
    const uint32_t io = PIXTREL_IO;
    if (rng.below(3) == 0) {
        uint16_t dispcnt;
        std::memcpy(&dispcnt, memory + io, 2);
        put16(memory, io, static_cast<uint16_t>((dispcnt & ~7u) | rng.below(8) | (rng.below(2) << 12)));
    }
    put16(memory, io + 0x050, static_cast<uint16_t>(rng.next()));
    put16(memory, io + 0x052, static_cast<uint16_t>(rng.next() & 0x1F1F));
    put16(memory, io + 0x054, static_cast<uint16_t>(rng.below(32)));
    if (rng.below(2) == 0) {
        for (uint32_t r = 0x020; r < 0x028; r += 2) put16(memory, io + r, static_cast<uint16_t>(rng.next()));
    }
    put16(memory, io + 0x004, static_cast<uint16_t>(rng.next() & 0x18));
    put16(memory, io + 0x200, static_cast<uint16_t>(rng.next() & 3));
    for (int k = 0; k < 4; ++k) {
        const uint32_t entry = PIXTREL_OAM + 8 * rng.below(128);
        put16(memory, entry, static_cast<uint16_t>(rng.next()));
        put16(memory, entry + 2, static_cast<uint16_t>(rng.next()));
        put16(memory, entry + 4, static_cast<uint16_t>(rng.next()));
    }
}

// -------------------------------------------------- the user of the dialog

// What the user does in one opening: frameskip, sprites and output size as
// chosen, "Limit fps" always unchecked (so the soak runs unpaced), then OK
// or Cancel.
struct dialog_action {
    int frameskip;
    bool obj;
    int scale;
    bool ok;
};

// The openings.  Wine creates some GDI objects of its own the first time a
// dialog draws each state of its controls (system-colour pens and brushes,
// entries of its device-context cache) and keeps them; the first eight
// openings, within the first thousand frames, show every state once, so the
// census after frame 1000 already holds them.  The first opening switches
// the frame limit off.
constexpr int warm_up_dialogs = 8;
constexpr int warm_up_every = 125;
constexpr dialog_action warm_up[warm_up_dialogs] = {
    {0, true, 1, true},  {1, false, 2, true}, {2, true, 1, false}, {3, false, 2, true},
    {4, true, 2, false}, {5, false, 1, true}, {0, true, 2, true},  {1, true, 1, true},
};
// The others spread evenly over the remaining frames.
bool dialog_due(const soak_run& run, int frame) {
    if (frame < baseline_frame) return frame % warm_up_every == 0;
    const int later_every = (run.total_frames - baseline_frame) / (run.total_dialogs - warm_up_dialogs);
    return (frame - baseline_frame) % later_every == 0 &&
           (frame - baseline_frame) / later_every < run.total_dialogs - warm_up_dialogs;
}

// The settings the dialog must show when it opens, as the user left them.
struct shown_settings {
    int frameskip = 0;
    bool limit = true;
    bool obj = true;
    int scale = 1;
};

std::atomic<bool> quit{false};
std::atomic<int> dialog_wanted{0}; // openings asked for so far
std::atomic<int> dialog_done{0};   // openings the driver has operated
dialog_action next_action{};
shown_settings expected_shown{};
std::atomic<int> driver_failures{0};
std::atomic<int> wrongly_shown{0};
DWORD host_thread_id = 0;
// The census taken while the first dialog is open, from the driver: it shows
// that the counts see the dialog's windows.
census with_dialog_open{};

LRESULT item(HWND dialog, int id, UINT message) { return SendDlgItemMessageA(dialog, id, message, 0, 0); }

// The second thread: finds each dialog by its caption, reads what it shows,
// sets the controls and presses OK or Cancel.  The control states are
// posted to the controls rather than sent: under Wine 8 a button repainted
// inside a message sent from another thread makes Wine's device-context
// cache grow by an entry now and then (a DC and a region, tens of them over
// 200 openings, none of them the plug-in's), which would hide the census.
void drive_dialogs(const char* caption) {
    int handled = 0;
    while (!quit) {
        if (dialog_wanted.load() == handled) {
            Sleep(1);
            continue;
        }
        // The dialog of this opening, once it is on the screen: it is
        // shown after WM_INITDIALOG has filled its controls.
        HWND dialog = nullptr;
        for (int tries = 0; tries < 20000 && dialog == nullptr && !quit; ++tries) {
            dialog = FindWindowA("#32770", caption);
            if (dialog != nullptr && !IsWindowVisible(dialog)) dialog = nullptr;
            if (dialog == nullptr) Sleep(1);
        }
        if (dialog == nullptr) {
            driver_failures += 1;
            return;
        }
        const dialog_action a = next_action;
        const shown_settings e = expected_shown;
        if (handled == 0) with_dialog_open = take_census(host_thread_id);
        const bool as_expected = item(dialog, 1000, CB_GETCURSEL) == e.frameskip &&
                                 item(dialog, 1001, BM_GETCHECK) == (e.limit ? BST_CHECKED : BST_UNCHECKED) &&
                                 item(dialog, 1002, BM_GETCHECK) == (e.obj ? BST_CHECKED : BST_UNCHECKED) &&
                                 item(dialog, 1009, BM_GETCHECK) == (e.scale == 1 ? BST_CHECKED : BST_UNCHECKED) &&
                                 item(dialog, 1010, BM_GETCHECK) == (e.scale == 2 ? BST_CHECKED : BST_UNCHECKED);
        if (!as_expected) wrongly_shown += 1;
        PostMessageA(GetDlgItem(dialog, 1000), CB_SETCURSEL, static_cast<WPARAM>(a.frameskip), 0);
        PostMessageA(GetDlgItem(dialog, 1001), BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageA(GetDlgItem(dialog, 1002), BM_SETCHECK, a.obj ? BST_CHECKED : BST_UNCHECKED, 0);
        PostMessageA(GetDlgItem(dialog, 1009), BM_SETCHECK, a.scale == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
        PostMessageA(GetDlgItem(dialog, 1010), BM_SETCHECK, a.scale == 2 ? BST_CHECKED : BST_UNCHECKED, 0);
        // Posted after the states, so handled after them.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(a.ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
        // Wait until this dialog is gone before looking for the next one.
        for (int tries = 0; tries < 20000 && IsWindow(dialog) && !quit; ++tries) Sleep(1);
        handled += 1;
        dialog_done = handled;
    }
}

// The DLL's own device contexts, counted through its imports.
int dcs_taken = 0;
int dcs_given_back = 0;

HDC WINAPI watched_get_dc(HWND window) {
    dcs_taken += 1;
    return GetDC(window);
}
int WINAPI watched_release_dc(HWND window, HDC dc) {
    dcs_given_back += 1;
    return ReleaseDC(window, dc);
}

void pump_messages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void print_census(const char* when, const census& c) {
    std::printf("soak: %-22s GDI %3d (DCs and regions %2d), USER %2d, pagefile %lu bytes, working set %lu bytes\n",
                when, c.gdi, c.gdi_dcs_and_regions, c.user, static_cast<unsigned long>(c.pagefile),
                static_cast<unsigned long>(c.working_set));
}

class soak : public ::testing::TestWithParam<soak_run> {};

TEST_P(soak, objects_and_memory_stay_flat_over_the_frames_and_dialogs) {
    const soak_run& run = GetParam();
    const int total_frames = run.total_frames, total_dialogs = run.total_dialogs;
    // The host's and the driver's counts start afresh for each soak.
    frame_ends = 0;
    scale_notices = 0;
    last_scale = 0;
    irq_requests = 0;
    quit = false;
    dialog_wanted = 0;
    dialog_done = 0;
    expected_shown = {};
    driver_failures = 0;
    wrongly_shown = 0;
    dcs_taken = dcs_given_back = 0;
    const auto started = std::chrono::steady_clock::now();
    pixtrel_dll dll;
    ASSERT_TRUE(dll.load(run.plugin->file)) << run.plugin->file << " or one of its exports is missing";
    ASSERT_NE(hook_import(dll.module, "user32.dll", "GetDC", reinterpret_cast<void*>(&watched_get_dc)), nullptr);
    ASSERT_NE(hook_import(dll.module, "user32.dll", "ReleaseDC", reinterpret_cast<void*>(&watched_release_dc)), nullptr);
    host_window = create_host_window(640, 480, "pixtrel soak host");
    ASSERT_NE(host_window, nullptr);
    ASSERT_EQ(dll.init(soak_host_query), 1);
    ASSERT_EQ(dll.reset(), 1);
    const DWORD host_thread = GetCurrentThreadId();
    host_thread_id = host_thread;

    struct joined_thread {
        std::thread thread;
        ~joined_thread() {
            quit = true;
            thread.join();
        }
    } driver{std::thread(drive_dialogs, run.plugin->name)};
    soak_rng rng{0x50A4u};
    census at_baseline{}, at_half{};
    int openings = 0, oks = 0;
    uint32_t expected_scale_notices = 0;
    double dialog_seconds = 0;

    for (int frame = 0; frame < total_frames; ++frame) {
        if (dialog_due(run, frame)) {
            next_action = openings < warm_up_dialogs
                              ? warm_up[openings]
                              : dialog_action{static_cast<int>(rng.below(6)), rng.below(4) != 0,
                                              static_cast<int>(1 + rng.below(2)), rng.below(4) != 0};
            const auto opened = std::chrono::steady_clock::now();
            dialog_wanted = openings + 1;
            const int32_t result = dll.config(host_window);
            dialog_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
            while (dialog_done.load() < openings + 1 && driver_failures.load() == 0) Sleep(1);
            ASSERT_EQ(driver_failures.load(), 0) << "the dialog of opening " << openings + 1 << " never appeared";
            openings += 1;
            ASSERT_EQ(result, next_action.ok ? 0 : 1) << "opening " << openings;
            if (next_action.ok) {
                oks += 1;
                expected_scale_notices += 1;
                ASSERT_EQ(last_scale.load(), static_cast<uint32_t>(next_action.scale)) << "opening " << openings;
                expected_shown = {next_action.frameskip, false, next_action.obj, next_action.scale};
            }
            ASSERT_EQ(scale_notices.load(), expected_scale_notices);
        }
        if (frame % scene_every == 0) new_scene(dll, rng);
        // Registers a game changes from frame to frame.
        uint8_t* memory = dll.memory();
        put16(memory, PIXTREL_IO + 0x010 + 4 * rng.below(4), static_cast<uint16_t>(rng.next()));
        put16(memory, PIXTREL_IO + 0x012 + 4 * rng.below(4), static_cast<uint16_t>(rng.next()));
        dll.frame();
        pump_messages();
        if (frame + 1 == baseline_frame) at_baseline = take_census(host_thread);
        if (frame + 1 == total_frames / 2) at_half = take_census(host_thread);
    }
    const census at_end = take_census(host_thread);
    const int dcs_held_at_end = dcs_taken - dcs_given_back;
    dll.close();
    DestroyWindow(host_window);
    dll.unload();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("soak of %s: %d frames, %d dialogs (%d OK), %u frame ends, %u interrupt requests, %.1f s (dialogs %.1f s)\n",
                run.plugin->file, total_frames, openings, oks, frame_ends.load(), irq_requests, seconds, dialog_seconds);
    print_census("with a dialog open:", with_dialog_open);
    print_census("after 1000 frames:", at_baseline);
    print_census("at half time:", at_half);
    print_census("at the end:", at_end);

    EXPECT_EQ(openings, total_dialogs);
    EXPECT_EQ(wrongly_shown.load(), 0) << "openings whose controls did not show the settings in force";
    // The counts see what a dialog holds: its 17 controls are windows.
    EXPECT_GE(with_dialog_open.user, at_baseline.user + 17);
    EXPECT_EQ(frame_ends.load(), static_cast<uint32_t>(total_frames));
    // Objects.  The plug-in creates none: it takes one device context at
    // gpu_init and keeps it until gpu_close (counted exactly through its
    // imports), and every dialog's windows go with the dialog, so USER
    // objects, and GDI objects other than device contexts and regions, must
    // come out exact.  Wine's cache of window device contexts (an entry is a
    // DC and a region) grows by an entry now and then when more DCs happen to
    // be in use at once than before, at random openings of the dialog, and
    // keeps it: 0 to 34 objects over the run in our runs.  It gets room for
    // 32 entries; a DC taken and not given back per dialog (192 after the
    // census) or per presented frame (16,000 and more) would be far beyond.
    EXPECT_EQ(dcs_taken, 1);
    EXPECT_EQ(dcs_held_at_end, 1);
    constexpr int dc_cache_tolerance = 64;
    EXPECT_EQ(at_end.gdi - at_end.gdi_dcs_and_regions, at_baseline.gdi - at_baseline.gdi_dcs_and_regions);
    EXPECT_LE(at_end.gdi_dcs_and_regions, at_baseline.gdi_dcs_and_regions + dc_cache_tolerance);
    EXPECT_EQ(at_end.user, at_baseline.user);
    // Memory.  The plug-in allocates nothing after gpu_init; what moves is
    // the system's.  The committed private bytes (PagefileUsage) grow by a
    // few pages of Wine's heaps (4 to 28 KiB in our runs); 128 KiB is far
    // below what a leak of 100 bytes a frame (9.9 MB; 1.9 MB in the shorter
    // soak) or of 1 KiB a dialog (200 KiB; the dialog is shared by both
    // plug-ins) would add.  The working set also counts pages of the system
    // DLLs brought in and trimmed again as they are used, and swings by more
    // than 2 MiB between two censuses with nothing allocated; it gets 6 MiB,
    // still below what the leak of 100 bytes a frame would add.
    constexpr SIZE_T pagefile_tolerance = 128 << 10;
    constexpr SIZE_T working_set_tolerance = 6 << 20;
    EXPECT_LE(at_end.pagefile, at_baseline.pagefile + pagefile_tolerance);
    EXPECT_LE(at_end.working_set, at_baseline.working_set + working_set_tolerance);
}

INSTANTIATE_TEST_SUITE_P(plugins, soak, ::testing::ValuesIn(soak_runs),
                         [](const ::testing::TestParamInfo<soak_run>& info) { return info.param.plugin->label; });

} // namespace

// The DLL as a host built by another compiler drives it: every export called
// through the foreign-call thunk at each of the four stack alignments and
// under three x87/SSE control states, over scenes that take every drawing
// path (alpha on 256- and 16-colour layers, brightness up and down, every
// bitmap mode and way of drawing, sprites, raster changes from the host's
// interrupt handlers) and every presentation path (conversion, 1x and 2x,
// frameskip), with the settings changed through the dialog the same way.
// Each call must keep the calling convention and the host's state, each
// callback into the host must arrive in the convention docs/host-interface.md states,
// and every picture must be the one an ordinary host gets.  The rounds run
// against pixtrel.dll and against pixtrel-debug.dll, which must draw the same
// pictures and find nothing wrong with this host, and against
// pixtrel-complete.dll, which must draw the pictures it draws for an ordinary
// host.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../scenes/scene_kit.h"
#include "foreign_host/foreign_call.h"
#include "win32/debug_dll.h"
#include "win32/dll_host.h"

namespace {

namespace kit = scene_kit;

constexpr int client_width = 480;
constexpr int client_height = 340;
constexpr uint32_t io = 0x1D000;

HWND rig_window = nullptr;
uint8_t* rig_memory = nullptr; // the block of the DLL being driven

// ------------------------------------------------------------ the scenes

// The host's interrupt handlers: a raster change of BG1's scroll at every
// H-blank and a step of the brightness at every V-blank, as games do.
void raster_handler(uint8_t bit) {
    if (rig_memory == nullptr) return;
    kit::memory_sink s{rig_memory};
    const uint8_t vcount = rig_memory[io + 6];
    if (bit == 2) s.reg16(kit::io_bg0hofs + 4, static_cast<uint16_t>(vcount * 3 + 1));
    if (bit == 1) s.reg16(kit::io_bldy, static_cast<uint16_t>((rig_memory[io + kit::io_bldy] + 3) % 17));
}

void enable_interrupts(uint8_t* m) {
    kit::memory_sink s{m};
    s.reg16(kit::io_dispstat, 0x18); // V-blank and H-blank interrupts enabled in DISPSTAT
    s.reg16(kit::io_ie, 0x03);       // and in IE
}

// The scene kit's scenes and its scenes of the other drawing paths: alpha
// on 256- and 16-colour layers, brightness down and up, 16-colour tiles,
// mode 3, mode 4 rotated, mosaic and plain from the second frame, mode 5
// rotated and plain from the second frame, sprites alone in mode 7.
std::vector<kit::scene_info> every_path() {
    std::vector<kit::scene_info> list(std::begin(kit::scenes), std::end(kit::scenes));
    list.insert(list.end(), std::begin(kit::path_scenes), std::end(kit::path_scenes));
    return list;
}
const std::vector<kit::scene_info> scenes = every_path();

// What the dialog is set to before a round of scenes.
struct rig_settings {
    const char* name;
    int frameskip;
    bool truncated;
    int scale;
};

constexpr rig_settings settings_rounds[] = {
    {"1x, full colour", 0, false, 1},
    {"2x, converted", 0, true, 2},
    {"frameskip 2, 1x, converted", 2, true, 1},
};

// -------------------------------------------------------------- the host

// Operates the settings dialog from a second thread, as a user would, while
// gpu_config runs it; gives up after ten seconds.  The frame limit goes off:
// the rig runs flat out.
std::thread operate_dialog(const rig_settings& wanted, bool& found) {
    found = false;
    return std::thread([&wanted, &found] {
        HWND dialog = find_dialog(10000);
        if (dialog == nullptr) return;
        found = true;
        SendDlgItemMessageA(dialog, 1000, CB_SETCURSEL, static_cast<WPARAM>(wanted.frameskip), 0);
        CheckDlgButton(dialog, 1001, BST_UNCHECKED);
        // The colour-mode buttons are greyed; a host can still check them.
        CheckRadioButton(dialog, 1007, 1008, wanted.truncated ? 1008 : 1007);
        CheckRadioButton(dialog, 1009, 1010, wanted.scale == 2 ? 1010 : 1009);
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
}

uint32_t as_value(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// One host: calls every export either as our own compiler would (direct) or
// through the thunk at one alignment and control state.
struct host_run {
    const char* dll_name;
    bool direct;
    uint32_t lower_by;
    const host_fpu_state* fpu;
    pixtrel_dll dll;
    int broken_calls = 0;
    uint32_t entry_alignments = 0; // bit n: some export was entered at ESP = n mod 16

    std::string where() const {
        if (direct) return std::string(dll_name) + ", direct calls";
        char text[200];
        std::snprintf(text, sizeof text, "%s, stack lowered by %u, %s", dll_name, lower_by, fpu->name);
        return text;
    }

    uint32_t call(const void* function, std::initializer_list<uint32_t> args, const char* name) {
        if (direct) return call_directly(function, args);
        const foreign_call_frame f = call_foreign(function, args, convention::stdcall_, lower_by, *fpu);
        entry_alignments |= 1u << (f.entry_esp & 15);
        const std::string broken = broken_rules(f);
        if (!broken.empty() && broken_calls++ < 5)
            ADD_FAILURE() << name << ", entered at ESP = " << (f.entry_esp & 15) << " mod 16 (" << where()
                          << "):\n" << broken;
        return f.eax;
    }
    // The exports are stdcall; arguments by count.
    uint32_t call_directly(const void* function, std::initializer_list<uint32_t> args) {
        const uint32_t* a = args.begin();
        switch (args.size()) {
        case 0: return reinterpret_cast<uint32_t(__stdcall*)()>(const_cast<void*>(function))();
        case 1: return reinterpret_cast<uint32_t(__stdcall*)(uint32_t)>(const_cast<void*>(function))(a[0]);
        default:
            return reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t, uint32_t)>(const_cast<void*>(function))(
                a[0], a[1], a[2]);
        }
    }

    void frame() {
        for (int line = 0; line < 228; ++line) {
            call(code_address(dll.hblank), {}, "gpu_hblank");
            call(code_address(dll.advance_line), {}, "gpu_advance_line");
        }
    }

    void configure(const rig_settings& wanted) {
        bool found = false;
        std::thread user = operate_dialog(wanted, found);
        const uint32_t result = call(code_address(dll.config), {as_value(rig_window)}, "gpu_config");
        user.join();
        ASSERT_TRUE(found) << "no settings dialog appeared (" << where() << ")";
        EXPECT_EQ(result, 0u) << "gpu_config after OK (" << where() << ")";
        EXPECT_EQ(host_log.last_scale, static_cast<uint32_t>(wanted.scale));
    }
};

using picture = std::vector<uint32_t>;
using picture_set = std::map<std::pair<int, int>, picture>; // by round and scene

// The DLLs the rig drives, and the plug-in whose pictures for an ordinary
// host each must draw: the debug DLL draws pixtrel.dll's.
constexpr const char* rig_dlls[] = {classic_plugin.file, classic_debug.file, complete_plugin.file};
const plugin_dll& profile_of(const char* dll_name) { return *plugin_dll_of(dll_name); }

// The pictures an ordinary host gets, by plug-in.
std::map<std::string, picture_set> reference_pictures;

// Loads the DLL and drives every round of scenes; the pictures go into
// `pictures` (by round and scene).
void drive(host_run& run, picture_set& pictures) {
    SCOPED_TRACE(run.where());
    host_log = {};
    host_answer_window = as_value(rig_window);
    host_answer_irq = foreign_host_irq_address();
    host_irq_handler = raster_handler;
    ASSERT_TRUE(load_dll(run.dll, run.dll_name)) << run.dll_name << " or one of its exports is missing";

    ASSERT_EQ(run.call(code_address(run.dll.init), {foreign_host_query_address()}, "gpu_init") & 0xFF, 1u);
    rig_memory = reinterpret_cast<uint8_t*>(run.call(code_address(run.dll.get), {0x206}, "gpu_get(0x206)"));
    ASSERT_NE(rig_memory, nullptr);
    // Every query code, and the two settings a host makes.
    for (uint32_t code : {0x200u, 0x201u, 0x202u, 0x203u, 0x204u, 0x205u, 0x207u, 0x208u, 0x600u, 0x601u, 0x700u})
        run.call(code_address(run.dll.get), {code}, "gpu_get");
    EXPECT_STREQ(reinterpret_cast<const char*>(run.call(code_address(run.dll.get), {0x600}, "gpu_get(0x600)")),
                 profile_of(run.dll_name).name);
    const uint32_t hblank_requests = static_cast<uint32_t>(profile_of(run.dll_name).hblank_requests);
    run.call(code_address(run.dll.set), {0, foreign_host_irq_address(), 0}, "gpu_set(0)");
    run.call(code_address(run.dll.set), {0x500, as_value(rig_window), 0}, "gpu_set(0x500)");

    for (int round = 0; round < static_cast<int>(std::size(settings_rounds)); ++round) {
        const rig_settings& settings = settings_rounds[round];
        run.configure(settings);
        for (int s = 0; s < static_cast<int>(scenes.size()); ++s) {
            SCOPED_TRACE(std::string(settings.name) + ", " + scenes[s].name);
            EXPECT_EQ(run.call(code_address(run.dll.reset), {}, "gpu_reset") & 0xFF, 1u);
            scenes[s].build(rig_memory);
            enable_interrupts(rig_memory);
            fill_client(rig_window);
            const struct {
                uint32_t frame_ends, vblank, hblank;
            } before = {host_log.frame_ends, host_log.irq_requests[1], host_log.irq_requests[2]};
            const int frames = 2 * (settings.frameskip + 1);
            for (int f = 0; f < frames; ++f) run.frame();
            EXPECT_EQ(host_log.frame_ends - before.frame_ends, static_cast<uint32_t>(frames));
            EXPECT_EQ(host_log.irq_requests[1] - before.vblank, static_cast<uint32_t>(frames));
            EXPECT_EQ(host_log.irq_requests[2] - before.hblank, hblank_requests * frames);
            pictures[{round, s}] = read_window_pixels(rig_window, 0, 0, client_width, client_height);
        }
    }
    run.call(code_address(run.dll.close), {}, "gpu_close");
    rig_memory = nullptr;
    host_irq_handler = nullptr;
    EXPECT_EQ(host_log.broken, "") << "the plug-in's calls into the host";
    run.dll.unload();
}

class foreign_host : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rig_window = create_host_window(client_width, client_height, "pixtrel foreign host");
        SetWindowPos(rig_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        for (const plugin_dll& p : plugin_profiles) {
            host_run reference{p.file, true, 0, &host_fpu_states[0], {}};
            drive(reference, reference_pictures[p.file]);
        }
    }
    static void TearDownTestSuite() {
        DestroyWindow(rig_window);
        rig_window = nullptr;
        reference_pictures.clear();
    }
};

TEST_F(foreign_host, the_reference_host_sees_every_scene_drawn) {
    for (const plugin_dll& p : plugin_profiles) {
        const picture_set& set = reference_pictures[p.file];
        ASSERT_EQ(set.size(), std::size(settings_rounds) * scenes.size()) << p.file;
        for (const auto& [key, pixels] : set) {
            long background = 0;
            for (uint32_t c : pixels) background += c == fill_colour;
            // 1x leaves the client area's fill outside 240 x 160; 2x covers it but the bottom rows.
            EXPECT_LT(background, client_width * client_height - 240 * 160 + 1000)
                << p.file << ", " << settings_rounds[key.first].name << ", " << scenes[key.second].name
                << ": no picture";
        }
    }
}

// The rounds through the thunk, against each DLL.
class foreign_host_dll : public foreign_host, public ::testing::WithParamInterface<const char*> {};

TEST_P(foreign_host_dll, every_export_at_every_alignment_and_control_state_keeps_the_convention_and_draws_the_same) {
    // The debug DLL's log of all twelve runs, in a folder of this test's.
    std::unique_ptr<debug_folder> folder;
    if (is_debug_dll(GetParam())) folder = std::make_unique<debug_folder>();
    uint32_t alignments_seen = 0;
    for (const host_fpu_state& fpu : host_fpu_states) {
        for (uint32_t lower_by : stack_lowerings) {
            host_run run{GetParam(), false, lower_by, &fpu, {}};
            picture_set pictures;
            drive(run, pictures);
            alignments_seen |= run.entry_alignments;
            for (const auto& [key, pixels] : reference_pictures[profile_of(GetParam()).plugin]) {
                const picture& got = pictures[key];
                ASSERT_EQ(got.size(), pixels.size());
                long wrong = 0;
                size_t first = 0;
                for (size_t i = 0; i < got.size(); ++i) {
                    if (got[i] != pixels[i] && wrong++ == 0) first = i;
                }
                EXPECT_EQ(wrong, 0) << run.where() << ", " << settings_rounds[key.first].name << ", "
                                    << scenes[key.second].name << ": first difference at (" << first % client_width
                                    << ", " << first / client_width << ")";
            }
        }
    }
    // Every export entered at ESP = 0, 4, 8 and 12 mod 16.
    EXPECT_EQ(alignments_seen, 0x1111u);
    if (folder != nullptr) {
        const debug_log log = folder->log();
        expect_no_findings(log, "the rig's rounds");
        EXPECT_EQ(log.alignments(), (std::set<int>{0, 4, 8, 12})) << "the summary's alignments\n" << as_text(log);
    }
}

INSTANTIATE_TEST_SUITE_P(dlls, foreign_host_dll, ::testing::ValuesIn(rig_dlls),
                         [](const ::testing::TestParamInfo<const char*>& info) { return dll_label(info.param); });

} // namespace

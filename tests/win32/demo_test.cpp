// The demo host, pixtrel-demo.exe, run as a user runs it: headless with
// screenshots, with a frameskip, in a window that quits on Escape, with
// another DLL and with a DLL that is not there; the complete scenes on
// pixtrel.dll, the classic ones on pixtrel-complete.dll.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "debug_dll.h"
#include "demo_process.h"
#include "plugin_library.h"

namespace {

// The number after `label` in the summary line, -1 if missing.
long summary_number(const std::string& out, const char* label) {
    const size_t at = out.find(label);
    if (at == std::string::npos) return -1;
    return std::strtol(out.c_str() + at + std::strlen(label), nullptr, 10);
}

struct decoded {
    UINT width = 0, height = 0;
    std::vector<uint32_t> pixels; // BGRA
};

decoded decode_png(const std::string& path) {
    decoded d;
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    std::wstring wide(path.begin(), path.end());
    GUID container = {};
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetContainerFormat(&container)) && IsEqualGUID(container, GUID_ContainerFormatPng) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&d.width, &d.height)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom))) {
        d.pixels.resize(static_cast<size_t>(d.width) * d.height);
        if (FAILED(converter->CopyPixels(nullptr, d.width * 4, static_cast<UINT>(d.pixels.size() * 4),
                                         reinterpret_cast<BYTE*>(d.pixels.data())))) {
            d.pixels.clear();
        }
    }
    if (converter != nullptr) converter->Release();
    if (frame != nullptr) frame->Release();
    if (decoder != nullptr) decoder->Release();
    if (factory != nullptr) factory->Release();
    return d;
}

size_t distinct_colours(const decoded& d) {
    std::set<uint32_t> seen;
    for (uint32_t p : d.pixels) seen.insert(p & 0xFFFFFF);
    return seen.size();
}

double differing_fraction(const decoded& a, const decoded& b) {
    size_t differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) differ += ((a.pixels[i] ^ b.pixels[i]) & 0xFFFFFF) != 0;
    return static_cast<double>(differ) / static_cast<double>(a.pixels.size());
}

class demo_program : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

constexpr int scenes = 8;

// The pictures of a headless run, checked for the picture size and for
// being a picture at all (`colours` of them at least); any two differ in
// most of their pixels.
void expect_distinct_pictures(const scratch_dir& dir, const std::vector<std::string>& shots, size_t colours) {
    std::vector<decoded> pictures;
    for (const std::string& name : shots) {
        decoded d = decode_png(dir.path + "\\" + name);
        ASSERT_EQ(d.width, 240u) << name;
        ASSERT_EQ(d.height, 160u) << name;
        ASSERT_EQ(d.pixels.size(), 240u * 160u) << name;
        EXPECT_GE(distinct_colours(d), colours) << name << " is not much of a picture";
        pictures.push_back(std::move(d));
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(differing_fraction(pictures[i], pictures[j]), 0.3) << shots[i] << " and " << shots[j];
}

TEST_F(demo_program, headless_run_presents_every_frame_and_saves_a_picture_of_each_scene) {
    scratch_dir dir;
    const long frames = 320; // 40 frames per scene
    const run_result r = run_demo("--frames " + std::to_string(frames) + " --screenshot \"" + dir.path + "\"", dir);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.finished) << "the demo did not end";
    EXPECT_EQ(r.exit_code, 0u) << r.err;
    EXPECT_EQ(summary_number(r.out, "frames driven: "), frames) << r.out;
    EXPECT_EQ(summary_number(r.out, "frames presented: "), frames) << r.out;
    EXPECT_NE(r.out.find("frame limit off"), std::string::npos) << r.out << r.err;

    const std::vector<std::string> shots = dir.files("frame-*.png");
    ASSERT_EQ(shots.size(), static_cast<size_t>(scenes)) << r.out;
    const char* const names[scenes] = {"frame-0021-parallax.png",        "frame-0061-sprites.png",
                                       "frame-0101-alpha-blend.png",     "frame-0141-brightness-fade.png",
                                       "frame-0181-raster.png",          "frame-0221-mode-3.png",
                                       "frame-0261-mode-4-rotation.png", "frame-0301-mode-5.png"};
    for (int k = 0; k < scenes; ++k) EXPECT_EQ(shots[static_cast<size_t>(k)], names[k]);
    expect_distinct_pictures(dir, shots, 24);

    // The settings dialog, photographed while the demo operated it.
    const decoded dialog = decode_png(dir.path + "\\settings-dialog.png");
    EXPECT_GT(dialog.width, 200u);
    EXPECT_GT(dialog.height, 150u);
    EXPECT_GE(distinct_colours(dialog), 3u);
}

TEST_F(demo_program, the_complete_scenes_run_on_the_classic_plugin_and_present_every_frame) {
    scratch_dir dir;
    // The six complete scenes, 20 frames each, from scene 9 on.
    const run_result r = run_demo("--scenes all --scene 9 --scene-frames 20 --frames 120 --keep-limit --screenshot \"" +
                                      dir.path + "\"",
                                  dir);
    ASSERT_TRUE(r.finished) << "the demo did not end";
    EXPECT_EQ(r.exit_code, 0u) << r.err;
    EXPECT_EQ(r.out.rfind("Pixtrel: frames driven: 120", 0), 0u) << r.out;
    EXPECT_EQ(summary_number(r.out, "frames presented: "), 120) << r.out;
    const std::vector<std::string> shots = dir.files("frame-*.png");
    const std::vector<std::string> names = {"frame-0011-window-spotlight.png", "frame-0031-mode-1-rotation.png",
                                            "frame-0051-priority-weave.png",   "frame-0071-obj-window.png",
                                            "frame-0091-mosaic.png",           "frame-0111-v-count-split.png"};
    EXPECT_EQ(shots, names) << r.out;
    // pixtrel.dll draws little of them: the rotating floor not at all (BG2
    // as a text background over an 8-bit map), the split's lower part never.
    if (shots == names) expect_distinct_pictures(dir, shots, 4);
}

// How far two pictures of the same size are apart: the pixels that differ
// at all, the largest difference of one 5-bit colour field (the 15-bit
// colour the plug-ins draw, widened to 8 bits a field in the screenshot),
// and the fields that are larger in the first.
struct picture_difference {
    size_t pixels = 0;
    int levels = 0;
    size_t larger_fields = 0;
};
picture_difference difference(const decoded& a, const decoded& b) {
    picture_difference d;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        if (((a.pixels[i] ^ b.pixels[i]) & 0xFFFFFF) == 0) continue;
        d.pixels += 1;
        for (int shift = 0; shift < 24; shift += 8) {
            const int fa = static_cast<int>((a.pixels[i] >> shift) & 0xFF) >> 3;
            const int fb = static_cast<int>((b.pixels[i] >> shift) & 0xFF) >> 3;
            d.levels = std::max(d.levels, std::abs(fa - fb));
            d.larger_fields += fa > fb;
        }
    }
    return d;
}

TEST_F(demo_program, the_classic_scenes_look_on_the_complete_plugin_as_they_look_on_the_classic_one) {
    // The same frames of the eight classic scenes on both plug-ins, 20
    // frames a scene, a picture in the middle of each.
    const std::string args = "--scenes classic --scene-frames 20 --frames 160 --keep-limit --screenshot ";
    scratch_dir classic("pixtrel-demo-classic-"), complete("pixtrel-demo-complete-");
    const run_result a = run_demo(args + "\"" + classic.path + "\"", classic);
    const run_result b = run_demo("--dll \"" + program_directory() + "pixtrel-complete.dll\" " + args + "\"" +
                                      complete.path + "\"",
                                  complete);
    ASSERT_TRUE(a.finished && b.finished) << "the demo did not end";
    ASSERT_EQ(a.exit_code, 0u) << a.err;
    ASSERT_EQ(b.exit_code, 0u) << b.err;
    ASSERT_EQ(b.out.rfind("Pixtrel (complete): frames driven: 160", 0), 0u) << b.out;
    const std::vector<std::string> shots = classic.files("frame-*.png");
    ASSERT_EQ(shots.size(), static_cast<size_t>(scenes)) << a.out;
    ASSERT_EQ(complete.files("frame-*.png"), shots) << b.out;
    for (const std::string& name : shots) {
        const decoded p = decode_png(classic.path + "\\" + name), q = decode_png(complete.path + "\\" + name);
        ASSERT_EQ(p.pixels.size(), 240u * 160u) << name;
        ASSERT_EQ(q.pixels.size(), p.pixels.size()) << name;
        EXPECT_GE(distinct_colours(p), 24u) << name << " is not much of a picture";
        const picture_difference d = difference(p, q);
        if (name.find("alpha-blend") != std::string::npos) {
            // pixtrel.dll blends the whole row of the blended layer, its
            // transparent pixels with themselves, which can lose a level;
            // the hardware leaves them alone.
            EXPECT_LE(d.levels, 1) << name << ": " << d.pixels << " pixels differ";
            EXPECT_EQ(d.larger_fields, 0u) << name << ": pixtrel.dll's picture is lighter somewhere";
        } else {
            EXPECT_EQ(d.pixels, 0u) << name << ": up to " << d.levels << " levels apart";
        }
    }
}

TEST_F(demo_program, another_dll_is_named_in_the_summary_and_complete_scenes_need_scenes_all_on_a_classic_one) {
    // The debug twin names itself; its log and traces go to a scratch folder.
    {
        debug_folder folder;
        const run_result r =
            run_demo("--dll \"" + program_directory() + debug_dll_name + "\" --frames 4 --keep-limit", folder.dir);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 0u) << r.err;
        EXPECT_EQ(r.out.rfind("Pixtrel (debug): frames driven: 4,", 0), 0u) << r.out;
    }
    scratch_dir dir;
    const run_result r = run_demo("--frames 4 --scene 9", dir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 2u) << r.out;
    EXPECT_NE(r.err.find("scene 9 is not among the 8 scenes shown on Pixtrel (--scenes all"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(demo_program, frames_skipped_in_the_settings_are_driven_but_not_presented) {
    scratch_dir dir;
    const run_result r = run_demo("--frames 90 --frameskip 2", dir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u) << r.err;
    EXPECT_EQ(summary_number(r.out, "frames driven: "), 90) << r.out;
    EXPECT_EQ(summary_number(r.out, "frames presented: "), 30) << r.out;
    EXPECT_NE(r.out.find("frameskip 2"), std::string::npos) << r.out;
}

TEST_F(demo_program, screenshots_at_chosen_frames_are_named_by_their_scene_and_follow_the_output_size) {
    scratch_dir dir;
    // Frame 10 is the last of the first scene, frame 11 the first of the next.
    const run_result r =
        run_demo("--frames 30 --scene-frames 10 --scale 2 --at 10,11 --screenshot \"" + dir.path + "\"", dir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u) << r.err;
    const std::vector<std::string> shots = dir.files("frame-*.png");
    ASSERT_EQ(shots.size(), 2u) << r.out;
    EXPECT_EQ(shots[0], "frame-0010-parallax.png");
    EXPECT_EQ(shots[1], "frame-0011-sprites.png");
    for (const std::string& name : shots) {
        const decoded d = decode_png(dir.path + "\\" + name);
        EXPECT_EQ(d.width, 480u) << name;
        EXPECT_EQ(d.height, 320u) << name;
        EXPECT_GE(distinct_colours(d), 24u) << name;
    }
}

struct window_search {
    DWORD process;
    const char* class_name;
    HWND found;
};

BOOL CALLBACK match_window(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<window_search*>(p);
    DWORD owner = 0;
    char name[64] = {};
    GetWindowThreadProcessId(w, &owner);
    GetClassNameA(w, name, sizeof name);
    if (owner != s->process || lstrcmpA(name, s->class_name) != 0) return TRUE;
    s->found = w;
    return FALSE;
}

// The process's top-level window of the given class, if it has one.
HWND window_of(DWORD process, const char* class_name) {
    window_search s = {process, class_name, nullptr};
    EnumWindows(match_window, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::string title_of(HWND w) {
    char text[256] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// Polls `done` every 50 ms for up to 15 s.
template <typename F>
bool wait_for(F done) {
    for (int i = 0; i < 300; ++i) {
        if (done()) return true;
        Sleep(50);
    }
    return false;
}

// The scene named in a title "Pixtrel demo <version> on <plug-in>: <scene> - <rate> fps ...".
std::string scene_in(const std::string& title) {
    const size_t colon = title.find(": "), dash = title.find(" - ");
    return colon == std::string::npos || dash == std::string::npos ? std::string() : title.substr(colon + 2, dash - colon - 2);
}

TEST_F(demo_program, window_mode_answers_its_keys_and_shows_the_rate_in_the_title) {
    scratch_dir dir;
    std::string first_title, next_title;
    bool dialog_opened = false, dialog_closed = false;
    std::string keyed_title;
    const run_result r = run_demo("--scenes all", dir, [&](const PROCESS_INFORMATION& pi) {
        HWND w = nullptr;
        const bool ok = wait_for([&] {
            w = window_of(pi.dwProcessId, "pixtrel_demo_window");
            return w != nullptr && title_of(w).find("fps presented") != std::string::npos;
        });
        if (ok) {
            first_title = title_of(w);
            // Space: the next scene, named in the title within half a second.
            PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
            wait_for([&] {
                next_title = title_of(w);
                return scene_in(next_title) != scene_in(first_title);
            });
            // 0: the tenth scene.
            PostMessageA(w, WM_KEYDOWN, '0', 0);
            wait_for([&] {
                keyed_title = title_of(w);
                return scene_in(keyed_title) != scene_in(next_title);
            });
            // F1: the plug-in's settings dialog; Cancel closes it again.
            PostMessageA(w, WM_KEYDOWN, VK_F1, 0);
            HWND dialog = nullptr;
            dialog_opened = wait_for([&] { return (dialog = window_of(pi.dwProcessId, "#32770")) != nullptr; });
            if (dialog_opened) {
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                dialog_closed = wait_for([&] { return !IsWindow(dialog); });
            }
            PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
        } else {
            TerminateProcess(pi.hProcess, 98);
        }
    }, 60000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(first_title.rfind("Pixtrel demo " PIXTREL_EXPECTED_VERSION " on Pixtrel: Parallax - ", 0), 0u) << first_title;
    EXPECT_NE(first_title.find(" fps presented ("), std::string::npos) << first_title;
    EXPECT_EQ(scene_in(next_title), "Sprites") << next_title;
    EXPECT_EQ(scene_in(keyed_title), "Mode 1 rotation") << keyed_title;
    EXPECT_TRUE(dialog_opened);
    EXPECT_TRUE(dialog_closed);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u) << r.err;
}

TEST_F(demo_program, a_missing_plugin_is_reported_in_one_line_and_fails) {
    scratch_dir dir;
    const run_result r = run_demo("--frames 10 --dll \"" + dir.path + "\\no-such.dll\"", dir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_NE(r.err.find("cannot load"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no-such.dll"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST_F(demo_program, version_option_prints_the_release_version_without_the_plugin) {
    scratch_dir dir;
    // A DLL that is not there: --version must not need the plug-in.
    const run_result r = run_demo("--version --dll \"" + dir.path + "\\no-such.dll\"", dir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u) << r.err;
    EXPECT_EQ(r.out, "pixtrel-demo " PIXTREL_EXPECTED_VERSION "\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

} // namespace

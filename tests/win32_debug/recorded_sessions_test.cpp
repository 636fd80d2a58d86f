// Sessions recorded by pixtrel-debug.dll under Wine, for the replay tools to
// verify: the recorder's Win32 paths (the write-watched block, pieces cut
// by the size cap) run here and nowhere else.  Each session leaves its
// pieces in recorded/<session>/ beside the test program, and beside each
// piece a .expect file: the lines `pixtrel-replay verify` must print for it,
// worked out from what the host did.  tests/win32_debug/verify_recorded.sh
// then replays every piece, natively and into pixtrel.dll (tests/CMakeLists.txt).
//
//   between_lines  the host writes video RAM between the lines of a frame,
//                  where the recorder is not yet looking at every line: the
//                  frame is marked unordered and its picture is not checked;
//                  later writes between lines are recorded in order.
//   pieces         frameskip 2, a 1 MB cap (pieces of 256 KiB), a bitmap
//                  rewritten every frame: the session runs until the cap has
//                  deleted its first piece and a kept piece begins where the
//                  skip counter is not 0, so that its keyframe must carry the
//                  counter for the replay to present the recorded frames.
//   <row>_<twin>   each row of tests/support/host_behaviours.h (a host that
//                  writes between the calls, in V-blank and inside the
//                  frame-end notice, as a real emulator does) recorded by
//                  each debug twin: its pieces replay into the plug-in that
//                  recorded them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../scenes/scene_kit.h"
#include "support/host_behaviours.h"
#include "win32/debug_dll.h"

namespace {

namespace kit = scene_kit;

// ------------------------------------------------------------- the host

HWND host_window = nullptr;

void __fastcall host_irq(uint8_t, uint8_t, uint32_t) {}

uint32_t __stdcall host_query(int32_t kind, int32_t code, uint32_t, uint32_t) {
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host_window));
    if (kind == 0 && code == 0) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&host_irq));
    return 0;
}

void line(pixtrel_dll& dll) {
    dll.hblank();
    dll.advance_line();
}

// Started with the mode 3 scene and both interrupts on (the recorder looks
// at the block again after each handler's return).
uint8_t* start(pixtrel_dll& dll) {
    EXPECT_EQ(dll.init(host_query), 1);
    EXPECT_EQ(dll.reset(), 1);
    uint8_t* m = dll.memory();
    if (m == nullptr) return nullptr;
    kit::build_in_memory<kit::mode3<kit::memory_sink>>(m);
    kit::memory_sink s{m};
    s.reg16(kit::io_dispstat, 0x18);
    s.reg16(kit::io_ie, 0x03);
    return m;
}

// The settings dialog, as a user sets it: the frameskip chosen and the frame
// limit switched off (it is on in every new load).
void set_frameskip_without_limit(pixtrel_dll& dll, int frameskip) {
    constexpr int id_frameskip = 1000, id_limit_fps = 1001;
    bool found = false;
    std::thread user([&] {
        HWND dialog = find_dialog(10000);
        if (dialog == nullptr) return;
        found = true;
        SendDlgItemMessageA(dialog, id_frameskip, CB_SETCURSEL, static_cast<WPARAM>(frameskip), 0);
        SendMessageA(GetDlgItem(dialog, id_limit_fps), BM_CLICK, 0, 0);
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dll.config(host_window), 0);
    user.join();
    ASSERT_TRUE(found) << "no settings dialog appeared";
}

// Rows [first, first + rows) of the mode 3 bitmap rewritten with bytes of
// `seed` that deflate does not shrink.
void scribble_rows(uint8_t* memory, int first, int rows, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    for (int i = first * 480; i < (first + rows) * 480; ++i) {
        x = x * 1664525u + 1013904223u;
        memory[i] = static_cast<uint8_t>(x >> 24);
    }
}

// ------------------------------------------- the folder and the pieces

// recorded/<session>/ beside the program, emptied, named by
// PIXTREL_DEBUG_DIR (recording on) while it exists.
struct recording_folder {
    std::string path;
    explicit recording_folder(const char* session, const char* max_mb = nullptr) {
        const std::string root = program_directory() + "recorded";
        CreateDirectoryA(root.c_str(), nullptr);
        path = root + "\\" + session;
        CreateDirectoryA(path.c_str(), nullptr);
        for (const std::string& f : files("*")) DeleteFileA((path + "\\" + f).c_str());
        SetEnvironmentVariableA("PIXTREL_DEBUG_DIR", path.c_str());
        SetEnvironmentVariableA("PIXTREL_TRACE", nullptr);
        SetEnvironmentVariableA("PIXTREL_TRACE_MAX_MB", max_mb);
    }
    ~recording_folder() {
        SetEnvironmentVariableA("PIXTREL_DEBUG_DIR", nullptr);
        SetEnvironmentVariableA("PIXTREL_TRACE_MAX_MB", nullptr);
    }
    std::vector<std::string> files(const char* pattern) const { return files_in(path, pattern); }
    debug_log log() const { return parse_debug_log(read_file(path + "\\pixtrel-debug.log")); }
};

// What a piece's header says of it: the raw HEAD chunk after the 16-byte
// file header and the 20-byte chunk header holds the header record, its
// kind (0) and then varints: session, piece, first_frame.
struct piece_start {
    std::string name;
    uint32_t piece = 0;
    uint32_t first_frame = 0;
};

bool read_varint(const std::string& bytes, size_t& at, uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const uint8_t b = static_cast<uint8_t>(bytes[at++]);
        value |= static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

std::vector<piece_start> pieces(const recording_folder& folder) {
    std::vector<piece_start> out;
    for (const std::string& name : folder.files("*.pxtrace")) {
        const std::string bytes = read_file(folder.path + "\\" + name);
        size_t at = 16 + 20;
        uint64_t session = 0, piece = 0, first = 0;
        if (bytes.compare(16, 4, "HEAD") != 0 || at >= bytes.size() || bytes[at++] != 0 ||
            !read_varint(bytes, at, session) || !read_varint(bytes, at, piece) || !read_varint(bytes, at, first)) {
            ADD_FAILURE() << name << ": no header record where the format puts it";
            continue;
        }
        out.push_back({name, static_cast<uint32_t>(piece), static_cast<uint32_t>(first)});
    }
    std::sort(out.begin(), out.end(), [](const piece_start& a, const piece_start& b) { return a.piece < b.piece; });
    return out;
}

void write_expect(const recording_folder& folder, const std::string& piece, const std::vector<std::string>& lines) {
    std::string name = piece.substr(0, piece.size() - std::string(".pxtrace").size()) + ".expect";
    std::ofstream out(folder.path + "\\" + name, std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
}

std::string verify_line(uint32_t frames, uint32_t pictures) {
    return std::to_string(frames) + " frames replayed, " + std::to_string(pictures) +
           " pictures match the recording (closed;";
}

class recorded_session : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (host_window == nullptr) host_window = create_host_window(240, 160, "pixtrel recorded sessions");
    }
};

// ---------------------------------------------------------- the sessions

TEST_F(recorded_session, between_lines) {
    recording_folder folder("between_lines");
    pixtrel_dll dll;
    ASSERT_TRUE(load_dll(dll, debug_dll_name));
    uint8_t* m = start(dll);
    ASSERT_NE(m, nullptr);
    constexpr int frames = 6;
    for (int f = 0; f < frames; ++f) {
        for (int l = 0; l < 228; ++l) {
            line(dll);
            // Frame 2: rows below the line written after line 59, which the
            // recorder finds only at line 160.  Frames 3 and 4: written after
            // lines 29 and 99, when it looks at every line.
            const bool write = (f == 2 && l == 59) || ((f == 3 || f == 4) && (l == 29 || l == 99));
            if (write) scribble_rows(m, l + 20, 8, static_cast<uint32_t>(f * 1000 + l));
        }
    }
    dll.close();
    dll.unload();

    const std::vector<piece_start> p = pieces(folder);
    ASSERT_EQ(p.size(), 1u) << "one piece";
    EXPECT_EQ(p[0].first_frame, 0u);
    // Every frame presented (frameskip 0); frame 2 cannot be checked.
    write_expect(folder, p[0].name, {verify_line(frames, frames - 1), "note: 1 pictures not checked"});
    const debug_log log = folder.log();
    EXPECT_TRUE(log.findings.empty()) << as_text(log);
}

TEST_F(recorded_session, pieces) {
    recording_folder folder("pieces", "1");
    constexpr uint32_t frameskip = 2;
    pixtrel_dll dll;
    ASSERT_TRUE(load_dll(dll, debug_dll_name));
    uint8_t* m = start(dll);
    ASSERT_NE(m, nullptr);
    set_frameskip_without_limit(dll, frameskip);

    // The frame's skip counter when it begins: frames ended since the last
    // presented one, one presented in frameskip + 1.
    const auto counter_at = [](uint32_t frame) { return frame % (frameskip + 1); };
    const auto enough = [&](const std::vector<piece_start>& kept) {
        bool first_deleted = true, mid_counter = false;
        for (const piece_start& k : kept) {
            first_deleted &= k.piece != 0;
            mid_counter |= k.first_frame > 0 && counter_at(k.first_frame) != 0;
        }
        return kept.size() >= 2 && first_deleted && mid_counter;
    };
    uint32_t frames = 0;
    while (frames < 400 && !enough(pieces(folder))) {
        // In the V-blank, between frames: 8 to 56 rows of new bitmap, so that
        // the pieces end on frames of every turn of the skip counter.
        scribble_rows(m, 0, 8 + 8 * static_cast<int>(frames % 7), frames);
        dll.frame();
        frames += 1;
    }
    for (int k = 0; k < 2; ++k, ++frames) dll.frame();
    dll.close();
    dll.unload();

    const std::vector<piece_start> kept = pieces(folder);
    ASSERT_TRUE(enough(kept)) << frames << " frames and still no piece of the kind needed";
    for (size_t k = 0; k < kept.size(); ++k) {
        const uint32_t begin = kept[k].first_frame;
        const uint32_t end = k + 1 < kept.size() ? kept[k + 1].first_frame : frames;
        EXPECT_EQ(kept[k].piece, kept[0].piece + k) << "the kept pieces follow one another";
        uint32_t presented = 0;
        for (uint32_t f = begin; f < end; ++f) presented += counter_at(f) == frameskip;
        write_expect(folder, kept[k].name, {verify_line(end - begin, presented)});
    }
    const debug_log log = folder.log();
    EXPECT_TRUE(log.findings.empty()) << as_text(log);
}

// ------------------------------------------- hosts that act as emulators

namespace hb = host_behaviours;

const hb::behaviour* emulated_row = nullptr;
uint8_t* emulated_memory = nullptr;
uint32_t emulated_frame = 0;

// Only raises the interrupt: the game's handler runs after the call.
void __fastcall raise_irq(uint8_t, uint8_t, uint32_t) {}

uint32_t __stdcall emulator_query(int32_t kind, int32_t code, uint32_t, uint32_t) {
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host_window));
    if (kind == 0 && code == 0) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&raise_irq));
    if (kind == 1 && code == 0x203 && emulated_row->in_notice != nullptr && emulated_memory != nullptr)
        emulated_row->in_notice(emulated_memory, emulated_frame);
    return 0;
}

struct dll_calls {
    pixtrel_dll* dll;
    void hblank() { dll->hblank(); }
    void advance() { dll->advance_line(); }
};

struct emulated_session {
    const plugin_dll* twin;
    const hb::behaviour* row;
};

class emulated_host : public ::testing::TestWithParam<emulated_session> {
protected:
    static void SetUpTestSuite() {
        if (host_window == nullptr) host_window = create_host_window(240, 160, "pixtrel recorded sessions");
    }
};

TEST_P(emulated_host, records_pieces_that_replay_into_its_plugin) {
    const hb::behaviour& row = *GetParam().row;
    const plugin_dll& twin = *GetParam().twin;
    const std::string session = std::string(row.name) + "_" + twin.label;
    const std::string cap = std::to_string(row.max_mb);
    recording_folder folder(session.c_str(), row.max_mb != 0 ? cap.c_str() : nullptr);
    pixtrel_dll dll;
    ASSERT_TRUE(load_dll(dll, twin.file));
    emulated_row = &row;
    emulated_memory = nullptr;
    ASSERT_EQ(dll.init(emulator_query), 1);
    set_frameskip_without_limit(dll, static_cast<int>(row.frameskip));
    ASSERT_EQ(dll.reset(), 1);
    uint8_t* m = dll.memory();
    ASSERT_NE(m, nullptr);
    hb::build_scene(m);
    kit::put16(m, PIXTREL_IO + kit::io_dispstat, 0x18);
    kit::put16(m, PIXTREL_IO + kit::io_ie, 0x03);
    emulated_memory = m;
    dll_calls calls{&dll};
    for (emulated_frame = 0; emulated_frame < row.frames; ++emulated_frame)
        hb::run_frame(row, m, emulated_frame, calls);
    dll.close();
    dll.unload();
    emulated_memory = nullptr;

    const std::vector<piece_start> kept = pieces(folder);
    ASSERT_FALSE(kept.empty());
    if (row.max_mb != 0) {
        EXPECT_GE(kept.size(), 2u) << "the cap cut the session into pieces";
    }
    EXPECT_EQ(kept[0].first_frame, 0u) << "the cap deletes no piece at these sizes";
    for (size_t k = 0; k < kept.size(); ++k) {
        const uint32_t begin = kept[k].first_frame;
        const uint32_t end = k + 1 < kept.size() ? kept[k + 1].first_frame : row.frames;
        // The complete plug-in reads line 0's sprites ahead, at line 227.
        const bool reads_ahead = twin.renderer == plugin_renderer::complete;
        std::vector<std::string> expect = {verify_line(end - begin, hb::pictures_checked(row, begin, end, reads_ahead))};
        if (hb::first_unchecked(row, begin, reads_ahead)) expect.push_back("note: 1 pictures not checked");
        write_expect(folder, kept[k].name, expect);
    }
    const debug_log log = folder.log();
    EXPECT_TRUE(log.findings.empty()) << as_text(log);
}

std::vector<emulated_session> emulated_sessions() {
    std::vector<emulated_session> all;
    for (const plugin_dll& twin : debug_twins)
        for (const hb::behaviour& row : hb::rows) all.push_back({&twin, &row});
    return all;
}

INSTANTIATE_TEST_SUITE_P(rows, emulated_host, ::testing::ValuesIn(emulated_sessions()),
                         [](const ::testing::TestParamInfo<emulated_session>& info) {
                             return std::string(info.param.row->name) + "_" + info.param.twin->label;
                         });

} // namespace

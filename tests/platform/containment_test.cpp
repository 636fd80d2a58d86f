// Write containment over many random states: every call into the plug-in
// changes only what it may change.  Composing a line writes only its row of
// frame_buffer and at most that row of aux_buffer; the frame end writes the
// whole of aux_buffer only when it presents a converted frame; in the memory
// block only DISPSTAT bits 0 and 1, the low byte of VCOUNT and DISPCNT bit 10
// in the bitmap modes change.  The checks are those of the fuzz target
// (fuzz/frame_program.h), here comparing every byte after every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../../fuzz/frame_program.h"
#include "../../fuzz/seed_programs.h"

namespace {

using pixtrel_fuzz::frame_runner;
using pixtrel_fuzz::program_writer;

std::vector<uint8_t> build(void (*program)(program_writer&)) {
    std::vector<uint8_t> bytes(1 << 16);
    program_writer w{bytes.data(), bytes.size()};
    program(w);
    bytes.resize(w.size);
    return bytes;
}

TEST(containment, every_scene_of_the_seed_corpus_keeps_its_writes_in_place) {
    for (const pixtrel_fuzz::seed_program& seed : pixtrel_fuzz::frame_seeds) {
        const std::vector<uint8_t> bytes = build(seed.build);
        frame_runner runner;
        EXPECT_TRUE(runner.run(bytes.data(), bytes.size())) << seed.name << ": " << runner.failure;
        EXPECT_GE(runner.lines_run, 228) << seed.name;
    }
}

// A random program: random memory and registers, settings, windows, resets
// at random lines, register writes inside H-blank, up to three frames.
struct random_program {
    pixtrel_fuzz::rng32 rng;
    uint32_t below(uint32_t n) { return rng.next() % n; }
    bool one_in(uint32_t n) { return below(n) == 0; }

    void write(program_writer& w) {
        w.header(one_in(2), static_cast<uint8_t>(rng.next()), static_cast<uint8_t>(rng.next()),
                 static_cast<uint8_t>(rng.next()), !one_in(4));
        // The whole of video RAM, both palettes and OAM hold something.
        w.random(0x00000, 0x18000, rng.next(), static_cast<uint8_t>(below(8)));
        w.palette(false, rng.next(), one_in(2));
        w.palette(true, rng.next(), one_in(2));
        for (int m = 0; m < 4; ++m) w.map(below(32), below(1024), rng.next(), true, true);
        w.sprites(0, 128, rng.next(), one_in(2));
        for (uint32_t r = 0; r < pixtrel_fuzz::register_count; ++r) {
            w.reg16(pixtrel_fuzz::register_offsets[r], static_cast<uint16_t>(rng.next()));
        }
        w.reg16(0x000, static_cast<uint16_t>(rng.next() | 0x1F00)); // most layers on
        int32_t lines = 0;
        while (lines < 3 * 228) {
            switch (below(12)) {
            case 0: case 1: case 2: {
                const uint32_t n = 1 + below(120);
                w.run(n);
                lines += static_cast<int32_t>(n);
                break;
            }
            case 3:
                w.finish();
                lines += 228;
                break;
            case 4:
                // A write between gpu_hblank and gpu_advance_line.
                w.half();
                w.reg16(pixtrel_fuzz::register_offsets[below(pixtrel_fuzz::register_count)],
                        static_cast<uint16_t>(rng.next()));
                w.half();
                lines += 1;
                break;
            case 5:
                w.reg32(pixtrel_fuzz::register_offsets[below(pixtrel_fuzz::register_count)], rng.next());
                break;
            case 6:
                w.settings(static_cast<uint8_t>(rng.next()));
                break;
            case 7:
                if (one_in(3)) w.reset();
                break;
            case 8:
                w.window(static_cast<uint8_t>(below(3)), static_cast<uint16_t>(below(700)),
                         static_cast<uint16_t>(below(500)));
                break;
            case 9:
                w.random(below(0x40000), 4 * (1 + below(256)), rng.next(), static_cast<uint8_t>(below(4)));
                break;
            case 10:
                w.sprites(below(128), 1 + below(16), rng.next(), one_in(2));
                break;
            default:
                w.irq(one_in(2));
                w.query(0x200 + below(0x10));
                break;
            }
        }
    }
};

TEST(containment, random_states_keep_every_write_in_place) {
    constexpr uint32_t programs = 160;
    uint64_t calls = 0;
    for (uint32_t n = 1; n <= programs; ++n) {
        random_program p{{0x51ED5EEDu * n}};
        std::vector<uint8_t> bytes(1 << 16);
        program_writer w{bytes.data(), bytes.size()};
        p.write(w);
        ASSERT_LE(w.size, bytes.size());
        frame_runner runner;
        ASSERT_TRUE(runner.run(bytes.data(), w.size)) << "program " << n << ": " << runner.failure;
        EXPECT_GE(runner.lines_run, 2 * 228) << "program " << n;
        calls += runner.calls_checked;
    }
    RecordProperty("calls_checked", static_cast<int>(calls));
}

// The checks themselves: a write that the plug-in may not make, slipped in
// from the host's frame-end notice (which runs inside gpu_advance_line), is
// caught and named.
struct stray_write {
    const char* what;
    void (*write)();
    const char* reported;
};

void write_frame_row() { frame_buffer[5 * 240 + 7] ^= 1; }
void write_aux_row() { aux_buffer[100 * 240] ^= 1; }
void write_before_frame() { reinterpret_cast<uint8_t*>(frame_buffer)[-1] ^= 1; }
void write_vram() { gpu_memory[0x1234] ^= 1; }
void write_dispstat_bit_3() { gpu_memory[0x1D004] ^= 8; }
void write_dispcnt_bit_10() { gpu_memory[0x1D001] ^= 4; }
void write_oam() { gpu_memory[0x203FF] ^= 1; }

TEST(containment, a_stray_write_in_any_place_is_caught) {
    const stray_write cases[] = {
        {"a frame_buffer row at the frame end", write_frame_row, "frame_buffer row 5 column 7"},
        {"an aux_buffer row", write_aux_row, "aux_buffer row 100 column 0"},
        {"the allocation before frame_buffer", write_before_frame, "outside both buffers"},
        {"video RAM", write_vram, "byte 0x01234"},
        {"DISPSTAT bit 3", write_dispstat_bit_3, "DISPSTAT"},
        {"DISPCNT bit 10 outside a bitmap line", write_dispcnt_bit_10, "DISPCNT's high byte"},
        {"OAM", write_oam, "byte 0x203FF"},
    };
    for (const stray_write& c : cases) {
        std::vector<uint8_t> bytes(64);
        program_writer w{bytes.data(), bytes.size()};
        w.header(true, 0, 0, pixtrel_fuzz::pack_settings(0, false, true, false, 1));
        w.reg16(0x000, 0x0100);
        w.finish();
        bytes.resize(w.size);
        pixtrel_fuzz::during_frame_end = c.write;
        frame_runner runner;
        const bool passed = runner.run(bytes.data(), bytes.size());
        pixtrel_fuzz::during_frame_end = nullptr;
        EXPECT_FALSE(passed) << c.what;
        EXPECT_NE(std::strstr(runner.failure, c.reported), nullptr) << c.what << ": " << runner.failure;
    }
}

} // namespace

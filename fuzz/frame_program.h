// Frame programs: a compact byte code for what a host does to the plug-in
// over a few frames, and the checks made after every call into it.
//
// A program is a short header (processor, clock, window size, settings)
// followed by operations: writes into the display memory block (single
// registers, raw byte runs, fills, pseudo-random tile data, palettes, maps
// and sprites), settings changes, window and interrupt changes, queries,
// gpu_reset, and runs of lines.  Every byte string is a valid program, so the
// fuzzer can mutate freely; an operation cut short by the end of the input
// reads zeros.
//
// The checks.  The runner keeps a shadow copy of the memory block and of the
// frame allocation.  Every write the host makes goes into both, so after each
// gpu_hblank, gpu_advance_line, gpu_get and gpu_set the live copies must
// equal the shadow except where the plug-in may write:
//   - frame_buffer: only the row being composed, and only on a line of a
//     frame that is composed (the frame-skip gate);
//   - aux_buffer: only that row, in the tiled modes, or the whole buffer in
//     the gpu_advance_line that presents a frame with the colour conversion
//     (and then it must hold the converted frame);
//   - the memory block: DISPSTAT bits 0 and 1, the low byte of VCOUNT, and
//     DISPCNT bit 10 (set, never cleared) on a composed line of a bitmap mode;
//   - nothing at all in the allocation's bytes around the two buffers.
// Alongside, the cheap timing facts of every call are checked: the line
// counter, VCOUNT, the two flags, the interrupt requests and frame-end
// notices, the skip counter and the blit of each presented frame; gpu_reset
// must leave the block and frame_buffer cleared as it is specified to.
//
// Built with PIXTREL_FUZZ_COMPLETE, the runner drives the complete plug-in
// (pixtrel_complete_core) and checks its timing instead: the H-blank request
// on every line, the V-blank flag from line 160 to 226 and its request on
// entering 160, DISPSTAT bit 2 and the VCOUNT request after every change of
// line; the block's only bytes it may write are DISPSTAT bits 0-2 and VCOUNT
// (never DISPCNT), and aux_buffer only for the conversion.
//
// Used by the libFuzzer targets (fuzz/frame_fuzz.cpp), the seed generator and
// the native containment test; header-only, allocation-free while it runs.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "../scenes/scene_kit.h"
#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "plugin/state.h"
#include "render/render_state.h"
#include "ui/settings.h"

// The harness's own bulk loops carry no coverage instrumentation: the
// fuzzer learns nothing from them, and they would cost more than the
// plug-in's work.
#if defined(__clang__)
#define PIXTREL_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define PIXTREL_NO_COVERAGE
#endif

namespace pixtrel_fuzz {

// The plug-in whose timing the checks expect (see the top of this file).
#ifdef PIXTREL_FUZZ_COMPLETE
constexpr bool complete_timing = true;
#else
constexpr bool complete_timing = false;
#endif

// ------------------------------------------------------------------ layout

constexpr uint32_t memory_size = 0x40000;
constexpr uint32_t io = 0x1D000;
constexpr uint32_t frame_area_size = 240 * 160 * 4 + 16;
constexpr uint32_t row_bytes = 480;
constexpr uint32_t buffer_bytes = 240 * 160 * 2;
constexpr int32_t max_lines = 3 * 228; // per program, so each run stays short

// Registers a game writes, by I/O offset; the register operation addresses
// them by index so that mutations land on registers that matter.
constexpr uint16_t register_offsets[] = {
    0x000, 0x004, 0x006, 0x008, 0x00A, 0x00C, 0x00E, 0x010, 0x012, 0x014, 0x016, 0x018,
    0x01A, 0x01C, 0x01E, 0x020, 0x022, 0x024, 0x026, 0x028, 0x02A, 0x02C, 0x02E, 0x04C,
    0x050, 0x052, 0x054, 0x130, 0x200, 0x202, 0x208, 0x030};
constexpr uint32_t register_count = sizeof register_offsets / sizeof register_offsets[0];

// ----------------------------------------------------------------- opcodes

enum opcode : uint8_t {
    op_reg16 = 0,   // u8 register index (or, past the table, raw I/O offset), u16 value
    op_reg32,       // u8 register index, u32 value
    op_poke,        // u24 offset, u8 length - 1, bytes
    op_fill,        // u24 offset, u16 length / 4, u8 value
    op_random,      // u24 offset, u16 length / 4, u32 seed, u8 one-in-n zero bytes
    op_palette,     // u8 flags (bit 0 OBJ, bit 1 keep bit 15), u32 seed
    op_map,         // u8 screen block, u16 tile limit, u32 seed, u8 flags (bit 0 banks, bit 1 flips)
    op_sprite,      // u8 entry, u16 attr0, u16 attr1, u16 attr2
    op_sprites,     // u8 first entry, u8 count - 1, u32 seed, u8 flags (bit 0 anywhere, else on screen)
    op_run,         // u8 lines - 1
    op_finish,      // to the end of the current frame
    op_half,        // the next call only (gpu_hblank or gpu_advance_line)
    op_reset,       // gpu_reset
    op_settings,    // u8 packed settings
    op_window,      // u8: 0 window A, 1 window B, 2 none; u16 width, u16 height of B
    op_irq,         // u8: odd the host's function, even none (gpu_set code 0)
    op_query,       // u32 gpu_get code
    op_set_other,   // u32 gpu_set code (not 0 or 0x500), u32 value
    op_count
};

// Settings byte: frameskip = (b & 7) mod 6, limit_fps bit 3, obj_enabled
// bit 4, truncate_colors bit 5, output_scale 2 if bit 6.
inline plugin_settings unpack_settings(uint8_t b) {
    plugin_settings s;
    s.frameskip = (b & 7) % 6;
    s.limit_fps = (b >> 3) & 1;
    s.obj_enabled = (b >> 4) & 1;
    s.truncate_colors = (b >> 5) & 1;
    s.output_scale = (b >> 6) & 1 ? 2 : 1;
    return s;
}

inline uint8_t pack_settings(int frameskip, bool limit, bool obj, bool truncate, int scale) {
    return static_cast<uint8_t>((frameskip % 6) | (limit ? 8 : 0) | (obj ? 16 : 0) | (truncate ? 32 : 0) |
                                (scale == 2 ? 64 : 0));
}

// Window sizes of the header: width index in bits 0-2, height in bits 3-5.
// Small, around the sizes that matter (none, the picture's, the 20 rows the
// stretched blit leaves to the host): the headless blit converts every pixel
// it draws into the host's surface, which is no work of the plug-in's.
constexpr int32_t window_widths[8] = {0, 320, 240, 241, 100, 1, 239, 16};
constexpr int32_t window_heights[8] = {0, 181, 160, 21, 20, 1, 161, 40};
constexpr int32_t window_max_width = 640;
constexpr int32_t window_max_height = 480;

// Clock of the header: frequency index in bits 0-1, the step per reading as
// a fraction of a frame interval in bits 2-4 (so a paced wait spins a few
// readings at most), bit 5 a step of a whole second.
constexpr int64_t clock_frequencies[4] = {1000000, 3579545, 1 << 20, 0};

// -------------------------------------------------------------- xorshift32

using rng32 = scene_kit::scene_rng;

inline rng32 seeded(uint32_t seed) { return rng32{seed != 0 ? seed : 0x9E3779B9u}; }

// ------------------------------------------------------------------ reader

struct reader {
    const uint8_t* at;
    size_t left;
    bool empty() const { return left == 0; }
    uint8_t u8() {
        if (left == 0) return 0;
        --left;
        return *at++;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u24() { return u16() | (static_cast<uint32_t>(u8()) << 16); }
    uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
};

// -------------------------------------------------------- the host's side

// What the plug-in asked and told between two checks.
struct host_log {
    uint32_t frame_end_notices;
    uint32_t scale_notices;
    uint32_t other_calls;
    uint32_t irqs;
    uint8_t irq_bit;
    uint8_t irq_ie;
    uint32_t irq_vector;
};

inline host_log host_events = {};
inline pixtrel_surface window_a = {};
inline pixtrel_surface window_b = {};
inline uint32_t window_pixels_a[window_max_width * window_max_height];
inline uint32_t window_pixels_b[window_max_width * window_max_height];
inline pixtrel_host_irq_fn irq_answer = nullptr; // what host_query(0, 0) gives
inline int64_t clock_now = 0;
inline int64_t clock_step = 1;
// Called from the frame-end notice, inside gpu_advance_line; the containment
// test slips stray writes in here to prove that the checks catch them.
inline void (*during_frame_end)() = nullptr;

inline void PIXTREL_FASTCALL fuzz_host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector) {
    host_events.irqs += 1;
    host_events.irq_bit = bit;
    host_events.irq_ie = ie_low;
    host_events.irq_vector = vector;
}

inline pixtrel_value PIXTREL_STDCALL fuzz_host_query(int32_t kind, int32_t code, pixtrel_value value,
                                                    pixtrel_value zero) {
    (void)value;
    (void)zero;
    if (kind == 0 && code == 0x500) return reinterpret_cast<pixtrel_value>(&window_a);
    if (kind == 0 && code == 0) return reinterpret_cast<pixtrel_value>(irq_answer);
    if (kind == 1 && code == 0x203) {
        host_events.frame_end_notices += 1;
        if (during_frame_end != nullptr) during_frame_end();
    } else if (kind == 1 && code == 0x20b) {
        host_events.scale_notices += 1;
    } else {
        host_events.other_calls += 1;
    }
    return 0;
}

inline int64_t fuzz_clock() { return clock_now += clock_step; }

// ------------------------------------------------------------------ runner

inline uint8_t shadow_memory[memory_size];
inline uint8_t shadow_area[frame_area_size];
inline uint8_t zero_frame[buffer_bytes];

// The block as gpu_reset leaves it: zero but the OAM Y bytes (160) and the
// low byte of KEYINPUT (0xFF).
PIXTREL_NO_COVERAGE inline const uint8_t* reset_image() {
    static uint8_t image[memory_size];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 128; ++n) image[0x20000 + 8 * n] = 160;
        image[io + 0x130] = 0xFF;
        made = true;
    }
    return image;
}

// The colour conversion of a presented frame, per pixel.
inline uint16_t converted(uint16_t p) {
    const uint16_t half = static_cast<uint16_t>((p & 0x7BDE) >> 1);
    return static_cast<int16_t>(p) > 0 ? static_cast<uint16_t>(half + 0x35AD) : half;
}

struct run_options {
    // A stray write into a protected page faults at once (SIGSEGV),
    // and only the writable pages are compared.
    bool page_guard = false;
    // The plug-in is started by the first program and stays started:
    // each program begins at gpu_reset, and the header's processor is
    // put into cpu_features as gpu_init would have read it.  Otherwise
    // every program runs from gpu_init to gpu_close.
    bool stay_started = false;
    // Lines a program may run, at most max_lines.
    int32_t line_budget = max_lines;
};

struct frame_runner {
    char failure[512] = {};
    bool failed = false;
    int32_t lines_run = 0;
    int32_t line_budget = max_lines;
    bool half_done = false;             // gpu_hblank of the current line has run
    pixtrel_surface* current_window = nullptr;
    pixtrel_host_irq_fn current_irq = nullptr;
    uint64_t calls_checked = 0;

    uint8_t* memory() const { return gpu_memory; }
    uint8_t* area() const { return static_cast<uint8_t*>(frame_area); }
    uint32_t frame_offset() const {
        return static_cast<uint32_t>(reinterpret_cast<uint8_t*>(frame_buffer) - area());
    }

    void fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (failed) return;
        failed = true;
        va_list args;
        va_start(args, format);
        std::vsnprintf(failure, sizeof failure, format, args);
        va_end(args);
    }

    // ------------------------------------------------------- host writes

    void host_write(uint32_t offset, const void* bytes, uint32_t length) {
        if (offset >= memory_size) return;
        guard_memory(false);
        if (length > memory_size - offset) length = memory_size - offset;
        std::memcpy(memory() + offset, bytes, length);
        std::memcpy(shadow_memory + offset, bytes, length);
    }
    void host_fill(uint32_t offset, uint8_t value, uint32_t length) {
        if (offset >= memory_size) return;
        guard_memory(false);
        if (length > memory_size - offset) length = memory_size - offset;
        std::memset(memory() + offset, value, length);
        std::memset(shadow_memory + offset, value, length);
    }
    void host_byte(uint32_t offset, uint8_t value) { host_write(offset, &value, 1); }
    void host16(uint32_t offset, uint16_t value) {
        const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        host_write(offset, b, 2);
    }
    void host32(uint32_t offset, uint32_t value) {
        host16(offset, static_cast<uint16_t>(value));
        host16(offset + 2, static_cast<uint16_t>(value >> 16));
    }

    uint8_t live8(uint32_t offset) const { return memory()[offset]; }
    uint16_t live16(uint32_t offset) const { return static_cast<uint16_t>(live8(offset) | live8(offset + 1) << 8); }

    void sync_all() {
        std::memcpy(shadow_memory, memory(), memory_size);
        std::memcpy(shadow_area, area(), frame_area_size);
    }

    // ------------------------------------------------------- page guard
    //
    // With the guard on (the fuzzer), every whole page of the memory block
    // and of the frame allocation that the plug-in may not write is
    // read-only while the plug-in runs, so a stray write faults where it is
    // made.  Only the pages that the plug-in may write in a call (the I/O
    // page of the block, the pages under the row being composed) and the
    // partial pages at both ends of each allocation stay writable; those are
    // compared with the shadow after the call.  Without the guard (the
    // containment test) everything is compared.

    struct span {
        uint32_t begin, end;
    };

    bool guard = false;
    uint32_t page = 4096;
    span memory_protectable{0, 0}; // whole pages, offsets in the block
    span io_page{0, 0};            // the page(s) of DISPCNT to VCOUNT
    span area_protectable{0, 0};
    bool memory_guarded = false;
    bool area_guarded = false;
    // Pages of the frame allocation open right now.  They stay open from
    // call to call while the rows written fall on them (a page holds eight
    // rows and more), and are compared after every call.
    span area_open[2] = {};
    int area_open_count = 0;

    // Page boundaries around base + offset, as offsets from base, kept
    // within [0, limit].
    static uint32_t align_down(uintptr_t base, uint32_t offset, uint32_t page, uint32_t limit = UINT32_MAX) {
        const uintptr_t at = (base + offset) & ~static_cast<uintptr_t>(page - 1);
        return at < base ? 0 : static_cast<uint32_t>(at - base < limit ? at - base : limit);
    }
    static uint32_t align_up(uintptr_t base, uint32_t offset, uint32_t page, uint32_t limit = UINT32_MAX) {
        const uintptr_t at = (base + offset + page - 1) & ~static_cast<uintptr_t>(page - 1);
        return static_cast<uint32_t>(at - base < limit ? at - base : limit);
    }

    void protect(uint8_t* base, span s, bool writable) {
        if (s.begin >= s.end) return;
        if (mprotect(base + s.begin, s.end - s.begin, writable ? PROT_READ | PROT_WRITE : PROT_READ) != 0)
            fail("mprotect failed");
    }

    void plan_guard() {
        page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t m = reinterpret_cast<uintptr_t>(memory());
        memory_protectable = {align_up(m, 0, page), align_down(m, memory_size, page)};
        io_page = {align_down(m, io, page), align_up(m, io + 8, page, memory_size)};
        const uintptr_t a = reinterpret_cast<uintptr_t>(area());
        area_protectable = {align_up(a, 0, page), align_down(a, frame_area_size, page)};
    }

    void guard_memory(bool on) {
        if (!guard || memory_guarded == on) return;
        protect(memory(), {memory_protectable.begin, io_page.begin}, !on);
        protect(memory(), {io_page.end, memory_protectable.end}, !on);
        memory_guarded = on;
    }

    void guard_area(bool on) {
        if (!guard || area_guarded == on) return;
        protect(area(), area_protectable, !on);
        area_guarded = on;
        area_open_count = 0;
    }

    // The parts of a region that can have changed: all of it, or with the
    // guard on its writable pages.
    int writable_spans(span whole, span protectable, const span* open, int n_open, span* out) const {
        if (!guard) {
            out[0] = whole;
            return 1;
        }
        int n = 0;
        out[n++] = {whole.begin, protectable.begin};
        for (int i = 0; i < n_open; ++i) out[n++] = open[i];
        out[n++] = {protectable.end, whole.end};
        return n;
    }

    // ------------------------------------------------------------ checks

    // Live and shadow bytes [begin, end) of the frame allocation are equal.
    bool area_same(uint32_t begin, uint32_t end, const char* call) {
        if (begin >= end) return true;
        if (std::memcmp(area() + begin, shadow_area + begin, end - begin) == 0) return true;
        uint32_t at = begin;
        while (area()[at] == shadow_area[at]) ++at;
        const int64_t from_frame = static_cast<int64_t>(at) - frame_offset();
        if (from_frame < 0 || from_frame >= 2 * static_cast<int64_t>(buffer_bytes)) {
            fail("%s wrote byte %u of the frame allocation, outside both buffers", call, at);
        } else {
            const char* buffer = from_frame < buffer_bytes ? "frame_buffer" : "aux_buffer";
            const int64_t in_buffer = from_frame % buffer_bytes;
            fail("%s (line %d) wrote %s row %d column %d", call, current_line, buffer,
                 static_cast<int>(in_buffer / row_bytes), static_cast<int>(in_buffer % row_bytes / 2));
        }
        return false;
    }

    // What a call may write into the frame allocation: the frame row `row`
    // (-1: none), the aux row `aux_row` (-1: none), or with aux_whole all
    // of aux_buffer.
    struct area_permission {
        span holes[2];
        span open[2]; // their pages, writable during the call
        int n;
    };

    area_permission permit(int32_t row, int32_t aux_row, bool aux_whole) const {
        area_permission p{};
        const uint32_t fb = frame_offset();
        const uint32_t aux = fb + buffer_bytes;
        if (row >= 0) p.holes[p.n++] = {fb + row_bytes * row, fb + row_bytes * (row + 1)};
        if (aux_whole) {
            p.holes[p.n++] = {aux, aux + buffer_bytes};
        } else if (aux_row >= 0) {
            p.holes[p.n++] = {aux + row_bytes * aux_row, aux + row_bytes * (aux_row + 1)};
        }
        const uintptr_t a = reinterpret_cast<uintptr_t>(area());
        for (int i = 0; i < p.n; ++i) {
            uint32_t b = align_down(a, p.holes[i].begin, page), e = align_up(a, p.holes[i].end, page);
            if (b < area_protectable.begin) b = area_protectable.begin;
            if (e > area_protectable.end) e = area_protectable.end;
            p.open[i] = {b, e > b ? e : b};
        }
        return p;
    }

    // Before a call: the block guarded, the pages of what the call may
    // write open.
    void open_for_call(const area_permission& p) {
        guard_memory(true);
        guard_area(true);
        if (!guard || p.n == 0) return;
        bool same = p.n == area_open_count;
        for (int i = 0; i < p.n && same; ++i) {
            same = p.open[i].begin == area_open[i].begin && p.open[i].end == area_open[i].end;
        }
        if (same) return;
        for (int i = 0; i < area_open_count; ++i) protect(area(), area_open[i], false);
        for (int i = 0; i < p.n; ++i) protect(area(), area_open[i] = p.open[i], true);
        area_open_count = p.n;
    }

    // After a call: the frame allocation equals the shadow outside the
    // permitted holes; the shadow takes over the holes.
    void check_area(const area_permission& p, const char* call) {
        span spans[4];
        const int n = writable_spans({0, frame_area_size}, area_protectable, area_open, area_open_count, spans);
        for (int s = 0; s < n && !failed; ++s) {
            uint32_t at = spans[s].begin;
            for (int i = 0; i < p.n && !failed; ++i) {
                const span& h = p.holes[i];
                if (h.end <= at || h.begin >= spans[s].end) continue;
                if (!area_same(at, h.begin > at ? h.begin : at, call)) break;
                at = h.end;
            }
            if (!failed && at < spans[s].end) area_same(at, spans[s].end, call);
        }
        for (int i = 0; i < p.n; ++i) {
            std::memcpy(shadow_area + p.holes[i].begin, area() + p.holes[i].begin, p.holes[i].end - p.holes[i].begin);
        }
    }

    bool memory_same(uint32_t begin, uint32_t end, const char* call) {
        if (begin >= end) return true;
        if (std::memcmp(memory() + begin, shadow_memory + begin, end - begin) == 0) return true;
        uint32_t at = begin;
        while (memory()[at] == shadow_memory[at]) ++at;
        fail("%s (line %d) wrote byte 0x%05X of the memory block: 0x%02X became 0x%02X", call, current_line, at,
             shadow_memory[at], memory()[at]);
        return false;
    }

    // The memory block equals the shadow except DISPSTAT bits 0 and 1, the
    // low byte of VCOUNT and, when `bg2_bit` is allowed, DISPCNT bit 10 going
    // from 0 to 1; then the shadow takes over those bits.
    void check_memory(bool bg2_bit, const char* call) {
        span spans[3];
        const int n = writable_spans({0, memory_size}, memory_protectable, &io_page, 1, spans);
        static constexpr uint32_t special[3] = {io + 1, io + 4, io + 6};
        for (int s = 0; s < n; ++s) {
            uint32_t at = spans[s].begin;
            for (uint32_t b : special) {
                if (b < at || b >= spans[s].end) continue;
                if (!memory_same(at, b, call)) return;
                at = b + 1;
            }
            if (!memory_same(at, spans[s].end, call)) return;
        }
        const uint8_t dispcnt_high = live8(io + 1), was_high = shadow_memory[io + 1];
        const uint8_t changed = dispcnt_high ^ was_high;
        if (changed != 0 && (!bg2_bit || changed != 0x04 || (dispcnt_high & 0x04) == 0)) {
            fail("%s (line %d) changed DISPCNT's high byte from 0x%02X to 0x%02X", call, current_line, was_high,
                 dispcnt_high);
            return;
        }
        const uint8_t status_bits = complete_timing ? 7u : 3u;
        if ((live8(io + 4) ^ shadow_memory[io + 4]) & ~status_bits) {
            fail("%s (line %d) changed DISPSTAT bits other than its status bits: 0x%02X became 0x%02X", call,
                 current_line, shadow_memory[io + 4], live8(io + 4));
            return;
        }
        shadow_memory[io + 1] = live8(io + 1);
        shadow_memory[io + 4] = live8(io + 4);
        shadow_memory[io + 6] = live8(io + 6);
    }

    // A call that may write nothing.
    template <typename Call>
    void checked_call(const char* name, Call call) {
        const area_permission none = permit(-1, -1, false);
        open_for_call(none);
        call();
        calls_checked += 1;
        check_area(none, name);
        check_memory(false, name);
    }

    void check_line_counter(const char* call) {
        if (current_line < 0 || current_line >= 228) fail("%s left the line counter at %d", call, current_line);
        if (gpu_get(0x200) != static_cast<pixtrel_value>(static_cast<uint32_t>(current_line)))
            fail("%s: gpu_get(0x200) differs from the line counter", call);
    }

    // --------------------------------------------------------- the calls

    void hblank() {
        const int32_t line = current_line;
        const uint8_t dispstat = live8(io + 4);
        const uint8_t ie = live8(io + 0x200);
        const uint8_t vcount = live8(io + 6);
        const int32_t mode = live16(io) & 7;
        const bool visible = line < 160;
        const bool composed = visible && skip_counter == gpu_settings.frameskip;
        const bool irq_expected =
            (visible || complete_timing) && (dispstat & 0x10) && (ie & 2) && current_irq != nullptr;
        // The complete renderer composes into the row alone.
        const bool aux_row = composed && mode <= 2 && !complete_timing;
        const area_permission allowed = permit(composed ? line : -1, aux_row ? line : -1, false);
        host_events = {};

        open_for_call(allowed);
        gpu_hblank();
        calls_checked += 1;

        if (current_line != line) fail("gpu_hblank moved the line counter from %d to %d", line, current_line);
        if (live8(io + 4) != (dispstat | 2))
            fail("gpu_hblank (line %d): DISPSTAT 0x%02X became 0x%02X", line, dispstat, live8(io + 4));
        if (live8(io + 6) != vcount) fail("gpu_hblank (line %d) changed VCOUNT", line);
        if (host_events.irqs != (irq_expected ? 1u : 0u)) {
            fail("gpu_hblank (line %d) made %u interrupt requests", line, host_events.irqs);
        } else if (irq_expected && (host_events.irq_bit != 2 || host_events.irq_ie != ie || host_events.irq_vector != 0x18)) {
            fail("gpu_hblank (line %d) requested (%u, %u, 0x%X)", line, host_events.irq_bit, host_events.irq_ie,
                 host_events.irq_vector);
        }
        if (host_events.frame_end_notices || host_events.scale_notices || host_events.other_calls)
            fail("gpu_hblank (line %d) called the host", line);
        const bool sets_bg2_bit = composed && mode >= 3 && !complete_timing;
        if (sets_bg2_bit && !(live8(io + 1) & 0x04))
            fail("gpu_hblank (line %d, mode %d) left DISPCNT bit 10 clear", line, mode);

        check_area(allowed, "gpu_hblank");
        check_memory(sets_bg2_bit, "gpu_hblank");
        check_line_counter("gpu_hblank");
    }

    void advance_line() {
        const int32_t line = current_line;
        const int32_t next = line + 1;
        const uint8_t dispstat = live8(io + 4);
        const uint8_t ie = live8(io + 0x200);
        const int32_t skip_before = skip_counter;
        const bool frame_end = next == 228;
        const bool presented = frame_end && static_cast<int64_t>(skip_before) + 1 >= gpu_settings.frameskip + 1;
        const int32_t vblank_line = complete_timing ? 160 : 161;
        const bool vblank_irq = next == vblank_line && (dispstat & 0x08) && (ie & 1) && current_irq != nullptr;
        // The complete plug-in compares the new line (0 after the wrap) with
        // DISPSTAT's high byte; the request follows a V-blank request.
        const int32_t new_line = frame_end ? 0 : next;
        const bool vcount_match = complete_timing && new_line == live8(io + 5);
        const bool vcount_irq = vcount_match && (dispstat & 0x20) && (ie & 4) && current_irq != nullptr;
        const uint32_t irqs_expected = (vblank_irq ? 1u : 0u) + (vcount_irq ? 1u : 0u);
        const uint8_t last_irq_bit = vcount_irq ? 4 : 1;
        const blit_counts blits_before = {window_a.blit_count, window_b.blit_count};
        const bool converted_frame = presented && gpu_settings.truncate_colors != 0;
        const area_permission allowed = permit(-1, -1, converted_frame);
        host_events = {};

        open_for_call(allowed);
        gpu_advance_line();
        calls_checked += 1;

        const int32_t expected_line = frame_end ? 0 : next;
        if (current_line != expected_line)
            fail("gpu_advance_line moved the line counter from %d to %d", line, current_line);
        if (live8(io + 6) != static_cast<uint8_t>(expected_line))
            fail("gpu_advance_line (to line %d) left VCOUNT at %u", expected_line, live8(io + 6));
        uint8_t expected_dispstat = dispstat & ~2u;
        if (next == vblank_line) expected_dispstat |= 1;
        if (frame_end && !complete_timing) expected_dispstat &= ~1u;
        if (next == 227 && complete_timing) expected_dispstat &= ~1u;
        if (complete_timing) expected_dispstat = (expected_dispstat & ~4u) | (vcount_match ? 4u : 0u);
        if (live8(io + 4) != expected_dispstat)
            fail("gpu_advance_line (to line %d): DISPSTAT 0x%02X became 0x%02X", next, dispstat, live8(io + 4));
        if (host_events.irqs != irqs_expected) {
            fail("gpu_advance_line (to line %d) made %u interrupt requests", next, host_events.irqs);
        } else if (irqs_expected != 0 && (host_events.irq_bit != last_irq_bit || host_events.irq_ie != ie ||
                                          host_events.irq_vector != 0x18)) {
            fail("gpu_advance_line (to line %d) requested (%u, %u, 0x%X)", next, host_events.irq_bit,
                 host_events.irq_ie, host_events.irq_vector);
        }
        if (host_events.frame_end_notices != (frame_end ? 1u : 0u) || host_events.scale_notices ||
            host_events.other_calls)
            fail("gpu_advance_line (to line %d) sent %u frame-end notices and %u other calls", next,
                 host_events.frame_end_notices, host_events.scale_notices + host_events.other_calls);
        const int32_t expected_skip = frame_end ? (presented ? 0 : skip_before + 1) : skip_before;
        if (skip_counter != expected_skip)
            fail("gpu_advance_line (to line %d) left the skip counter at %d, not %d", next, skip_counter, expected_skip);
        check_blit(presented, blits_before);

        if (converted_frame) check_converted();
        check_area(allowed, "gpu_advance_line");
        check_memory(false, "gpu_advance_line");
        check_line_counter("gpu_advance_line");
    }

    PIXTREL_NO_COVERAGE void check_converted() {
        for (int32_t i = 0; i < 240 * 160; ++i) {
            if (aux_buffer[i] != converted(frame_buffer[i])) {
                return fail("the converted frame's pixel %d is 0x%04X, not 0x%04X", i, aux_buffer[i],
                            converted(frame_buffer[i]));
            }
        }
    }

    struct blit_counts {
        uint32_t a, b;
    };

    // A presented frame goes to the window named last, once; no other window
    // is drawn into, and with no window named nothing is.
    void check_blit(bool presented, blit_counts before) {
        const uint32_t blits_a = window_a.blit_count - before.a;
        const uint32_t blits_b = window_b.blit_count - before.b;
        if (!presented || current_window == nullptr) {
            if (blits_a + blits_b != 0)
                fail(presented ? "a frame was blitted with no window named" : "a skipped frame was blitted");
            return;
        }
        const pixtrel_surface& target = *current_window;
        const uint32_t blits = current_window == &window_a ? blits_a : blits_b;
        if (blits_a + blits_b != blits) fail("a presented frame was blitted into a window not named last");
        if (gpu_settings.output_scale == 1) {
            if (blits != 1 || target.last_blit_kind != PIXTREL_BLIT_NATURAL || target.last_dest_width != 240 ||
                target.last_dest_height != 160)
                fail("a presented frame at scale 1 was not blitted at 240 x 160");
            return;
        }
        const int32_t height = target.height - 20;
        if (blits > 1) fail("a presented frame was blitted %u times", blits);
        // A client area of 20 rows or fewer leaves nothing to draw into;
        // whether a blit of no height is made then is the plug-in's affair.
        if (height > 0 && (blits != 1 || target.last_blit_kind != PIXTREL_BLIT_STRETCH ||
                           target.last_dest_width != target.width || target.last_dest_height != height))
            fail("a presented frame at scale 2 was not stretched to %d x %d", target.width, height);
    }

    void line() {
        if (!half_done) hblank();
        if (failed) return;
        advance_line();
        half_done = false;
        lines_run += 1;
    }

    void half() {
        if (half_done) {
            advance_line();
            half_done = false;
            lines_run += 1;
        } else {
            hblank();
            half_done = true;
        }
    }

    void reset() {
        guard_memory(false);
        guard_area(false);
        host_events = {};
        const uint8_t result = gpu_reset();
        calls_checked += 1;
        if (result != 1) fail("gpu_reset returned %u", result);
        if (host_events.frame_end_notices || host_events.scale_notices || host_events.other_calls)
            fail("gpu_reset sent notices");
        current_irq = irq_answer;
        if (std::memcmp(memory(), reset_image(), memory_size) != 0) {
            uint32_t i = 0;
            while (memory()[i] == reset_image()[i]) ++i;
            fail("after gpu_reset byte 0x%05X of the block is 0x%02X", i, memory()[i]);
        }
        if (std::memcmp(frame_buffer, zero_frame, buffer_bytes) != 0) fail("gpu_reset left frame_buffer uncleared");
        // aux_buffer and the bytes around the buffers keep what they held.
        const uint32_t fb = frame_offset();
        if (!failed && area_same(0, fb, "gpu_reset")) area_same(fb + buffer_bytes, frame_area_size, "gpu_reset");
        if (current_line != 0) fail("gpu_reset left the line counter at %d", current_line);
        check_line_counter("gpu_reset");
        half_done = false;
        sync_all();
    }

    // The classic compositor's lookup tables; the complete plug-in has none.
    PIXTREL_NO_COVERAGE void tables_intact() {
#ifndef PIXTREL_FUZZ_COMPLETE
        static int32_t rows_240[240 * 160], rows_160[160 * 128], targets[32];
        static bool made = false;
        if (!made) {
            for (int32_t i = 0; i < 240 * 160; ++i) rows_240[i] = (i / 240) * 240;
            for (int32_t i = 0; i < 160 * 128; ++i) rows_160[i] = (i / 160) * 320;
            targets[2] = 1, targets[4] = 2, targets[8] = 3, targets[16] = 4;
            made = true;
        }
        if (std::memcmp(row_base_240.data(), rows_240, sizeof rows_240) != 0) fail("row_base_240 changed");
        if (std::memcmp(row_base_160.data(), rows_160, sizeof rows_160) != 0) fail("row_base_160 changed");
        if (std::memcmp(target_layer_table.data(), targets, sizeof targets) != 0) fail("target_layer_table changed");
#endif
    }

    // ------------------------------------------------------- operations

    PIXTREL_NO_COVERAGE void random_bytes(uint32_t offset, uint32_t length, uint32_t seed, uint8_t zero_one_in) {
        if (offset >= memory_size) return;
        guard_memory(false);
        if (length > memory_size - offset) length = memory_size - offset;
        rng32 r = seeded(seed);
        // About one byte in zero_one_in is 0: the low 16 bits of each word
        // scaled to 0 .. zero_one_in - 1 (a multiply, not a division, since
        // the fills are large).
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t v = r.next();
            uint8_t b = static_cast<uint8_t>(v >> 8);
            if (zero_one_in != 0 && (((v & 0xFFFF) * zero_one_in) >> 16) == 0) b = 0;
            memory()[offset + i] = b;
        }
        std::memcpy(shadow_memory + offset, memory() + offset, length);
    }

    PIXTREL_NO_COVERAGE void palette(uint8_t flags, uint32_t seed) {
        rng32 r = seeded(seed);
        const uint32_t base = (flags & 1) ? 0x1C200 : 0x1C000;
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t v = r.next();
            host16(base + 2 * i, static_cast<uint16_t>((flags & 2) ? v : v & 0x7FFF));
        }
    }

    PIXTREL_NO_COVERAGE void map(uint8_t block, uint16_t tile_limit, uint32_t seed, uint8_t flags) {
        rng32 r = seeded(seed);
        const uint32_t base = (block & 31) * 0x800u;
        const uint32_t limit = (tile_limit & 0x3FF) + 1u;
        for (uint32_t i = 0; i < 32 * 32; ++i) {
            const uint32_t v = r.next();
            uint32_t entry = (v & 0xFFFF) % limit;
            if (flags & 1) entry |= (v >> 16) & 0xF000;
            if (flags & 2) entry |= (v >> 16) & 0x0C00;
            host16(base + 2 * i, static_cast<uint16_t>(entry));
        }
    }

    PIXTREL_NO_COVERAGE void sprites(uint8_t first, uint8_t count, uint32_t seed, uint8_t flags) {
        static constexpr int32_t widths[12] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
        static constexpr int32_t heights[12] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};
        rng32 r = seeded(seed);
        for (uint32_t k = 0; k <= count; ++k) {
            const uint32_t entry = 0x20000 + 8 * ((first + k) & 127);
            uint16_t attr0, attr1;
            if (flags & 1) {
                attr0 = static_cast<uint16_t>(r.next());
                attr1 = static_cast<uint16_t>(r.next());
            } else {
                const uint32_t kind = r.next() % 12;
                const uint32_t x = r.next() % static_cast<uint32_t>(240 - widths[kind] + 1);
                const uint32_t y = r.next() % static_cast<uint32_t>(160 - heights[kind] + 1);
                const uint32_t bits = r.next();
                attr0 = static_cast<uint16_t>(y | (bits & (1u << 13)) | ((kind / 4) << 14));
                attr1 = static_cast<uint16_t>(x | (bits & (1u << 12)) | ((kind % 4) << 14));
            }
            host16(entry, attr0);
            host16(entry + 2, attr1);
            host16(entry + 4, static_cast<uint16_t>(r.next()));
        }
    }

    void set_window(uint8_t which, uint16_t width, uint16_t height) {
        window_b.width = width % (window_max_width + 1);
        window_b.height = height % (window_max_height + 1);
        // The frames are drawn into the window named last (A is the one
        // gpu_init was given); none at all while no window is named.
        pixtrel_surface* w = which % 3 == 0 ? &window_a : which % 3 == 1 ? &window_b : nullptr;
        checked_call("gpu_set(0x500)", [&] { gpu_set(0x500, reinterpret_cast<pixtrel_value>(w), 0); });
        current_window = w;
        // One device context, the named window's, and none for no window.
        if (pixtrel_headless_dcs_held() != (w != nullptr ? 1u : 0u))
            fail("gpu_set(0x500) left %u device contexts held", pixtrel_headless_dcs_held());
    }

    void set_irq(uint8_t which) {
        pixtrel_host_irq_fn f = (which & 1) ? fuzz_host_irq : nullptr;
        checked_call("gpu_set(0)", [&] { gpu_set(0, reinterpret_cast<pixtrel_value>(f), 0); });
        current_irq = f;
    }

    void query(uint32_t code) {
        pixtrel_value v = 0;
        checked_call("gpu_get", [&] { v = gpu_get(static_cast<int32_t>(code)); });
        switch (code) {
        case 0x200: if (v != static_cast<pixtrel_value>(static_cast<uint32_t>(current_line))) fail("gpu_get(0x200)"); break;
        case 0x201: if (v != 240) fail("gpu_get(0x201) gave %lu", static_cast<unsigned long>(v)); break;
        case 0x202: if (v != 160) fail("gpu_get(0x202) gave %lu", static_cast<unsigned long>(v)); break;
        case 0x204: case 0x205: if (v != 68) fail("gpu_get(0x%X) gave %lu", code, static_cast<unsigned long>(v)); break;
        case 0x206: if (v != reinterpret_cast<pixtrel_value>(gpu_memory)) fail("gpu_get(0x206) moved"); break;
        case 0x207: if (v != 256) fail("gpu_get(0x207) gave %lu", static_cast<unsigned long>(v)); break;
        case 0x208: case 0x600: case 0x700: if (v == 0) fail("gpu_get(0x%X) gave null", code); break;
        case 0x601: if (v != 0) fail("gpu_get(0x601) gave an error text after a good start"); break;
        default: if (v != 0) fail("gpu_get(0x%X) gave %lu, not 0", code, static_cast<unsigned long>(v)); break;
        }
    }

    void set_other(uint32_t code, uint32_t value) {
        if (code == 0 || code == 0x500) code = 0x101;
        const pt_window window_before = host_window;
        const pixtrel_host_irq_fn irq_before = host_irq;
        checked_call("gpu_set", [&] { gpu_set(static_cast<int32_t>(code), value, value); });
        if (host_window != window_before || host_irq != irq_before) fail("gpu_set(0x%X) changed the host's handles", code);
    }

    bool lines_left() const { return lines_run < line_budget; }

    void operation(reader& in) {
        const uint8_t op = in.u8() % op_count;
        switch (op) {
        case op_reg16: {
            const uint8_t index = in.u8();
            const uint16_t value = in.u16();
            const uint32_t offset = index < register_count ? register_offsets[index] : (index - register_count) * 2u;
            host16(io + offset, value);
            break;
        }
        case op_reg32: {
            const uint8_t index = in.u8();
            const uint32_t value = in.u32();
            const uint32_t offset = index < register_count ? register_offsets[index] : (index - register_count) * 2u;
            host32(io + offset, value);
            break;
        }
        case op_poke: {
            const uint32_t offset = in.u24() % memory_size;
            uint32_t length = in.u8() + 1u;
            if (length > in.left) length = static_cast<uint32_t>(in.left);
            host_write(offset, in.at, length);
            in.at += length;
            in.left -= length;
            break;
        }
        case op_fill: {
            const uint32_t offset = in.u24() % memory_size;
            const uint32_t length = in.u16() * 4u;
            host_fill(offset, in.u8(), length);
            break;
        }
        case op_random: {
            const uint32_t offset = in.u24() % memory_size;
            const uint32_t length = in.u16() * 4u;
            const uint32_t seed = in.u32();
            random_bytes(offset, length, seed, in.u8());
            break;
        }
        case op_palette: {
            const uint8_t flags = in.u8();
            palette(flags, in.u32());
            break;
        }
        case op_map: {
            const uint8_t block = in.u8();
            const uint16_t limit = in.u16();
            const uint32_t seed = in.u32();
            map(block, limit, seed, in.u8());
            break;
        }
        case op_sprite: {
            const uint32_t entry = 0x20000 + 8u * (in.u8() & 127);
            const uint16_t a0 = in.u16(), a1 = in.u16(), a2 = in.u16();
            host16(entry, a0);
            host16(entry + 2, a1);
            host16(entry + 4, a2);
            break;
        }
        case op_sprites: {
            const uint8_t first = in.u8(), count = in.u8();
            const uint32_t seed = in.u32();
            sprites(first, count, seed, in.u8());
            break;
        }
        case op_run: {
            const int32_t count = in.u8() + 1;
            for (int32_t i = 0; i < count && lines_left() && !failed; ++i) line();
            break;
        }
        case op_finish:
            do {
                line();
            } while (current_line != 0 && lines_left() && !failed);
            break;
        case op_half:
            if (lines_left()) half();
            break;
        case op_reset:
            reset();
            break;
        case op_settings:
            gpu_settings = unpack_settings(in.u8());
            break;
        case op_window: {
            const uint8_t which = in.u8();
            const uint16_t w = in.u16(), h = in.u16();
            set_window(which, w, h);
            break;
        }
        case op_irq:
            set_irq(in.u8());
            break;
        case op_query:
            query(in.u32());
            break;
        case op_set_other: {
            const uint32_t code = in.u32();
            set_other(code, in.u32());
            break;
        }
        default:
            break;
        }
    }

    // Runs a whole program.  False when a check failed; `failure` says
    // which.
    bool run(const uint8_t* data, size_t size, run_options how = {}) {
        static bool started = false;
        reader in{data, size};
        guard = how.page_guard;
        line_budget = how.line_budget < max_lines ? how.line_budget : max_lines;
        const uint8_t cpu = in.u8();
        const uint8_t clock = in.u8();
        const uint8_t window = in.u8();
        const uint8_t settings = in.u8();

        // MMX is required; SSE2 as the header says.
        const uint32_t features = (1u << 23) | ((cpu & 1) ? (1u << 26) : 0u);
        pixtrel_headless_set_cpuid_edx(features);
        const int64_t frequency = clock_frequencies[clock & 3];
        const int64_t interval = frequency / 60 + 1;
        clock_now = 0;
        clock_step = (clock & 0x20) ? frequency + 1 : interval / (((clock >> 2) & 7) + 1) + 1;
        pixtrel_headless_set_clock(fuzz_clock, frequency);

        window_a = {};
        window_a.width = window_widths[window & 7];
        window_a.height = window_heights[(window >> 3) & 7];
        window_a.pixels = window_pixels_a;
        window_b = {};
        window_b.width = 240;
        window_b.height = 160;
        window_b.pixels = window_pixels_b;
        current_window = &window_a;
        irq_answer = (cpu & 2) ? nullptr : fuzz_host_irq;
        gpu_settings = unpack_settings(settings);

        host_events = {};
        if (!started && gpu_init(fuzz_host_query) != 1) {
            fail("gpu_init failed");
        } else {
            started = how.stay_started;
            cpu_features.sse2 = (features >> 26) & 1;
            // The window named at gpu_init, whatever the last program chose.
            gpu_set(0x500, reinterpret_cast<pixtrel_value>(&window_a), 0);
            plan_guard();
            sync_all();
            reset();
            while (!in.empty() && !failed && lines_left()) operation(in);
            guard_memory(false);
            guard_area(false);
            if (!failed) tables_intact();
        }
        if (!started) gpu_close();
        pixtrel_headless_set_clock(nullptr, 0);
        pixtrel_headless_set_cpuid_edx(-1);
        gpu_settings = settings_start_values;
        return !failed;
    }
};

// ------------------------------------------------------------------ writer

// Builds programs in code: the seed generator and the containment test.
// Writes into a caller's buffer; `size` counts what was written, and
// nothing is written past `capacity`.
struct program_writer {
    uint8_t* out;
    size_t capacity;
    size_t size = 0;

    void u8(uint32_t v) {
        if (size < capacity) out[size] = static_cast<uint8_t>(v);
        ++size;
    }
    void u16(uint32_t v) { u8(v), u8(v >> 8); }
    void u24(uint32_t v) { u16(v), u8(v >> 16); }
    void u32(uint32_t v) { u16(v), u16(v >> 16); }

    void header(bool sse2, uint8_t clock, uint8_t window, uint8_t settings, bool irq = true) {
        u8((sse2 ? 1 : 0) | (irq ? 0 : 2));
        u8(clock);
        u8(window);
        u8(settings);
    }
    static uint8_t register_index(uint32_t offset) {
        for (uint32_t i = 0; i < register_count; ++i) {
            if (register_offsets[i] == offset) return static_cast<uint8_t>(i);
        }
        return static_cast<uint8_t>(register_count + offset / 2);
    }
    void reg16(uint32_t offset, uint16_t value) { u8(op_reg16), u8(register_index(offset)), u16(value); }
    void reg32(uint32_t offset, uint32_t value) { u8(op_reg32), u8(register_index(offset)), u32(value); }
    void poke(uint32_t offset, const uint8_t* bytes, uint32_t length) {
        while (length > 0) {
            const uint32_t n = length > 256 ? 256 : length;
            u8(op_poke), u24(offset), u8(n - 1);
            for (uint32_t i = 0; i < n; ++i) u8(bytes[i]);
            offset += n, bytes += n, length -= n;
        }
    }
    void fill(uint32_t offset, uint32_t length, uint8_t value) { u8(op_fill), u24(offset), u16(length / 4), u8(value); }
    void random(uint32_t offset, uint32_t length, uint32_t seed, uint8_t zero_one_in) {
        u8(op_random), u24(offset), u16(length / 4), u32(seed), u8(zero_one_in);
    }
    void palette(bool obj, uint32_t seed, bool keep_bit15 = false) {
        u8(op_palette), u8((obj ? 1 : 0) | (keep_bit15 ? 2 : 0)), u32(seed);
    }
    void map(uint32_t block, uint32_t tile_limit, uint32_t seed, bool banks, bool flips = false) {
        u8(op_map), u8(block), u16(tile_limit), u32(seed), u8((banks ? 1 : 0) | (flips ? 2 : 0));
    }
    void sprite(uint32_t entry, uint16_t a0, uint16_t a1, uint16_t a2) { u8(op_sprite), u8(entry), u16(a0), u16(a1), u16(a2); }
    void sprites(uint32_t first, uint32_t count, uint32_t seed, bool anywhere) {
        u8(op_sprites), u8(first), u8(count - 1), u32(seed), u8(anywhere ? 1 : 0);
    }
    void run(uint32_t lines) {
        while (lines > 0) {
            const uint32_t n = lines > 256 ? 256 : lines;
            u8(op_run), u8(n - 1);
            lines -= n;
        }
    }
    void finish() { u8(op_finish); }
    void half() { u8(op_half); }
    void reset() { u8(op_reset); }
    void settings(uint8_t packed) { u8(op_settings), u8(packed); }
    void window(uint8_t which, uint16_t width, uint16_t height) { u8(op_window), u8(which), u16(width), u16(height); }
    void irq(bool on) { u8(op_irq), u8(on ? 1 : 0); }
    void query(uint32_t code) { u8(op_query), u32(code); }
    void set_other(uint32_t code, uint32_t value) { u8(op_set_other), u32(code), u32(value); }
};

} // namespace pixtrel_fuzz

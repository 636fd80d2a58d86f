#include "debug/memory_watch.h"

#include <cstring>

#include "debug/compare.h"
#include "platform/debug_platform.h"
#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "trace/trace_writer.h"

namespace {

constexpr uint32_t block_size = gpu_memory_size;
constexpr uint32_t pages = block_size / pt_debug_page_size;

// The areas read on every line.
struct area {
    uint32_t offset;
    uint32_t size;
};
constexpr area palette_area = {0x1C000, 0x400};
constexpr area register_area = {0x1D000, 0x400};
constexpr area oam_area = {0x20000, 0x400};
constexpr area hot_areas[] = {palette_area, register_area, oam_area};
// Of the registers, those the plug-in reads (DISPCNT to BLDY, and IE): the
// others are taken whenever the whole block is looked at, which is soon
// enough for what nothing reads.
constexpr area line_registers[] = {{0x1D000, 0x60}, {0x1D200, 2}};

alignas(64) uint8_t shadow[block_size];
uint8_t dirty[pages];

// The pages the system watches: all but those of the hot areas, which the
// plug-in writes on every line and which are compared whole anyway.
constexpr uint32_t page_of(uint32_t offset) { return offset / pt_debug_page_size; }
struct page_set {
    uint8_t page[pages];
};
constexpr page_set watched_pages() {
    page_set set{};
    for (uint32_t p = 0; p < pages; ++p) set.page[p] = 1;
    for (const area& a : hot_areas) set.page[page_of(a.offset)] = 0;
    return set;
}
constexpr page_set cold_pages = watched_pages();
static_assert(page_of(palette_area.offset + palette_area.size - 1) == page_of(palette_area.offset) &&
                  page_of(register_area.offset + register_area.size - 1) == page_of(register_area.offset) &&
                  page_of(oam_area.offset + oam_area.size - 1) == page_of(oam_area.offset),
              "each hot area lies in one page");

// What a sprite line is filled from (line_rules.h): OAM, the sprite tiles,
// and of the registers DISPCNT (the mode and the tile mapping) and MOSAIC.
constexpr area sprite_inputs[] = {{oam_area.offset, oam_area.size}, {obj_tile_offset, 0x8000},
                                  {register_area.offset + reg_dispcnt, 2}, {register_area.offset + reg_mosaic, 2}};
bool sprite_inputs_written = false;

bool overlaps_sprite_inputs(uint32_t begin, uint32_t length) {
    for (const area& a : sprite_inputs)
        if (begin < a.offset + a.size && a.offset < begin + length) return true;
    return false;
}

// Two differences closer than this are recorded as one run.
constexpr uint32_t run_gap = 16;

// Records and takes in every difference in [begin, end); true when there
// was one.
bool record_differences(const uint8_t* block, uint32_t begin, uint32_t end) {
    bool found = false;
    uint32_t at = begin;
    while (at < end) {
        // Whole 64-byte groups that match are passed over a group at a time.
        if ((at & 63) == 0 && at + 64 <= end) {
            const bool same = cpu_features.sse2 ? equal_64_sse2(block + at, shadow + at)
                                                : equal_64_plain(block + at, shadow + at);
            if (same) {
                at += 64;
                continue;
            }
        }
        if (block[at] == shadow[at]) {
            ++at;
            continue;
        }
        // A run: up to the first stretch of run_gap equal bytes, found a
        // byte at a time up to a 16-byte boundary and then 16 bytes at a
        // time (an equal 16 bytes ends it; a bitmap rewritten whole is
        // one run a page).
        const uint32_t start = at;
        uint32_t last = at;
        while (at < end && (at & 15) != 0 && at - last <= run_gap) {
            if (block[at] != shadow[at]) last = at;
            ++at;
        }
        while (at + 16 <= end && at - last <= run_gap) {
            uint64_t a0, a1, b0, b1;
            std::memcpy(&a0, block + at, 8);
            std::memcpy(&a1, block + at + 8, 8);
            std::memcpy(&b0, shadow + at, 8);
            std::memcpy(&b1, shadow + at + 8, 8);
            const uint64_t low = a0 ^ b0, high = a1 ^ b1;
            if ((low | high) == 0) break;
            // The last differing byte of the 16 (little-endian: the highest
            // nonzero byte of the difference).
            last = high != 0 ? at + 8 + (63 - __builtin_clzll(high)) / 8 : at + (63 - __builtin_clzll(low)) / 8;
            at += 16;
        }
        while (at < end && at - last <= run_gap) {
            if (block[at] != shadow[at]) last = at;
            ++at;
        }
        const uint32_t length = last + 1 - start;
        trace_memory(start, block + start, length);
        if (overlaps_sprite_inputs(start, length)) sprite_inputs_written = true;
        std::memcpy(shadow + start, block + start, length);
        found = true;
        at = last + 1;
    }
    return found;
}

void sync_area(const uint8_t* block, const area& a) { record_differences(block, a.offset, a.offset + a.size); }

// Without a trace nothing needs the host's changes.
bool watching(const uint8_t* block) { return block != nullptr && trace_is_open(); }

} // namespace

void watch_adopt(const uint8_t* block) {
    if (block == nullptr) {
        std::memset(shadow, 0, block_size);
        return;
    }
    std::memcpy(shadow, block, block_size);
    pt_debug_written_pages(block, block_size, cold_pages.page, dirty);
}

void watch_sync_registers(const uint8_t* block) {
    if (!watching(block)) return;
    for (const area& a : line_registers) sync_area(block, a);
}

void watch_sync_hot(const uint8_t* block) {
    if (!watching(block)) return;
    sync_area(block, palette_area);
    sync_area(block, oam_area);
    watch_sync_registers(block);
}

bool watch_sync_all(const uint8_t* block) {
    if (!watching(block)) return false;
    pt_debug_written_pages(block, block_size, cold_pages.page, dirty);
    bool written = false;
    for (uint32_t page = 0; page < pages; ++page) {
        const uint32_t begin = page * pt_debug_page_size;
        const uint32_t end = begin + pt_debug_page_size;
        if (dirty[page]) {
            if (record_differences(block, begin, end)) written = true;
        } else if (!cold_pages.page[page]) {
            // The pages of the hot areas are not watched: compared whole.
            record_differences(block, begin, end);
        }
    }
    return written;
}

void watch_take_plugin_writes(const uint8_t* block) {
    if (!watching(block)) return;
    // DISPCNT, DISPSTAT and VCOUNT: the only registers the plug-in writes.
    std::memcpy(shadow + register_area.offset, block + register_area.offset, 8);
}

const uint8_t* watch_shadow() { return shadow; }

bool watch_sprite_inputs_written() { return sprite_inputs_written; }

void watch_forget_sprite_writes() { sprite_inputs_written = false; }

#include "debug/memory_watch.h"

#include <cstring>

#include "platform/debug_platform.h"
#include "plugin/memory_map.h"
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

alignas(64) uint8_t shadow[block_size];
uint8_t dirty[pages];

// Two differences closer than this are recorded as one run.
constexpr uint32_t run_gap = 16;

// Records and takes in every difference in [begin, end).
void record_differences(const uint8_t* block, uint32_t begin, uint32_t end) {
    uint32_t at = begin;
    while (at < end) {
        // Whole 64-byte groups that match are passed over a group at a time.
        if ((at & 63) == 0 && at + 64 <= end) {
            uint64_t diff = 0;
            for (uint32_t k = 0; k < 64; k += 8) {
                uint64_t a, b;
                std::memcpy(&a, block + at + k, 8);
                std::memcpy(&b, shadow + at + k, 8);
                diff |= a ^ b;
            }
            if (diff == 0) {
                at += 64;
                continue;
            }
        }
        if (block[at] == shadow[at]) {
            ++at;
            continue;
        }
        // A run: up to the first stretch of run_gap equal bytes.
        const uint32_t start = at;
        uint32_t last = at;
        while (at < end && at - last <= run_gap) {
            if (block[at] != shadow[at]) last = at;
            ++at;
        }
        const uint32_t length = last + 1 - start;
        trace_memory(start, block + start, length);
        std::memcpy(shadow + start, block + start, length);
        at = last + 1;
    }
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
    pt_debug_written_pages(block, block_size, dirty);
}

void watch_sync_hot(const uint8_t* block) {
    if (!watching(block)) return;
    for (const area& a : hot_areas) sync_area(block, a);
}

void watch_sync_registers(const uint8_t* block) {
    if (!watching(block)) return;
    sync_area(block, register_area);
}

void watch_sync_all(const uint8_t* block) {
    if (!watching(block)) return;
    watch_sync_hot(block);
    pt_debug_written_pages(block, block_size, dirty);
    for (uint32_t page = 0; page < pages; ++page) {
        if (!dirty[page]) continue;
        const uint32_t begin = page * pt_debug_page_size;
        const uint32_t end = begin + pt_debug_page_size;
        // The hot areas are compared above; the rest of their pages here.
        uint32_t at = begin;
        for (const area& a : hot_areas) {
            if (a.offset >= begin && a.offset < end) {
                record_differences(block, at, a.offset);
                at = a.offset + a.size;
            }
        }
        record_differences(block, at, end);
    }
}

void watch_take_plugin_writes(const uint8_t* block) {
    if (!watching(block)) return;
    std::memcpy(shadow + register_area.offset, block + register_area.offset, register_area.size);
}

const uint8_t* watch_shadow() { return shadow; }

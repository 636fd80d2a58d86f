// The platform operations of the native build: memory, processor features,
// a monotonic counter and host-owned window surfaces (pixtrel/headless.h).
#include <cpuid.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "pixtrel/headless.h"
#include "platform/platform.h"

namespace {

int64_t cpuid_override = -1;
uint32_t fail_mask = 0;
uint64_t allocation_count = 0;
uint32_t dc_count = 0;
uint32_t dcs_held = 0;
pixtrel_clock_fn clock_override = nullptr;
int64_t clock_override_frequency = 0;

// Live blocks and their sizes; the plug-in holds at most two at a time.
struct live_block {
    void* block;
    std::size_t bytes;
};
live_block live_blocks[8] = {};

int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

uint32_t expand_channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctz(mask);
    const int bits = __builtin_popcount(mask);
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    // Bit replication, as the display drivers widen 5-bit channels.
    uint32_t out = v << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) out |= v << (8 - bits) >> filled;
    return out & 0xFF;
}

uint32_t to_rgb_computed(uint16_t pixel, const pt_bitmap_info* info) {
    const uint32_t r = expand_channel(pixel, info->masks[0]);
    const uint32_t g = expand_channel(pixel, info->masks[1]);
    const uint32_t b = expand_channel(pixel, info->masks[2]);
    return (r << 16) | (g << 8) | b;
}

// Every 16-bit pixel's colour for the masks it was made for: filled when a
// blit brings other masks than the last one's, then one lookup a pixel.
uint32_t colour_of[65536];
uint32_t colour_masks[3] = {~0u, ~0u, ~0u};

const uint32_t* colour_table(const pt_bitmap_info* info) {
    if (info->masks[0] != colour_masks[0] || info->masks[1] != colour_masks[1] || info->masks[2] != colour_masks[2]) {
        for (uint32_t p = 0; p < 65536; ++p) colour_of[p] = to_rgb_computed(static_cast<uint16_t>(p), info);
        for (int k = 0; k < 3; ++k) colour_masks[k] = info->masks[k];
    }
    return colour_of;
}

// Row `y` of a 16-bit DIB, counted from the top row.
const uint16_t* dib_row(const void* bits, const pt_bitmap_info* info, int y) {
    const int width = info->header.biWidth;
    const int height = info->header.biHeight < 0 ? -info->header.biHeight : info->header.biHeight;
    const int row = info->header.biHeight < 0 ? y : height - 1 - y;
    return static_cast<const uint16_t*>(bits) + static_cast<std::size_t>(row) * width;
}


bool inside_dib(const pt_bitmap_info* info, int x, int y) {
    const int height = info->header.biHeight < 0 ? -info->header.biHeight : info->header.biHeight;
    return x >= 0 && y >= 0 && x < info->header.biWidth && y < height;
}

void record_blit(pixtrel_surface* s, int kind, int width, int height) {
    s->blit_count += 1;
    s->last_blit_kind = kind;
    s->last_dest_width = width;
    s->last_dest_height = height;
}

} // namespace

extern "C" {

PIXTREL_API void pixtrel_headless_set_cpuid_edx(int64_t edx) { cpuid_override = edx; }
PIXTREL_API void pixtrel_headless_fail_allocations(uint32_t mask) { fail_mask = mask; }
PIXTREL_API uint64_t pixtrel_headless_allocation_count(void) { return allocation_count; }

PIXTREL_API uint64_t pixtrel_headless_bytes_held(void) {
    uint64_t total = 0;
    for (const live_block& b : live_blocks) total += b.bytes;
    return total;
}

PIXTREL_API void pixtrel_headless_set_clock(pixtrel_clock_fn now, int64_t frequency) {
    clock_override = now;
    clock_override_frequency = frequency;
}

PIXTREL_API uint32_t pixtrel_headless_dc_count(void) { return dc_count; }
PIXTREL_API uint32_t pixtrel_headless_dcs_held(void) { return dcs_held; }

} // extern "C"

void* pt_alloc_zeroed(std::size_t bytes) {
    const bool fail = (fail_mask & 1u) != 0;
    fail_mask >>= 1;
    if (fail) return nullptr;
    // Exactly the size asked for, so that AddressSanitizer sees any access
    // past the end of a block.
    void* block = std::calloc(1, bytes);
    if (block == nullptr) return nullptr;
    allocation_count += 1;
    for (live_block& b : live_blocks) {
        if (b.block == nullptr) {
            b = {block, bytes};
            break;
        }
    }
    return block;
}

void pt_free(void* block) {
    if (block == nullptr) return;
    for (live_block& b : live_blocks) {
        if (b.block == block) b = {nullptr, 0};
    }
    std::free(block);
}

uint32_t pt_cpuid_features() {
    if (cpuid_override >= 0) return static_cast<uint32_t>(cpuid_override);
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    return edx;
}

int64_t pt_counter() { return clock_override != nullptr ? clock_override() : monotonic_nanoseconds(); }

int64_t pt_counter_frequency() { return clock_override != nullptr ? clock_override_frequency : 1000000000; }

pt_dc pt_get_dc(pt_window window) {
    dc_count += 1;
    dcs_held += 1;
    return window;
}

void pt_release_dc(pt_window window, pt_dc dc) {
    (void)window;
    (void)dc;
    dcs_held -= 1;
}

// A surface lives as long as its host keeps it; the headless layer cannot
// tell a freed one from a live one.
bool pt_window_exists(pt_window window) { return window != nullptr; }

void pt_get_client_rect(pt_window window, pt_rect* rect) {
    const auto* s = static_cast<const pixtrel_surface*>(window);
    *rect = {0, 0, s != nullptr ? s->width : 0, s != nullptr ? s->height : 0};
}

void pt_set_dib_to_device(pt_dc dc, int x, int y, int width, int height, int src_x, int src_y, int first_line,
                          int lines, const void* bits, const pt_bitmap_info* info) {
    auto* s = static_cast<pixtrel_surface*>(dc);
    if (s == nullptr) return;
    (void)first_line;
    (void)lines;
    const uint32_t* colours = colour_table(info);
    for (int j = 0; j < height; ++j) {
        const int dy = y + j, sy = src_y + j;
        if (dy < 0 || dy >= s->height || !inside_dib(info, 0, sy)) continue;
        uint32_t* out = s->pixels + static_cast<std::size_t>(dy) * s->width;
        const uint16_t* in = dib_row(bits, info, sy);
        for (int i = 0; i < width; ++i) {
            const int dx = x + i;
            if (dx < 0 || dx >= s->width || !inside_dib(info, src_x + i, sy)) continue;
            out[dx] = colours[in[src_x + i]];
        }
    }
    record_blit(s, PIXTREL_BLIT_NATURAL, width, height);
}

void pt_stretch_dib(pt_dc dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                    int src_height, const void* bits, const pt_bitmap_info* info) {
    auto* s = static_cast<pixtrel_surface*>(dc);
    if (s == nullptr) return;
    // Nearest neighbour: destination pixel (i, j) takes source pixel
    // (src_x + i * src_width / width, src_y + j * src_height / height).
    // The source column of each destination column is worked out once a
    // blit where the table holds the row.
    static int source_column[8192];
    const bool tabled = width <= 8192;
    if (tabled) {
        for (int i = 0; i < width; ++i)
            source_column[i] = src_x + static_cast<int>(static_cast<int64_t>(i) * src_width / width);
    }
    const uint32_t* colours = colour_table(info);
    for (int j = 0; j < height; ++j) {
        const int dy = y + j;
        if (dy < 0 || dy >= s->height) continue;
        const int sy = src_y + static_cast<int>(static_cast<int64_t>(j) * src_height / height);
        if (!inside_dib(info, 0, sy)) continue;
        uint32_t* out = s->pixels + static_cast<std::size_t>(dy) * s->width;
        const uint16_t* in = dib_row(bits, info, sy);
        for (int i = 0; i < width; ++i) {
            const int dx = x + i;
            if (dx < 0 || dx >= s->width) continue;
            const int sx = tabled ? source_column[i] : src_x + static_cast<int>(static_cast<int64_t>(i) * src_width / width);
            if (!inside_dib(info, sx, sy)) continue;
            out[dx] = colours[in[sx]];
        }
    }
    record_blit(s, PIXTREL_BLIT_STRETCH, width, height);
}

void pt_format_two_ints(char* buffer, std::size_t size, const char* format, int first, int second) {
    std::snprintf(buffer, size, format, first, second);
}

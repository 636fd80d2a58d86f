// The record gpu_get(0x208) hands out: palette RAM described as a 32 x 16
// top-down picture in 15-bit colour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

#pragma pack(push, 4)
struct palette_view_record {
    const void* palette; // gpu_memory + 0x1C000
    pt_bitmap_info info; // 32 x -16, 16 bpp, BI_BITFIELDS with the RGB555 masks
};
#pragma pack(pop)

static_assert(offsetof(palette_view_record, info) == sizeof(void*), "info follows the address");
static_assert(offsetof(palette_view_record, info.header.biWidth) == sizeof(void*) + 4, "biWidth");
static_assert(offsetof(palette_view_record, info.header.biPlanes) == sizeof(void*) + 12, "biPlanes");
static_assert(offsetof(palette_view_record, info.header.biCompression) == sizeof(void*) + 16, "biCompression");
static_assert(offsetof(palette_view_record, info.masks) == sizeof(void*) + 40, "masks after the header");
static_assert(sizeof(palette_view_record) == sizeof(void*) + 52, "no padding");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(palette_view_record) == 56, "the 32-bit record is 56 bytes");
#endif

extern palette_view_record palette_view;

void fill_palette_view();

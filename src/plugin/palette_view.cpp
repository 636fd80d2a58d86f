/*
 * Describes palette RAM as a bitmap; gpu_get refills the record at each request, so its pointer
 * follows the current gpu_memory.
 */
#include "plugin/palette_view.h"

#include "plugin/memory_map.h"
#include "plugin/state.h"

palette_view_record palette_view = {};

void fill_palette_view() {
    palette_view.palette = gpu_memory + bg_palette_offset;
    pt_bitmap_header& h = palette_view.info.header;
    h.biSize = 40;
    h.biWidth = 32;
    // Negative for top-down rows: background colours fill the first eight, sprite colours the last
    // eight.
    h.biHeight = -16;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = pt_bi_bitfields;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    palette_view.info.masks[0] = 0x001F;
    palette_view.info.masks[1] = 0x03E0;
    palette_view.info.masks[2] = 0x7C00;
}

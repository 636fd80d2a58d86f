// The plug-in takes all of its memory in gpu_init and nothing afterwards: the
// headless layer counts every block the plug-in asks the platform for, and
// this program's own operator new counts any allocation made behind the
// platform's back, while a loaded scene runs in every mode and with every
// setting.  The footprint is fixed: the two blocks of gpu_init and the
// process-wide state, whose sizes are printed for the record.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>

#include "../../scenes/scene_kit.h"
#include "pixtrel/headless.h"
#include "plugin/state.h"
#include "render/render_state.h"
#include "support/fixture.h"
#include "ui/settings.h"

namespace {

// Every operator new of this program, counted while `counting` is set.
bool counting = false;
uint64_t counted_news = 0;

void* counted_new(std::size_t bytes) {
    if (counting) ++counted_news;
    if (bytes == 0) bytes = 1;
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(std::size_t bytes) { return counted_new(bytes); }
void* operator new[](std::size_t bytes) { return counted_new(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

constexpr uint64_t memory_block_bytes = 0x40000;
constexpr uint64_t frame_area_bytes = 240 * 160 * 4 + 16;

// A counter that moves a whole second at every reading, so the frame limit
// lets every frame through at once.
int64_t fast_clock_now = 0;
int64_t fast_clock() { return fast_clock_now += 1000000; }

// A scene with its display mode, and for the tiled modes its colour effect,
// replaced.
struct scene_variant {
    const scene_kit::scene_info* scene;
    int32_t mode;   // -1: as the scene sets it
    int32_t effect; // BLDCNT bits 6-7, -1: as the scene sets it
};

class allocation_test : public plugin_test {
protected:
    void load(const scene_variant& v) {
        gpu_reset();
        v.scene->build(memory());
        if (v.mode >= 0) set_io16(0x000, static_cast<uint16_t>((get_io16(0x000) & ~7u) | v.mode));
        if (v.effect >= 0)
            set_io16(0x050, static_cast<uint16_t>((get_io16(0x050) & ~0xC0u) | (v.effect << 6)));
    }
};

TEST_F(allocation_test, nothing_is_allocated_after_start_up_in_any_mode_or_setting) {
    using scene_kit::scenes;
    const scene_variant variants[] = {
        {&scenes[0], -1, -1}, {&scenes[1], -1, -1}, {&scenes[2], -1, -1}, {&scenes[3], -1, -1},
        {&scenes[4], -1, -1}, {&scenes[5], -1, -1}, {&scenes[6], -1, -1},
        {&scenes[0], 1, -1},  {&scenes[0], 2, -1},  {&scenes[0], 6, -1},  {&scenes[0], 7, -1},
        {&scenes[0], -1, 2},  {&scenes[0], -1, 0},  {&scenes[2], -1, 1},
    };
    pixtrel_headless_set_clock(fast_clock, 1000000);
    // The test host records every call; room made now keeps its own
    // bookkeeping out of the count.
    host.calls.reserve(1 << 16);
    host.irqs.reserve(1 << 16);

    const uint64_t allocations = pixtrel_headless_allocation_count();
    const uint64_t held = pixtrel_headless_bytes_held();
    const uint32_t blits = host.surface.blit_count;

    counting = true;
    for (const scene_variant& v : variants) {
        load(v);
        // Every setting in both states, and both vector widths, across eight
        // combinations per scene.
        for (int32_t c = 0; c < 8; ++c) {
            gpu_settings.frameskip = (c & 1) ? 5 : 0;
            gpu_settings.truncate_colors = (c >> 1) & 1;
            gpu_settings.output_scale = (c & 4) ? 2 : 1;
            gpu_settings.limit_fps = static_cast<uint8_t>(((c >> 1) ^ c) & 1);
            gpu_settings.obj_enabled = static_cast<uint8_t>(c != 6);
            cpu_features.sse2 = static_cast<uint8_t>(c < 4);
            const int32_t count = gpu_settings.frameskip + 1;
            for (int32_t f = 0; f < count; ++f) run_frame();
        }
    }
    // The settings dialog, opened and confirmed between two lines.
    pixtrel_headless_dialog_click(1);
    gpu_config(nullptr);
    run_frame();
    counting = false;
    cpu_features.sse2 = 1;

    EXPECT_EQ(pixtrel_headless_allocation_count(), allocations);
    EXPECT_EQ(counted_news, 0u);
    EXPECT_EQ(pixtrel_headless_bytes_held(), held);
    // Every combination presented a frame.
    EXPECT_GE(host.surface.blit_count - blits, std::size(variants) * 8);
}

TEST_F(allocation_test, footprint_is_the_two_start_up_blocks_and_the_static_state) {
    EXPECT_EQ(pixtrel_headless_bytes_held(), memory_block_bytes + frame_area_bytes);
    for (int32_t f = 0; f < 10; ++f) run_frame();
    EXPECT_EQ(pixtrel_headless_bytes_held(), memory_block_bytes + frame_area_bytes);

    // The process-wide state of state.h, by the size of each object.
    const std::size_t tables = sizeof row_base_240 + sizeof row_base_160 + sizeof target_layer_table;
    const std::size_t per_line = sizeof layer_table + sizeof layer_order + sizeof effect_palette;
    const std::size_t scalars =
        sizeof module_handle + sizeof screen_width + sizeof screen_height + sizeof lines_per_frame +
        sizeof cpu_features + sizeof gpu_memory + sizeof io_regs + sizeof frame_area + sizeof frame_buffer +
        sizeof aux_buffer + sizeof host_query + sizeof host_irq + sizeof host_window + sizeof window_dc +
        sizeof error_text + sizeof current_line + sizeof layers_drawn + sizeof last_drawn_layer +
        sizeof bg2_latched_x + sizeof bg2_latched_y + sizeof bg2_ref_x + sizeof bg2_ref_y + sizeof bg2_pa +
        sizeof bg2_pb + sizeof bg2_pc + sizeof bg2_pd + sizeof bg_mosaic_h + sizeof bg_mosaic_v +
        sizeof skip_counter + sizeof frame_bitmap_info + sizeof client_rect + sizeof counter_frequency +
        sizeof pace_baseline + sizeof gpu_settings;
    EXPECT_EQ(tables, 4u * (240 * 160 + 160 * 128 + 32));
    std::printf("footprint: heap %llu bytes (memory block %llu + frame area %llu); static state %zu bytes "
                "(tables %zu, layer lists and effect palette %zu, scalars %zu)\n",
                static_cast<unsigned long long>(pixtrel_headless_bytes_held()),
                static_cast<unsigned long long>(memory_block_bytes),
                static_cast<unsigned long long>(frame_area_bytes), tables + per_line + scalars, tables, per_line,
                scalars);

    gpu_close();
    started = false;
    EXPECT_EQ(pixtrel_headless_bytes_held(), 0u);
}

} // namespace

// Scene scheduling and the interrupt handlers.
#include "scene_runner.h"

#include "scenes.h"

namespace demo {

scene_runner runner;

namespace {

// Clears video RAM, both palettes and the registers a scene programs, and
// parks all 128 sprites below the picture.  DISPSTAT's flags and VCOUNT
// belong to the plug-in and are left alone.
void clear_display(const memory_block& mem) {
    std::memset(mem.base + PIXTREL_VRAM, 0, 0x18000);
    std::memset(mem.base + PIXTREL_BG_PALETTE, 0, 0x400);
    mem.io16(dispcnt, 0);
    std::memset(mem.base + PIXTREL_IO + 0x008, 0, 0x60 - 0x008);
    for (uint32_t n = 0; n < 128; ++n) {
        const uint32_t entry = PIXTREL_OAM + 8 * n;
        mem.put32(entry, 160); // Y 160: no visible row
        mem.put32(entry + 4, 0);
    }
}

} // namespace

void choose_scenes(bool all) { runner.count = all ? scene_count() : classic_scene_count(); }

void start_scene(const memory_block& mem, int index) {
    if (runner.count == 0) choose_scenes(false);
    const int n = runner.count;
    runner.index = ((index % n) + n) % n;
    runner.t = 0;
    clear_display(mem);
    const scene& s = scene_at(runner.index);
    s.start(mem);
    uint16_t stat = mem.io_get16(dispstat) & 0x0007;
    uint16_t enable = irq_vblank;
    stat |= vblank_irq_enable;
    if (s.hblank != nullptr) {
        stat |= hblank_irq_enable;
        enable |= irq_hblank;
    }
    // The line to match is the scene's to set, in its vblank().
    if (s.vcount != nullptr) {
        stat |= vcount_irq_enable;
        enable |= irq_vcount;
    }
    mem.io16(dispstat, stat);
    mem.io16(ie, enable);
    s.vblank(mem, 0);
}

void scene_vblank(const memory_block& mem) {
    runner.t += 1;
    if (runner.requested >= 0) {
        const int next = runner.requested;
        runner.requested = -1;
        start_scene(mem, next);
        return;
    }
    if (runner.auto_advance && runner.length > 0 && runner.t >= runner.length) {
        start_scene(mem, runner.index + 1);
        return;
    }
    scene_at(runner.index).vblank(mem, runner.t);
}

void scene_hblank(const memory_block& mem) {
    const scene& s = scene_at(runner.index);
    if (s.hblank != nullptr) s.hblank(mem, mem.io_get16(vcount) & 0xFF, runner.t);
}

void scene_vcount(const memory_block& mem) {
    const scene& s = scene_at(runner.index);
    if (s.vcount != nullptr) s.vcount(mem, mem.io_get16(vcount) & 0xFF, runner.t);
}

const char* current_scene_name() { return scene_at(runner.index).name; }

} // namespace demo

/*
 * Runs the plug-in against a recording host, one per test. The two callbacks carry no context
 * argument, so they find their host through current_host, which SetUp fills in before gpu_init is
 * handed test_host_query. Tests then step lines with run_lines, poke registers through the memory
 * block that gpu_get(0x206) returns, and compare the recorded calls and requests.
 */
#include "support/fixture.h"

#include <cstring>

#include "ui/settings.h"

test_host* current_host = nullptr;

std::size_t test_host::count(int32_t kind, int32_t code) const {
    std::size_t n = 0;
    for (const host_call& c : calls) n += (c.kind == kind && c.code == code) ? 1 : 0;
    return n;
}

pixtrel_value PIXTREL_STDCALL test_host_query(int32_t kind, int32_t code, pixtrel_value value, pixtrel_value zero) {
    test_host* h = current_host;
    h->calls.push_back({kind, code, value, zero});
    if (kind == 0 && code == 0x500) return reinterpret_cast<pixtrel_value>(h->window);
    if (kind == 0 && code == 0) return reinterpret_cast<pixtrel_value>(h->irq_function);
    // Both values are sampled inside the notice because they read 0 again once gpu_advance_line
    // returns; the tests expect 228 here.
    if (kind == 1 && code == 0x203) {
        h->line_at_frame_end = static_cast<int32_t>(gpu_get(0x200));
        h->vcount_at_frame_end = reinterpret_cast<const uint8_t*>(gpu_get(0x206))[PIXTREL_IO + 6];
    }
    return 0;
}

void PIXTREL_FASTCALL test_host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector) {
    test_host* h = current_host;
    const auto* memory = reinterpret_cast<const uint8_t*>(gpu_get(0x206));
    h->irqs.push_back({bit, ie_low, vector, memory[PIXTREL_IO + 6]});
}

void make_surface(pixtrel_surface& surface, std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    // The surface borrows the vector's storage, so resizing pixels later would leave
    // surface.pixels dangling.
    pixels.assign(static_cast<std::size_t>(width) * height, 0u);
    surface = {};
    surface.width = width;
    surface.height = height;
    surface.pixels = pixels.data();
}

void plugin_test::SetUp() {
    gpu_settings = settings_start_values;
    pixtrel_headless_set_cpuid_edx(-1);
    pixtrel_headless_fail_allocations(0);
    pixtrel_headless_set_clock(nullptr, 0);
    make_surface(host.surface, host.surface_pixels, 640, 480);
    host.window = &host.surface;
    host.irq_function = test_host_irq;
    current_host = &host;
    ASSERT_EQ(gpu_init(test_host_query), 1);
    // A failed ASSERT leaves SetUp but TearDown still runs, so this flag keeps gpu_close from
    // following a failed gpu_init.
    started = true;
    ASSERT_EQ(gpu_reset(), 1);
}

void plugin_test::TearDown() {
    if (started) gpu_close();
    pixtrel_headless_set_clock(nullptr, 0);
    gpu_settings = settings_start_values;
    current_host = nullptr;
}

uint8_t* plugin_test::memory() const { return reinterpret_cast<uint8_t*>(gpu_get(0x206)); }

void plugin_test::set_io16(uint32_t offset, uint16_t value) { std::memcpy(io() + offset, &value, 2); }
void plugin_test::set_io32(uint32_t offset, uint32_t value) { std::memcpy(io() + offset, &value, 4); }
uint16_t plugin_test::get_io16(uint32_t offset) const {
    uint16_t v;
    std::memcpy(&v, io() + offset, 2);
    return v;
}

void plugin_test::run_frame() { run_lines(228); }

void plugin_test::run_lines(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        gpu_hblank();
        gpu_advance_line();
    }
}

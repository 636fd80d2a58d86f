// The native shared library as a native host uses it: dlopen, the eight
// exports of the list by name, and a presented frame in a host-owned surface.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "plugin/export_list.h"

namespace {

pixtrel_surface* so_surface = nullptr;

pixtrel_value query(int32_t kind, int32_t code, pixtrel_value, pixtrel_value) {
    if (kind == 0 && code == 0x500) return reinterpret_cast<pixtrel_value>(so_surface);
    return 0;
}

template <typename T>
T sym(void* lib, const char* name) {
    return reinterpret_cast<T>(dlsym(lib, name));
}

TEST(shared_library, exports_and_draws_into_the_host_surface) {
    void* lib = dlopen(PIXTREL_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const plugin_export& e : plugin_exports) EXPECT_NE(dlsym(lib, e.name), nullptr) << e.name;
    EXPECT_EQ(dlsym(lib, "gpu_render_line"), nullptr) << "internal functions stay hidden";

    auto init = sym<uint8_t (*)(pixtrel_host_query_fn)>(lib, "gpu_init");
    auto reset = sym<uint8_t (*)()>(lib, "gpu_reset");
    auto get = sym<pixtrel_value (*)(int32_t)>(lib, "gpu_get");
    auto hblank = sym<void (*)()>(lib, "gpu_hblank");
    auto advance = sym<void (*)()>(lib, "gpu_advance_line");
    auto close = sym<void (*)()>(lib, "gpu_close");

    std::vector<uint32_t> pixels(320 * 200, 0xDEADBEEF);
    pixtrel_surface surface{};
    surface.width = 320;
    surface.height = 200;
    surface.pixels = pixels.data();
    so_surface = &surface;

    ASSERT_EQ(init(query), 1);
    ASSERT_EQ(reset(), 1);
    auto* memory = reinterpret_cast<uint8_t*>(get(0x206));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(get(0x202), 160u);
    for (int line = 0; line < 228; ++line) {
        hblank();
        advance();
    }
    EXPECT_EQ(get(0x200), 0u);
    EXPECT_EQ(surface.blit_count, 1u) << "one presented frame";
    EXPECT_EQ(surface.last_blit_kind, PIXTREL_BLIT_NATURAL);
    // The frame after a reset is black at 240 x 160; the rest is the host's.
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[159 * 320 + 239], 0u);
    EXPECT_EQ(pixels[0 * 320 + 240], 0xDEADBEEFu);
    EXPECT_EQ(pixels[160 * 320 + 0], 0xDEADBEEFu);
    close();
    dlclose(lib);
}

} // namespace

// gpu_get and gpu_set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/state.h"
#include "support/fixture.h"

namespace {

// Drives the plug-in's two numbered entry points. gpu_get answers a code with a number or with an
// address packed into a pixtrel_value, and gpu_set swaps the interrupt function or the window.
// Codes such as 0x101 and -1 answer 0 and set nothing. Buffers that gpu_get hands out stay at one
// address and are refilled by each call, so the tests scribble over them and ask again.
class queries_test : public plugin_test {};

TEST_F(queries_test, numbers) {
    current_line = 77;
    const struct {
        int32_t code;
        pixtrel_value value;
    } cases[] = {{0x200, 77}, {0x201, 240}, {0x202, 160}, {0x203, 0}, {0x204, 68}, {0x205, 68}, {0x207, 256},
                 {0x101, 0},  {0x209, 0},   {0x20a, 0},   {0x20b, 0}, {0x500, 0},  {0, 0},      {-1, 0},
                 {0x1FF, 0},  {0x602, 0},   {0x701, 0}};
    for (const auto& c : cases) EXPECT_EQ(gpu_get(c.code), c.value) << "code 0x" << std::hex << c.code;
    // current_line is shared plug-in state, so the 77 read back through code 0x200 must not
    // outlive the test.
    current_line = 0;
}

TEST_F(queries_test, addresses_and_texts) {
    EXPECT_EQ(gpu_get(0x206), reinterpret_cast<pixtrel_value>(gpu_memory));
    EXPECT_STREQ(reinterpret_cast<const char*>(gpu_get(0x600)), "Pixtrel");
    EXPECT_EQ(gpu_get(0x601), 0u);

    char* diag = reinterpret_cast<char*>(gpu_get(0x700));
    EXPECT_STREQ(diag, "Blended 8 pixels in 0 clocks (0)\n");
    std::strcpy(diag, "scribbled");
    // This call does the rewriting that the next check sees through the old pointer, so the order
    // matters.
    EXPECT_EQ(reinterpret_cast<char*>(gpu_get(0x700)), diag) << "the same buffer each time";
    EXPECT_STREQ(diag, "Blended 8 pixels in 0 clocks (0)\n") << "rewritten on every call";
}

TEST_F(queries_test, palette_view_record) {
    uint8_t* record = reinterpret_cast<uint8_t*>(gpu_get(0x208));
    ASSERT_NE(record, nullptr);
    // The record is a pointer followed by 52 bytes; offsets below count from the pointer's end and
    // so hold for 4-byte and 8-byte pointers alike.
    const std::size_t p = sizeof(void*);
    // Scribble over it: every call refills it.
    std::memset(record, 0xEE, p + 52);
    ASSERT_EQ(reinterpret_cast<uint8_t*>(gpu_get(0x208)), record);

    void* address;
    std::memcpy(&address, record, p);
    EXPECT_EQ(address, gpu_memory + 0x1C000);
    auto u32 = [&](std::size_t off) {
        uint32_t v;
        std::memcpy(&v, record + p + off, 4);
        return v;
    };
    auto u16 = [&](std::size_t off) {
        uint16_t v;
        std::memcpy(&v, record + p + off, 2);
        return v;
    };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 32u);
    // Stored as 0xFFFFFFF0, hence the signed cast: 16 rows, top row first.
    EXPECT_EQ(static_cast<int32_t>(u32(8)), -16);
    EXPECT_EQ(u16(12), 1u);
    EXPECT_EQ(u16(14), 16u);
    EXPECT_EQ(u32(16), 3u);
    for (std::size_t off = 20; off < 40; off += 4) EXPECT_EQ(u32(off), 0u) << off;
    EXPECT_EQ(u32(40), 0x001Fu);
    EXPECT_EQ(u32(44), 0x03E0u);
    EXPECT_EQ(u32(48), 0x7C00u);
}

TEST_F(queries_test, set_interrupt_function_and_window) {
    // Static, because a lambda that becomes a plain function pointer cannot capture a local.
    static int other_calls = 0;
    other_calls = 0;
    const pixtrel_host_irq_fn other = [](uint8_t, uint8_t, uint32_t) { ++other_calls; };
    gpu_set(0, reinterpret_cast<pixtrel_value>(other), 0);
    EXPECT_EQ(host_irq, other);

    pixtrel_surface second{};
    // Taken before the switch: two calls naming the same window may add only one.
    const uint32_t dcs = pixtrel_headless_dc_count();
    gpu_set(0x500, reinterpret_cast<pixtrel_value>(&second), 0);
    EXPECT_EQ(host_window, &second);
    EXPECT_EQ(window_dc, &second) << "the new window's device context";
    EXPECT_EQ(pixtrel_headless_dcs_held(), 1u) << "the first window's is given back";
    // Naming the same window again takes nothing new; no window holds none.
    gpu_set(0x500, reinterpret_cast<pixtrel_value>(&second), 0);
    EXPECT_EQ(pixtrel_headless_dc_count(), dcs + 1);
    gpu_set(0x500, 0, 0);
    EXPECT_EQ(window_dc, nullptr);
    EXPECT_EQ(pixtrel_headless_dcs_held(), 0u);
    // Named again so that the last check can tell that neither gpu_reset nor the other codes drop
    // the window.
    gpu_set(0x500, reinterpret_cast<pixtrel_value>(&second), 0);

    // A later reset asks the host again.
    gpu_reset();
    EXPECT_EQ(host_irq, &test_host_irq);

    // Other codes change nothing.
    const pixtrel_value before_irq = reinterpret_cast<pixtrel_value>(host_irq);
    for (int32_t code : {0x101, 0x209, 0x20a, 0x200, 0x206, 1, -1}) gpu_set(code, 0x1234, 0x5678);
    EXPECT_EQ(reinterpret_cast<pixtrel_value>(host_irq), before_irq);
    EXPECT_EQ(host_window, &second);
}

} // namespace

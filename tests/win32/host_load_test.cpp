/*
 * Checks that pixtrel.dll loads with its exports resolved, then unloads it.
 */
#include <gtest/gtest.h>

#include "dll_host.h"

TEST(dll_load, exports_resolve) {
    pixtrel_dll dll;
    ASSERT_TRUE(dll.load());
    dll.unload();
}

/*
 * One answered query shows that the fixture brings the plug-in up.
 */
#include "support/fixture.h"
TEST_F(plugin_test, starts) { EXPECT_EQ(gpu_get(0x201), 240u); }

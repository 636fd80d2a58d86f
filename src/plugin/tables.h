// The lookup tables filled once at start-up.
#pragma once

void fill_lookup_tables();

// Start-up and shut-down helpers shared by gpu_close and the library entry
// point.
#pragma once

// Gives back gpu_memory and the frame area, if held; the line entry points
// then do nothing until the next gpu_init and gpu_reset.
void release_plugin_memory();

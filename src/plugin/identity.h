// What tells apart the plug-ins built from this tree: pixtrel.dll, with its
// classic timing and compositor, and pixtrel-complete.dll, with the
// hardware's timing and the complete renderer.  The shared sources (plugin/,
// present/, ui/, platform/) read these; each plug-in links one definition,
// in the folder of its own timing.
#pragma once

struct plugin_identity {
    const char* name;           // gpu_get(0x600)
    const char* dialog_caption; // set when the settings dialog opens; null keeps the template's
    bool background_boxes;      // the BG0-BG3 boxes can be changed and hide their layer
    // The debug twin's name (gpu_get(0x600), its log's session headers and
    // its traces' headers, which say by it which plug-in recorded them).
    const char* debug_name;
};

extern const plugin_identity this_plugin;

// The plug-in's own part of gpu_init, run once the memory is allocated: its
// renderer's tables.
void start_plugin_renderer();
// The plug-in's own part of gpu_reset, run after the shared steps: its
// timing's and its renderer's state.
void reset_plugin_timing();

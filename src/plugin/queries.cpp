// gpu_get and gpu_set: the numeric query and setting codes.
#include <cstdint>

#include "pixtrel/pixtrel.h"
#include "plugin/host_window.h"
#include "plugin/identity.h"
#include "plugin/palette_view.h"
#include "plugin/state.h"

namespace {

char diagnostic_text[80];

} // namespace

extern "C" pixtrel_value PIXTREL_STDCALL gpu_get(int32_t code) {
    switch (code) {
    case 0x200:
        return static_cast<pixtrel_value>(static_cast<uint32_t>(current_line));
    case 0x201:
        return static_cast<pixtrel_value>(static_cast<uint32_t>(screen_width));
    case 0x202:
        return static_cast<pixtrel_value>(static_cast<uint32_t>(screen_height));
    case 0x204:
        return static_cast<pixtrel_value>(static_cast<uint32_t>(lines_per_frame - screen_height));
    case 0x205:
        return 68;
    case 0x206:
        return reinterpret_cast<pixtrel_value>(gpu_memory);
    case 0x207:
        return 256;
    case 0x208:
        fill_palette_view();
        return reinterpret_cast<pixtrel_value>(&palette_view);
    case 0x600:
        return reinterpret_cast<pixtrel_value>(this_plugin.name);
    case 0x601:
        return reinterpret_cast<pixtrel_value>(error_text);
    case 0x700:
        // Nothing measures blend timings; the line keeps its historical form.
        pt_format_two_ints(diagnostic_text, sizeof diagnostic_text, "Blended 8 pixels in %d clocks (%d)\n", 0, 0);
        return reinterpret_cast<pixtrel_value>(diagnostic_text);
    default:
        return 0;
    }
}

extern "C" void PIXTREL_STDCALL gpu_set(int32_t code, pixtrel_value value, pixtrel_value value2) {
    (void)value2;
    switch (code) {
    case 0:
        host_irq = reinterpret_cast<pixtrel_host_irq_fn>(value);
        break;
    case 0x500:
        // The picture goes where the host asks: the new window's device
        // context replaces the old one's.  Before gpu_init (and after
        // gpu_close) the window is only noted; gpu_init asks for it again.
        if (plugin_started()) {
            name_host_window(reinterpret_cast<pt_window>(value));
        } else {
            host_window = reinterpret_cast<pt_window>(value);
        }
        break;
    default: // 0x101, 0x209, 0x20a and anything else: no effect
        break;
    }
}

// Dialog programs: random openings of the settings dialog on the headless
// dialog model (pixtrel/headless.h), each with settings to show and a script
// of user actions and raw WM_COMMAND messages, and the checks made after
// every gpu_config.
//
// Program: for each dialog (at most max_dialogs), a settings byte (the
// valid settings the dialog is opened with, frame_program.h's packing), a
// control byte (steps in bits 0-5, bit 6 a second parent, bits 6 and 7 both
// set a template that fails to load), then the steps: a kind byte and its
// operands.
//
// Checks: gpu_config gives 0 (OK), 1 (Cancel) or -1 (no dialog); the
// controls were filled from the settings; Cancel and a failure change no
// setting and tell the host nothing; OK stores exactly what the controls
// showed when the dialog closed, every field within its range, and tells the
// host the output scale once.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "frame_program.h"
#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "ui/settings.h"

namespace pixtrel_fuzz {

constexpr int max_dialogs = 8;

// Ids a script addresses: the template's, the unused -1 and a few around.
constexpr int32_t dialog_ids[] = {1, 2, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,
                                  -1, 0, 3, 999, 1011, 0xFFFF, 0x10001};
constexpr uint32_t dialog_id_count = sizeof dialog_ids / sizeof dialog_ids[0];

enum dialog_step : uint8_t {
    step_select = 0, // u8 index (signed)
    step_click,      // u8 id index (past the table: u16 raw id)
    step_set_check,  // u8 id index, u8 state (signed)
    step_command,    // u8 id index, u16 notification code
    step_raw,        // u32 wparam
    step_count
};

inline uint32_t scale_notices_seen = 0;
inline pixtrel_value last_scale_notice = 0;
inline uint32_t other_notices_seen = 0;

inline pixtrel_value PIXTREL_STDCALL dialog_host_query(int32_t kind, int32_t code, pixtrel_value value,
                                                      pixtrel_value zero) {
    (void)zero;
    if (kind == 1 && code == 0x20b) {
        scale_notices_seen += 1;
        last_scale_notice = value;
    } else if (kind == 0 && code == 0x500) {
        return 0;
    } else if (!(kind == 0 && code == 0)) {
        other_notices_seen += 1;
    }
    return 0;
}

struct dialog_runner {
    char failure[512] = {};
    bool failed = false;
    uint32_t dialogs_opened = 0;

    void fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (failed) return;
        failed = true;
        va_list args;
        va_start(args, format);
        std::vsnprintf(failure, sizeof failure, format, args);
        va_end(args);
    }

    static int32_t id_from(reader& in) {
        const uint8_t index = in.u8();
        if (index < dialog_id_count) return dialog_ids[index];
        return static_cast<int32_t>(in.u16());
    }

    static const pixtrel_dialog_control* control(const pixtrel_dialog_view& v, int32_t id) {
        for (const pixtrel_dialog_control& c : v.controls) {
            if (c.id == id) return &c;
        }
        return nullptr;
    }

    static bool same(const plugin_settings& a, const plugin_settings& b) {
        return a.frameskip == b.frameskip && a.limit_fps == b.limit_fps && a.obj_enabled == b.obj_enabled &&
               a.truncate_colors == b.truncate_colors && a.output_scale == b.output_scale;
    }

    void check_shown(const pixtrel_dialog_view& v, const plugin_settings& s, pixtrel_window parent) {
        if (v.parent != parent || v.init_value != 0) fail("the dialog got another parent or initialisation value");
        if (v.init_return != 1) fail("WM_INITDIALOG answered %ld", static_cast<long>(v.init_return));
        if (v.item_count != 6) return fail("the frameskip list has %d items", v.item_count);
        for (int i = 0; i < 6; ++i) {
            if (v.items[i][0] != '0' + i || v.items[i][1] != 0) return fail("frameskip item %d is \"%s\"", i, v.items[i]);
        }
        if (v.selection != s.frameskip) fail("frameskip %d shown as item %d", s.frameskip, v.selection);
        const struct {
            int32_t id;
            int32_t check;
        } shown[] = {{1001, s.limit_fps ? 1 : 0},         {1002, s.obj_enabled ? 1 : 0},
                     {1003, 1},                           {1004, 1},
                     {1005, 1},                           {1006, 1},
                     {1007, 1 - s.truncate_colors},       {1008, s.truncate_colors},
                     {1009, s.output_scale == 1 ? 1 : 0}, {1010, s.output_scale == 2 ? 1 : 0}};
        for (const auto& e : shown) {
            const pixtrel_dialog_control* c = control(v, e.id);
            if (c == nullptr || c->check != e.check) fail("control %d shown as %d, not %d", e.id, c ? c->check : -9, e.check);
        }
    }

    void open(reader& in) {
        const plugin_settings before = unpack_settings(in.u8());
        const uint8_t control_byte = in.u8();
        const int steps = control_byte & 63;
        const bool fail_template = (control_byte >> 6) == 3;
        pixtrel_window parent = reinterpret_cast<pixtrel_window>((control_byte & 64) ? 0x2000 : 0x1000);

        pixtrel_headless_dialog_clear_script();
        int added = 0;
        for (int i = 0; i < steps && !in.empty(); ++i) {
            int ok = 0;
            switch (in.u8() % step_count) {
            case step_select:
                ok = pixtrel_headless_dialog_select(static_cast<int8_t>(in.u8()));
                break;
            case step_click:
                ok = pixtrel_headless_dialog_click(id_from(in));
                break;
            case step_set_check: {
                const int32_t id = id_from(in);
                ok = pixtrel_headless_dialog_set_check(id, static_cast<int8_t>(in.u8()));
                break;
            }
            case step_command: {
                const int32_t id = id_from(in);
                const uint32_t code = in.u16();
                ok = pixtrel_headless_dialog_command((code << 16) | (static_cast<uint32_t>(id) & 0xFFFF));
                break;
            }
            default:
                ok = pixtrel_headless_dialog_command(in.u32());
                break;
            }
            if (ok != (added < PIXTREL_DIALOG_SCRIPT_STEPS ? 1 : 0)) fail("the script took step %d wrongly", added);
            added += ok;
        }
        if (fail_template) pixtrel_headless_dialog_fail_next();

        gpu_settings = before;
        scale_notices_seen = 0;
        other_notices_seen = 0;
        const uint32_t count_before = pixtrel_headless_dialog_count();
        const int32_t result = gpu_config(parent);
        const plugin_settings after = gpu_settings;

        if (other_notices_seen != 0) fail("the dialog made other host calls");
        if (fail_template) {
            if (result != -1) fail("a dialog without its template gave %d", result);
            if (pixtrel_headless_dialog_count() != count_before) fail("a dialog without its template was opened");
            if (!same(after, before) || scale_notices_seen != 0) fail("a failed dialog changed something");
            return;
        }
        dialogs_opened += 1;
        if (pixtrel_headless_dialog_count() != count_before + 1) return fail("gpu_config opened no dialog");
        pixtrel_dialog_view at_init{}, at_end{};
        if (!pixtrel_headless_dialog_view(PIXTREL_DIALOG_AT_INIT, &at_init) ||
            !pixtrel_headless_dialog_view(PIXTREL_DIALOG_AT_END, &at_end))
            return fail("no view of the dialog");
        check_shown(at_init, before, parent);
        if (!at_end.ended || at_end.result != result) fail("gpu_config gave %d, the dialog ended with %ld", result, static_cast<long>(at_end.result));

        if (result == 1) {
            if (!same(after, before) || scale_notices_seen != 0) fail("Cancel changed the settings or told the host");
            if (at_end.command_return != 0) fail("Cancel answered %ld", static_cast<long>(at_end.command_return));
            return;
        }
        if (result != 0) return fail("gpu_config gave %d", result);
        if (at_end.command_return != 1) fail("OK answered %ld", static_cast<long>(at_end.command_return));
        if (scale_notices_seen != 1 || last_scale_notice != static_cast<pixtrel_value>(after.output_scale))
            fail("OK told the host %u times, scale %lu", scale_notices_seen, static_cast<unsigned long>(last_scale_notice));

        // What the controls showed at the end is what is stored.
        const int32_t frameskip = at_end.selection >= 0 ? at_end.selection : before.frameskip;
        const auto checked = [&](int32_t id) {
            const pixtrel_dialog_control* c = control(at_end, id);
            return c != nullptr && c->check == 1;
        };
        plugin_settings expected{frameskip, static_cast<uint8_t>(checked(1001) ? 1 : 0),
                                 static_cast<uint8_t>(checked(1002) ? 1 : 0), checked(1007) ? 0 : 1,
                                 checked(1009) ? 1 : 2};
        if (!same(after, expected))
            fail("OK stored (%d, %u, %u, %d, %d), the controls showed (%d, %u, %u, %d, %d)", after.frameskip,
                 after.limit_fps, after.obj_enabled, after.truncate_colors, after.output_scale, expected.frameskip,
                 expected.limit_fps, expected.obj_enabled, expected.truncate_colors, expected.output_scale);
        if (after.frameskip < 0 || after.frameskip > 5 || after.limit_fps > 1 || after.obj_enabled > 1 ||
            after.truncate_colors < 0 || after.truncate_colors > 1 || after.output_scale < 1 || after.output_scale > 2)
            fail("OK stored a setting out of its range");
    }

    // The plug-in is started once (the dialog needs only the host's
    // callback) and left running for the next program.
    bool run(const uint8_t* data, size_t size) {
        static bool started = false;
        if (!started) {
            if (gpu_init(dialog_host_query) != 1) {
                fail("gpu_init failed");
                return false;
            }
            started = true;
        }
        reader in{data, size};
        for (int d = 0; d < max_dialogs && !in.empty() && !failed; ++d) open(in);
        pixtrel_headless_dialog_clear_script();
        gpu_settings = settings_start_values;
        return !failed;
    }
};

} // namespace pixtrel_fuzz

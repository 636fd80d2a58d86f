// The settings dialog's procedure: fills the controls from gpu_settings when
// the dialog opens and stores them back when the user confirms with OK.
#include "plugin/host.h"
#include "plugin/identity.h"
#include "ui/dialog.h"
#include "ui/resource.h"
#include "ui/settings.h"

namespace {

// The frameskip list: item i carries the text of i.
constexpr const char* frameskip_items[] = {"0", "1", "2", "3", "4", "5"};

// The background boxes, in the order they are checked: box k is BGk's.
constexpr int background_boxes[] = {IDC_BG0, IDC_BG1, IDC_BG2, IDC_BG3};

intptr_t send_to_control(pt_window dialog, int id, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return pt_send_message(pt_get_dlg_item(dialog, id), message, wparam, lparam);
}

void set_check(pt_window dialog, int id, uintptr_t state) { send_to_control(dialog, id, pt_bm_setcheck, state, 0); }

uintptr_t checked_if(bool condition) {
    return static_cast<uintptr_t>(condition ? pt_bst_checked : pt_bst_unchecked);
}

bool is_checked(pt_window dialog, int id) {
    return send_to_control(dialog, id, pt_bm_getcheck, 0, 0) == pt_bst_checked;
}

void show_settings(pt_window dialog) {
    for (const char* item : frameskip_items) {
        send_to_control(dialog, IDC_FRAMESKIP, pt_cb_addstring, 0, reinterpret_cast<intptr_t>(item));
    }
    send_to_control(dialog, IDC_FRAMESKIP, pt_cb_setcursel, static_cast<uintptr_t>(gpu_settings.frameskip), 0);
    set_check(dialog, IDC_LIMIT_FPS, checked_if(gpu_settings.limit_fps != 0));
    set_check(dialog, IDC_OBJ, checked_if(gpu_settings.obj_enabled != 0));
    // The colour-mode buttons take the flag's value itself as their state.
    set_check(dialog, IDC_COLOR_FULL, static_cast<uintptr_t>(1 - gpu_settings.truncate_colors));
    set_check(dialog, IDC_COLOR_TRUNCATED, static_cast<uintptr_t>(gpu_settings.truncate_colors));
    set_check(dialog, IDC_SCALE_1X, checked_if(gpu_settings.output_scale == 1));
    set_check(dialog, IDC_SCALE_2X, checked_if(gpu_settings.output_scale == 2));
    if (this_plugin.dialog_caption != nullptr) pt_set_window_text(dialog, this_plugin.dialog_caption);
    if (!this_plugin.background_boxes) {
        // Every background is always drawn; the greyed boxes only say so.
        for (int id : background_boxes) set_check(dialog, id, checked_if(true));
        return;
    }
    for (int k = 0; k < 4; ++k) {
        pt_enable_window(pt_get_dlg_item(dialog, background_boxes[k]), true);
        set_check(dialog, background_boxes[k], checked_if(gpu_settings.shown_backgrounds & (1u << k)));
    }
}

void store_settings(pt_window dialog) {
    const intptr_t selection = send_to_control(dialog, IDC_FRAMESKIP, pt_cb_getcursel, 0, 0);
    // Text typed into the combo box leaves no list item selected; the
    // frameskip in force then stays, so it never leaves 0-5.
    if (selection != pt_cb_err) gpu_settings.frameskip = static_cast<int32_t>(selection);
    gpu_settings.limit_fps = is_checked(dialog, IDC_LIMIT_FPS) ? 1 : 0;
    gpu_settings.obj_enabled = is_checked(dialog, IDC_OBJ) ? 1 : 0;
    gpu_settings.truncate_colors = is_checked(dialog, IDC_COLOR_FULL) ? 0 : 1;
    gpu_settings.output_scale = is_checked(dialog, IDC_SCALE_1X) ? 1 : 2;
    if (!this_plugin.background_boxes) return;
    uint8_t shown = 0;
    for (int k = 0; k < 4; ++k) {
        if (is_checked(dialog, background_boxes[k])) shown |= static_cast<uint8_t>(1u << k);
    }
    gpu_settings.shown_backgrounds = shown;
}

} // namespace

intptr_t PT_STDCALL gpu_dialog_proc(pt_window dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == pt_wm_initdialog) {
        show_settings(dialog);
        return 1;
    }
    if (message != pt_wm_command) return 0;
    // Only the control id counts: a click on a button, Enter and Escape all
    // arrive as the same command, whatever the notification code says.
    switch (static_cast<int>(wparam & 0xFFFF)) {
    case pt_idok:
        store_settings(dialog);
        host_notify(host_notice_output_scale, static_cast<pixtrel_value>(gpu_settings.output_scale));
        pt_end_dialog(dialog, 0);
        return 1;
    case pt_idcancel:
        pt_end_dialog(dialog, 1);
        return 0;
    default:
        return 0;
    }
}

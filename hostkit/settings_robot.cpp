// Operating the settings dialog from a timer that fires inside its modal loop.
#include "settings_robot.h"

#include "screenshot.h"

namespace hostkit {

namespace {

// Control ids of the dialog.
constexpr int id_frameskip = 1000;
constexpr int id_limit_fps = 1001;
constexpr int id_obj = 1002;
constexpr int id_colour_full = 1007;
constexpr int id_colour_truncated = 1008;
constexpr int id_scale_1x = 1009;
constexpr int id_scale_2x = 1010;

constexpr UINT_PTR timer_id = 0x5e7;
constexpr int give_up_ticks = 100; // 5 s at 50 ms

// State shared by apply_settings and on_tick, since a timer callback has no parameter for user
// data. It holds one run at a time, and apply_settings resets it at the start of each.
robot_request pending;
int ticks = 0;
HWND dialog = nullptr;
std::string robot_error;
std::string capture_problem;

// #32770 is the system's window class for dialog boxes. Returning FALSE ends the enumeration, so
// the first such window of the thread is taken.
BOOL CALLBACK find_dialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void capture_dialog(HWND dlg) {
    // The dialog's window, frame and controls, as it stands on the screen.
    RECT r;
    GetWindowRect(dlg, &r);
    // A window DC has its origin at the window's own corner, so the screen position is taken out:
    // (100,80)-(420,380) becomes (0,0)-(320,300).
    const RECT area = {0, 0, r.right - r.left, r.bottom - r.top};
    HDC dc = GetWindowDC(dlg);
    const picture pic = capture(dc, area);
    ReleaseDC(dlg, dc);
    std::string error;
    // Kept apart from `robot_error`, so a failed picture does not stop the settings from being
    // applied.
    if (!save_png(pending.capture_path, pic, error)) capture_problem = error;
}

// Step by step, one step a tick, so that the dialog paints in between: find
// it, take its picture as the plug-in filled it, set the controls, press OK.
void CALLBACK on_tick(HWND owner, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (dialog == nullptr) {
        EnumThreadWindows(GetCurrentThreadId(), find_dialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog == nullptr && ticks > give_up_ticks) {
            robot_error = "the settings dialog did not appear";
            KillTimer(owner, timer_id);
        }
        return;
    }
    if (!pending.capture_path.empty()) {
        // RDW_UPDATENOW paints before the call returns, so the picture shows finished controls.
        // Clearing the path afterwards sends the next tick on to the settings.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        capture_dialog(dialog);
        pending.capture_path.clear();
        return;
    }
    // Stopped first, so that the controls are set and OK is pressed once only.
    KillTimer(owner, timer_id);
    SendDlgItemMessageA(dialog, id_frameskip, CB_SETCURSEL, static_cast<WPARAM>(pending.frameskip), 0);
    CheckDlgButton(dialog, id_limit_fps, pending.limit_fps ? BST_CHECKED : BST_UNCHECKED);
    // Checks one button and clears the others in the id range. Any scale but 2 selects 1x.
    CheckRadioButton(dialog, id_scale_1x, id_scale_2x, pending.output_scale == 2 ? id_scale_2x : id_scale_1x);
    if (pending.obj_enabled >= 0) CheckDlgButton(dialog, id_obj, pending.obj_enabled != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (pending.truncate_colors >= 0) {
        CheckRadioButton(dialog, id_colour_full, id_colour_truncated,
                         pending.truncate_colors != 0 ? id_colour_truncated : id_colour_full);
    }
    // Posted, not sent: this callback returns to the dialog's modal loop before OK is handled.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

} // namespace

bool apply_settings(const plugin_library& lib, HWND owner, const robot_request& request, bool* confirmed,
                    std::string& error, std::string& capture_error) {
    pending = request;
    ticks = 0;
    dialog = nullptr;
    robot_error.clear();
    capture_problem.clear();
    *confirmed = false;
    // The timer must be running before the config call, which blocks while the dialog is open; the
    // dialog's own message loop then dispatches the ticks to on_tick.
    SetTimer(owner, timer_id, 50, on_tick);
    const int32_t result = lib.config(owner);
    // Covers a dialog that closed, or never opened, before on_tick stopped the timer itself.
    KillTimer(owner, timer_id);
    capture_error = capture_problem;
    if (!robot_error.empty()) {
        error = robot_error;
        return false;
    }
    // Success takes both a zero result and the flag raised during the call.
    if (result != 0 || !*confirmed) {
        error = "the settings dialog did not confirm (gpu_config returned " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

} // namespace hostkit

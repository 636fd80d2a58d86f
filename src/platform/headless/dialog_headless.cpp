// The headless model of the settings dialog (pixtrel/headless.h): the 17
// controls of template 101 in memory, driven through the same dialog
// procedure as on Windows and played by a script the host sets up.
#include <strings.h>

#include <cstring>

#include "pixtrel/headless.h"
#include "platform/platform.h"

namespace {

constexpr int settings_template = 101;
// The caption of template 101, until the procedure sets another.
constexpr const char* template_caption = "Pixtrel";
// Notification codes travel in the upper 16 bits of the command's wparam, the control's id in the
// lower 16.
constexpr uint32_t bn_clicked = 0;
constexpr uint32_t cbn_selchange = 1;
constexpr uint32_t cbn_editchange = 5;
constexpr intptr_t cb_errspace = -2;
constexpr int combo_id = 1000;

struct control_template {
    int32_t id;
    int32_t kind;
    const char* text;
    bool enabled;
    bool group;
    bool tab_stop;
};

// Template 101, control by control, in its order (the tab order).
constexpr control_template dialog_template[PIXTREL_DIALOG_CONTROLS] = {
    {1, PIXTREL_CONTROL_PUSH_BUTTON, "OK", true, false, true},
    {2, PIXTREL_CONTROL_PUSH_BUTTON, "Cancel", true, false, true},
    {1000, PIXTREL_CONTROL_COMBO_BOX, "", true, false, true},
    {-1, PIXTREL_CONTROL_STATIC, "Frameskip", true, true, false},
    {1001, PIXTREL_CONTROL_CHECK_BOX, "Limit fps", true, false, true},
    {1002, PIXTREL_CONTROL_CHECK_BOX, "OBJ", true, true, true},
    {-1, PIXTREL_CONTROL_GROUP_BOX, "Render", true, false, false},
    {1003, PIXTREL_CONTROL_CHECK_BOX, "BG3", false, false, true},
    {1004, PIXTREL_CONTROL_CHECK_BOX, "BG2", false, false, true},
    {1005, PIXTREL_CONTROL_CHECK_BOX, "BG1", false, false, true},
    {1006, PIXTREL_CONTROL_CHECK_BOX, "BG0", false, false, true},
    {-1, PIXTREL_CONTROL_GROUP_BOX, "Color mode", true, false, false},
    {-1, PIXTREL_CONTROL_GROUP_BOX, "Output size", true, false, false},
    {1007, PIXTREL_CONTROL_RADIO_BUTTON, "Full (PC)", false, true, true},
    {1008, PIXTREL_CONTROL_RADIO_BUTTON, "Truncated (GBA)", false, false, false},
    {1009, PIXTREL_CONTROL_RADIO_BUTTON, "1x", true, true, true},
    {1010, PIXTREL_CONTROL_RADIO_BUTTON, "2x", true, false, false},
};

// A select also sends the combo box's notification, and a click obeys the enabled state. A
// set_check changes the button silently, and a command sends its wparam as it stands.
enum class step_kind { select, click, set_check, command };

struct script_step {
    step_kind kind;
    int32_t value;   // list index, control id or wparam
    int32_t state;   // set_check only
};

script_step script[PIXTREL_DIALOG_SCRIPT_STEPS] = {};
// Steps wait here for the next pt_dialog_box, which empties the queue whether it plays them or
// fails. Only a call refused because a dialog is already open leaves them queued.
int script_length = 0;
bool fail_next = false;

// The dialog on screen right now; its address is the dialog's handle and the
// addresses of its controls are the controls' handles.
struct dialog_model {
    pixtrel_dialog_view view;
    pt_dialog_proc proc;
    bool open;
};
// The one object serves every dialog in turn, so handles kept from a closed dialog have the same
// addresses as those of the next. The functions that take handles therefore look at open first.
dialog_model dialog = {};

pixtrel_dialog_view view_at_init = {};
pixtrel_dialog_view view_at_end = {};
bool have_views = false;
uint32_t dialog_count = 0;

// Longer text is cut. strncpy writes no NUL when it fills its limit, hence the explicit one in the
// last byte.
void copy_text(char* to, const char* from) {
    std::strncpy(to, from, PIXTREL_DIALOG_TEXT - 1);
    to[PIXTREL_DIALOG_TEXT - 1] = '\0';
}

void open_from_template(pt_window parent, intptr_t init, pt_dialog_proc proc) {
    dialog = {};
    dialog.view.parent = parent;
    dialog.view.init_value = init;
    // No list item is selected; 0 would mean the first.
    dialog.view.selection = -1;
    copy_text(dialog.view.caption, template_caption);
    for (int i = 0; i < PIXTREL_DIALOG_CONTROLS; ++i) {
        const control_template& t = dialog_template[i];
        pixtrel_dialog_control& c = dialog.view.controls[i];
        c.id = t.id;
        c.kind = t.kind;
        copy_text(c.text, t.text);
        c.enabled = t.enabled ? 1 : 0;
        c.group = t.group ? 1 : 0;
        c.tab_stop = t.tab_stop ? 1 : 0;
        c.check = 0;
    }
    dialog.proc = proc;
    dialog.open = true;
}

// Returns the first match. The id -1 is shared by the static text and the three group boxes, so it
// finds only "Frameskip", at index 3.
int control_index(int32_t id) {
    for (int i = 0; i < PIXTREL_DIALOG_CONTROLS; ++i) {
        if (dialog.view.controls[i].id == id) return i;
    }
    return -1;
}

// Handles are the addresses of the controls, so this compares pointers. A null handle or one of
// something else gives -1.
int control_index(pt_window window) {
    for (int i = 0; i < PIXTREL_DIALOG_CONTROLS; ++i) {
        if (window == &dialog.view.controls[i]) return i;
    }
    return -1;
}

bool is_check_button(const pixtrel_dialog_control& c) {
    return c.kind == PIXTREL_CONTROL_CHECK_BOX || c.kind == PIXTREL_CONTROL_RADIO_BUTTON;
}

// BM_SETCHECK: check and radio buttons take 0 or 1 (larger values count as
// checked), other buttons ignore it.  A radio button is a tab stop exactly
// while it is checked, as the system's buttons do it.
void set_check_state(pixtrel_dialog_control& c, uintptr_t state) {
    if (!is_check_button(c)) return;
    c.check = state > 1 ? 1 : static_cast<int32_t>(state);
    if (c.kind == PIXTREL_CONTROL_RADIO_BUTTON) c.tab_stop = c.check != 0 ? 1 : 0;
}

// The procedure runs inside this call and may send messages, enable controls or end the dialog, so
// callers have to look at the model again afterwards. command_return keeps only the latest answer.
void send_command(uint32_t wparam, intptr_t control) {
    dialog.view.commands += 1;
    dialog.view.command_return = dialog.proc(&dialog, pt_wm_command, wparam, control);
}

intptr_t add_list_item(const char* text) {
    pixtrel_dialog_view& v = dialog.view;
    if (text == nullptr) return pt_cb_err;
    // The text needs room for its NUL, so its length must stay below PIXTREL_DIALOG_TEXT.
    if (v.item_count == PIXTREL_DIALOG_LIST_ITEMS || std::strlen(text) >= PIXTREL_DIALOG_TEXT) return cb_errspace;
    // CBS_SORT: the new item goes after every item that does not sort after it.
    int at = v.item_count;
    // Finds the first item that sorts after the new one, ignoring case. With "1" and "3" in the
    // list, "2" stops at index 1 and "3" moves to 2. An equal text goes after the one already
    // there.
    for (int i = 0; i < v.item_count; ++i) {
        if (strcasecmp(v.items[i], text) > 0) {
            at = i;
            break;
        }
    }
    // Moves from the end down, so that no item is overwritten before it has been copied.
    for (int i = v.item_count; i > at; --i) std::memcpy(v.items[i], v.items[i - 1], PIXTREL_DIALOG_TEXT);
    copy_text(v.items[at], text);
    v.item_count += 1;
    // The selection stays with its item: with item 1 selected, an insertion at 0 or 1 makes it 2.
    if (v.selection >= at) v.selection += 1;
    return at;
}

// An index outside the list clears the selection and returns the error value, so -1 is the way to
// select nothing. No notification is sent from here; play does that for scripted selections.
intptr_t set_selection(intptr_t index) {
    pixtrel_dialog_view& v = dialog.view;
    if (index < 0 || index >= v.item_count) {
        v.selection = -1;
        return pt_cb_err;
    }
    v.selection = static_cast<int32_t>(index);
    return index;
}

// A mouse click on control i.
void click(int i) {
    pixtrel_dialog_control& c = dialog.view.controls[i];
    if (!c.enabled) return;
    switch (c.kind) {
    case PIXTREL_CONTROL_CHECK_BOX:
        c.check = c.check == 1 ? 0 : 1;
        break;
    case PIXTREL_CONTROL_RADIO_BUTTON: {
        // A radio group runs from the nearest control at or before this one with the group flag up
        // to the next control with that flag. For id 1010 at index 16 the walk back stops at 1009,
        // index 15.
        int first = i;
        while (first > 0 && !dialog.view.controls[first].group) --first;
        // The first control carries the group flag itself, so k == first exempts it; otherwise the
        // loop would end before it began.
        for (int k = first; k < PIXTREL_DIALOG_CONTROLS && (k == first || !dialog.view.controls[k].group); ++k) {
            pixtrel_dialog_control& other = dialog.view.controls[k];
            if (other.kind == PIXTREL_CONTROL_RADIO_BUTTON) set_check_state(other, k == i ? 1 : 0);
        }
        break;
    }
    case PIXTREL_CONTROL_PUSH_BUTTON:
        break;
    default:
        return; // static text, group boxes and the combo box send nothing
    }
    // Sent after the state has changed, so the procedure reads the new check state. The cast to 16
    // bits keeps the id out of the half that holds the code.
    send_command((bn_clicked << 16) | static_cast<uint16_t>(c.id), reinterpret_cast<intptr_t>(&c));
}

void play(const script_step& step) {
    switch (step.kind) {
    case step_kind::select: {
        const int combo = control_index(combo_id);
        // Sets the selection before the command is sent, so that the procedure finds the new value
        // when it asks.
        set_selection(step.value);
        // A negative index plays typing into the box: nothing is selected and the edit
        // notification goes out, with wparam (5 << 16) | 1000 = 0x000503E8.
        const uint32_t code = step.value < 0 ? cbn_editchange : cbn_selchange;
        send_command((code << 16) | combo_id, reinterpret_cast<intptr_t>(&dialog.view.controls[combo]));
        break;
    }
    case step_kind::click: {
        const int i = control_index(step.value);
        // A step for an id the template does not have is skipped.
        if (i >= 0) click(i);
        break;
    }
    case step_kind::set_check: {
        const int i = control_index(step.value);
        // Works on disabled controls too, unlike a click. A negative state becomes a large
        // unsigned value and so counts as checked.
        if (i >= 0) set_check_state(dialog.view.controls[i], static_cast<uintptr_t>(step.state));
        break;
    }
    case step_kind::command:
        send_command(static_cast<uint32_t>(step.value), 0);
        break;
    }
}

// Returns 0 and leaves the queue unchanged when it is full.
int add_step(step_kind kind, int32_t value, int32_t state) {
    if (script_length == PIXTREL_DIALOG_SCRIPT_STEPS) return 0;
    script[script_length++] = {kind, value, state};
    return 1;
}

} // namespace

extern "C" {

PIXTREL_API int pixtrel_headless_dialog_select(int32_t index) { return add_step(step_kind::select, index, 0); }
PIXTREL_API int pixtrel_headless_dialog_click(int32_t id) { return add_step(step_kind::click, id, 0); }
PIXTREL_API int pixtrel_headless_dialog_set_check(int32_t id, int32_t state) {
    return add_step(step_kind::set_check, id, state);
}
PIXTREL_API int pixtrel_headless_dialog_command(uint32_t wparam) {
    return add_step(step_kind::command, static_cast<int32_t>(wparam), 0);
}
PIXTREL_API void pixtrel_headless_dialog_clear_script(void) { script_length = 0; }
PIXTREL_API void pixtrel_headless_dialog_fail_next(void) { fail_next = true; }

PIXTREL_API int pixtrel_headless_dialog_view(int32_t when, pixtrel_dialog_view* view) {
    if (!have_views || view == nullptr) return 0;
    *view = when == PIXTREL_DIALOG_AT_INIT ? view_at_init : view_at_end;
    return 1;
}

PIXTREL_API uint32_t pixtrel_headless_dialog_count(void) { return dialog_count; }

} // extern "C"

intptr_t pt_dialog_box(pt_module module, int template_id, pt_window parent, pt_dialog_proc proc, intptr_t init) {
    (void)module; // the native build has one template and no module
    // Also stops the procedure from opening a second dialog from inside the first, which would
    // overwrite the model in use.
    if (dialog.open) return -1; // one modal dialog at a time
    if (fail_next || template_id != settings_template || proc == nullptr) {
        // A refusal uses up both the request to fail and the script, so neither reaches the next
        // dialog.
        fail_next = false;
        script_length = 0;
        return -1;
    }
    open_from_template(parent, init, proc);
    dialog_count += 1;
    // wparam: the control that receives the focus, the first tab stop.
    dialog.view.init_return = proc(&dialog, pt_wm_initdialog, reinterpret_cast<uintptr_t>(&dialog.view.controls[0]), init);
    // Taken after the procedure has filled in the controls and before the first scripted step.
    view_at_init = dialog.view;
    // Stops as soon as the procedure ends the dialog, which it may do during initialisation; steps
    // left over are dropped.
    for (int i = 0; i < script_length && !dialog.view.ended; ++i) play(script[i]);
    script_length = 0;
    // A script that leaves the dialog open is finished with a click on Cancel, since no user is
    // there to close it.
    if (!dialog.view.ended) click(control_index(pt_idcancel));
    // Cancel may be disabled, or the procedure may not end the dialog on it; the result is then
    // -1.
    if (!dialog.view.ended) dialog.view.result = -1;
    view_at_end = dialog.view;
    have_views = true;
    dialog.open = false;
    return dialog.view.result;
}

pt_window pt_get_dlg_item(pt_window window, int id) {
    if (!dialog.open || window != &dialog) return nullptr;
    const int i = control_index(static_cast<int32_t>(id));
    return i >= 0 ? &dialog.view.controls[i] : nullptr;
}

intptr_t pt_send_message(pt_window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (!dialog.open) return 0;
    const int i = control_index(window);
    if (i < 0) return 0;
    pixtrel_dialog_control& c = dialog.view.controls[i];
    pixtrel_dialog_view& v = dialog.view;
    // The log keeps the first messages up to its size, while message_count goes on counting, so
    // the count can exceed the entries stored.
    if (v.message_count < PIXTREL_DIALOG_MESSAGE_LOG) v.messages[v.message_count] = {c.id, message, wparam};
    v.message_count += 1;
    if (c.kind == PIXTREL_CONTROL_COMBO_BOX) {
        switch (message) {
        case pt_cb_addstring: return add_list_item(reinterpret_cast<const char*>(lparam));
        case pt_cb_setcursel: return set_selection(static_cast<intptr_t>(wparam));
        // Gives -1 while nothing is selected.
        case pt_cb_getcursel: return dialog.view.selection;
        default: return 0;
        }
    }
    switch (message) {
    case pt_bm_setcheck: set_check_state(c, wparam); return 0;
    case pt_bm_getcheck: return is_check_button(c) ? c.check : 0;
    default: return 0;
    }
}

void pt_set_window_text(pt_window window, const char* text) {
    if (dialog.open && window == &dialog && text != nullptr) copy_text(dialog.view.caption, text);
}

// A click on a disabled control sends nothing (click above).
void pt_enable_window(pt_window window, bool enabled) {
    if (!dialog.open) return;
    const int i = control_index(window);
    if (i >= 0) dialog.view.controls[i].enabled = enabled ? 1 : 0;
}

// Only marks the end. The controls keep answering until the procedure has returned and
// pt_dialog_box has taken its last view; a second call replaces the result.
void pt_end_dialog(pt_window window, intptr_t result) {
    if (!dialog.open || window != &dialog) return;
    dialog.view.ended = 1;
    dialog.view.result = result;
}

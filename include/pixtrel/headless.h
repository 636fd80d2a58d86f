/*
 * The headless platform layer of the native build.
 *
 * A native host owns a pixtrel_surface and hands its address to the plug-in
 * as the window handle (host_query(0, 0x500, 0, 0), or gpu_set(0x500, ...)).
 * The plug-in's device context for a window is the same address, so every
 * presented frame lands in the pixels of the surface named at gpu_init, and
 * the client size is read from whichever surface is the current window.
 *
 * The control functions below exist only in the native build; hosts use them
 * to script the machine the plug-in thinks it runs on (processor features,
 * the performance counter, failing allocations) and to read what it did.
 */
#ifndef PIXTREL_HEADLESS_H
#define PIXTREL_HEADLESS_H

#include <stddef.h>
#include <stdint.h>

#include "pixtrel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pixtrel_surface {
    /* Set by the host: the client area and its pixels, 0x00RRGGBB, row-major,
     * top row first, width * height entries. */
    int32_t width;
    int32_t height;
    uint32_t* pixels;
    /* Written by the plug-in at every blit into this surface. */
    uint32_t blit_count;
    int32_t last_blit_kind; /* 1 natural-size copy, 2 stretch */
    int32_t last_dest_width;
    int32_t last_dest_height;
} pixtrel_surface;

enum { PIXTREL_BLIT_NATURAL = 1, PIXTREL_BLIT_STRETCH = 2 };

/* The value the processor reports in EDX for CPUID function 1 (bit 23 MMX,
 * bit 26 SSE2).  Passing a negative value goes back to the real processor. */
PIXTREL_API void pixtrel_headless_set_cpuid_edx(int64_t edx);

/* Make the next allocations fail: bit n of mask fails the n-th allocation
 * from now (bit 0 the next one).  0 turns failures off. */
PIXTREL_API void pixtrel_headless_fail_allocations(uint32_t mask);

/* Zero-filled allocations made so far and bytes held right now. */
PIXTREL_API uint64_t pixtrel_headless_allocation_count(void);
PIXTREL_API uint64_t pixtrel_headless_bytes_held(void);

/* Replace the performance counter: now() gives the reading, frequency the
 * ticks per second.  A null now goes back to the monotonic clock. */
typedef int64_t (*pixtrel_clock_fn)(void);
PIXTREL_API void pixtrel_headless_set_clock(pixtrel_clock_fn now, int64_t frequency);

/* Device contexts taken so far (GetDC), and those not given back yet
 * (ReleaseDC). */
PIXTREL_API uint32_t pixtrel_headless_dc_count(void);
PIXTREL_API uint32_t pixtrel_headless_dcs_held(void);

/* ---------------------------------------------------------------------------
 * The settings dialog.
 *
 * gpu_config opens an in-memory model of dialog template 101: its 17 controls
 * in template order, each with its id, kind, text, enabled flag and check
 * state, and the list and selection of combo box 1000.  The model sends
 * WM_INITDIALOG to the plug-in's dialog procedure, then plays the script the
 * host has set up with the calls below, one step after the other, until the
 * procedure ends the dialog; the script is used once and cleared (also when
 * the dialog cannot be shown).  When the script runs out (or none was set)
 * while the dialog is still open, the model presses Cancel.  gpu_config
 * returns the value given to EndDialog, or -1 when the dialog could not be
 * shown (see pixtrel_headless_dialog_fail_next) or the procedure did not end
 * it even after Cancel.  Nothing in the model allocates memory.
 *
 * The script calls return 1, or 0 when the script is full
 * (PIXTREL_DIALOG_SCRIPT_STEPS steps) and the step was not added.
 * ------------------------------------------------------------------------- */

enum {
    PIXTREL_DIALOG_CONTROLS = 17,    /* controls in the template */
    PIXTREL_DIALOG_LIST_ITEMS = 16,  /* room in the combo box's list */
    PIXTREL_DIALOG_TEXT = 24,        /* characters per text, NUL included */
    PIXTREL_DIALOG_SCRIPT_STEPS = 32,
    PIXTREL_DIALOG_MESSAGE_LOG = 64  /* messages to controls kept per dialog */
};

/* Control kinds of the model. */
enum {
    PIXTREL_CONTROL_PUSH_BUTTON = 1,
    PIXTREL_CONTROL_COMBO_BOX = 2,
    PIXTREL_CONTROL_STATIC = 3,
    PIXTREL_CONTROL_CHECK_BOX = 4,   /* BS_AUTOCHECKBOX */
    PIXTREL_CONTROL_GROUP_BOX = 5,
    PIXTREL_CONTROL_RADIO_BUTTON = 6 /* BS_AUTORADIOBUTTON */
};

/* The user picks list item `index` of combo box 1000 (the control notifies
 * the dialog with CBN_SELCHANGE), or, with -1, types text of their own into
 * its edit field, which leaves no item selected (CBN_EDITCHANGE). */
PIXTREL_API int pixtrel_headless_dialog_select(int32_t index);

/* The user clicks control `id` as with the mouse: nothing happens on a
 * disabled control; a check box toggles; a radio button becomes checked and
 * the other radio buttons of its group unchecked; then the control sends
 * WM_COMMAND (BN_CLICKED, id) to the dialog.  Clicking IDOK (1) or IDCANCEL
 * (2) presses OK or Cancel. */
PIXTREL_API int pixtrel_headless_dialog_click(int32_t id);

/* Sets the check state of button `id` directly, as BM_SETCHECK does, without
 * any notice to the dialog and whether or not the button is enabled. */
PIXTREL_API int pixtrel_headless_dialog_set_check(int32_t id, int32_t state);

/* Sends WM_COMMAND with this wparam (control id in the low 16 bits,
 * notification code in the high 16 bits) and a null lparam to the dialog,
 * as the system does for Enter (IDOK) and Escape (IDCANCEL). */
PIXTREL_API int pixtrel_headless_dialog_command(uint32_t wparam);

/* Drops the script set so far. */
PIXTREL_API void pixtrel_headless_dialog_clear_script(void);

/* The next gpu_config fails as if the template could not be loaded: the
 * dialog procedure is not called and the result is -1. */
PIXTREL_API void pixtrel_headless_dialog_fail_next(void);

typedef struct pixtrel_dialog_control {
    int32_t id;                    /* -1 for the static text and the group boxes */
    int32_t kind;                  /* PIXTREL_CONTROL_... */
    char text[PIXTREL_DIALOG_TEXT];
    int32_t enabled;
    int32_t group;                 /* starts a group (WS_GROUP) */
    int32_t tab_stop;              /* WS_TABSTOP; a radio button has it while
                                      it is checked, as the system keeps it */
    int32_t check;                 /* buttons: 0 unchecked, 1 checked */
} pixtrel_dialog_control;

/* A message the dialog procedure sent to one of the controls. */
typedef struct pixtrel_dialog_message {
    int32_t id;        /* the control's id */
    uint32_t message;  /* CB_ADDSTRING, BM_SETCHECK, ... */
    uintptr_t wparam;
} pixtrel_dialog_message;

typedef struct pixtrel_dialog_view {
    pixtrel_window parent;         /* as given to the dialog box */
    intptr_t init_value;           /* the value handed to WM_INITDIALOG */
    pixtrel_dialog_control controls[PIXTREL_DIALOG_CONTROLS]; /* template order */
    int32_t item_count;            /* list of combo box 1000 */
    char items[PIXTREL_DIALOG_LIST_ITEMS][PIXTREL_DIALOG_TEXT];
    int32_t selection;             /* selected item, -1 for none */
    int32_t ended;                 /* EndDialog has been called */
    intptr_t result;               /* its value */
    intptr_t init_return;          /* the procedure's answer to WM_INITDIALOG */
    int32_t commands;              /* WM_COMMAND messages sent so far */
    intptr_t command_return;       /* its answer to the last of them */
    int32_t message_count;         /* messages sent to the controls so far */
    pixtrel_dialog_message messages[PIXTREL_DIALOG_MESSAGE_LOG]; /* the first of them, in order */
    char caption[PIXTREL_DIALOG_TEXT]; /* the template's "Pixtrel", or what the procedure set */
} pixtrel_dialog_view;

enum {
    PIXTREL_DIALOG_AT_INIT = 0, /* as WM_INITDIALOG left the controls */
    PIXTREL_DIALOG_AT_END = 1   /* as they stood when the dialog closed */
};

/* Copies the controls of the dialog opened last, at the moment `when`, into
 * *view.  Returns 0 (and leaves *view alone) when no dialog has been opened
 * since the library was loaded. */
PIXTREL_API int pixtrel_headless_dialog_view(int32_t when, pixtrel_dialog_view* view);

/* Dialogs opened so far (the procedure received WM_INITDIALOG). */
PIXTREL_API uint32_t pixtrel_headless_dialog_count(void);

#ifdef __cplusplus
}
#endif

#endif

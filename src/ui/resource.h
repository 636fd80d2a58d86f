/*
 * Identifiers of the settings dialog's resource and controls, shared by the
 * resource script (pixtrel.rc) and the dialog procedure.  Plain #define lines
 * only, so that the resource compiler's preprocessor reads them as well.
 */
#ifndef PIXTREL_UI_RESOURCE_H
#define PIXTREL_UI_RESOURCE_H

/* The dialog template, an integer resource identifier. */
#define IDD_SETTINGS 101

/* Controls the code addresses.  IDOK (1) and IDCANCEL (2) are the buttons;
 * the static text and the group boxes have the id -1. */
#define IDC_FRAMESKIP 1000
#define IDC_LIMIT_FPS 1001
#define IDC_OBJ 1002
#define IDC_BG3 1003
#define IDC_BG2 1004
#define IDC_BG1 1005
#define IDC_BG0 1006
#define IDC_COLOR_FULL 1007
#define IDC_COLOR_TRUNCATED 1008
#define IDC_SCALE_1X 1009
#define IDC_SCALE_2X 1010

#endif

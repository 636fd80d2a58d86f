// The settings dialog (template 101) and its procedure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int settings_dialog_template = 101;

intptr_t PT_STDCALL gpu_dialog_proc(pt_window dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

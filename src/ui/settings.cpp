/*
 * Defines the one settings object, constant-initialised before any code runs.
 */
#include "ui/settings.h"

plugin_settings gpu_settings = settings_start_values;

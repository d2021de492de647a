// The device settings store: loading and saving the stored setting items of a context (printer
// data and ini values) and the font-list buffers of its settings. Never frees a font-list
// buffer the settings do not refer to.
#pragma once

struct DriverContext;

// Loads every stored item into the context's settings. 1.
int StgLoadDeviceSettings(DriverContext* ctx);
// Frees the buffers of vdmDeviceFont, vdmOptionFont and vdmFontTable (in this order) that the
// current settings refer to and sets those items to 0. Nothing without settings.
void StgFreeFontTableBuffers(DriverContext* ctx);

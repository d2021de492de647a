// The custom paper size module's window hooks (user-interface build only): built-in functions
// 200-205 and the control handlers of pages 1013, 1017 and 1041 (pg_custom_size_page.cpp).
#pragma once

#include <cstdint>

#include "ui64/engine/common/ui_services.h"

// 200 / 201 bind page 1041's size, tray and orientation controls to the source / printed paper
// items; 202 puts the longer side into the lengths; 203 / 204 set dmDefaultSource to the tray of
// the custom paper of dmPaperSize / vdmOutPaperSize; 205 saves the wdmFreeSize items into the
// current list entry. 1 for those, else 0.
int PgFreeSizeBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);
// Pages 1013, 1017 and 1041; 1 when the message was handled, 0 for every other page.
int PgFreeSizeControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
// The list dialog 1017 and the entry dialog 1041; 1 handled.
int PgFreeSizeListHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                          uint32_t message, WPARAM wparam, LPARAM lparam);
int PgFreeSizeEntryHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t message, WPARAM wparam, LPARAM lparam);

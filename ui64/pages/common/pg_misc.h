// The miscellaneous module's routines every build carries (pg_misc.cpp): the colour-matching
// save area of the user quality sub-dialogs and the named pieces of its event answers.
#pragma once

#include <cstdint>

struct DriverContext;
struct PageDesc;

// Page flag of the user quality sub-dialogs whose colour-matching items are saved and restored.
constexpr uint16_t kPgPageColorMatchingSave = 0x0020;
// Mask bits of WorkBlock::colorMatchingSave[0]; bytes 1-4 hold the saved values in this order.
constexpr uint8_t kPgSaveColorMatchingMode = 0x1;
constexpr uint8_t kPgSaveColorMatchingText = 0x2;
constexpr uint8_t kPgSaveColorMatchingLine = 0x4;
constexpr uint8_t kPgSaveColorMatchingImage = 0x8;

// On a page with flag 0x20: writes back each saved colour-matching item, raises event 36,
// saves the settings as the chosen user print macro (if any) and raises event 35.
void PgRestoreColorMatchingItems(DriverContext* ctx, PageDesc* page);
// On a page with flag 0x20: the save mask := 0.
void PgClearColorMatchingSaveMask(DriverContext* ctx, PageDesc* page);

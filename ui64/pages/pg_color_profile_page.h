// The colour-matching module's pages (pg_color_profile_page.cpp): the per-object re-binding of
// the user-quality colour controls, the sample picture's records, the profile combo and the
// profile dialogs. User-interface build only.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;

// Objects the colour controls can be bound to.
enum PgAdjustObject : int {
  kPgObjectAll = 0,
  kPgObjectText = 1,
  kPgObjectLines = 2,
  kPgObjectImages = 3,
};

// Words of the sample picture's record (tag, two reserved words, six adjustment item ids).
constexpr int kPgSampleRecordWords = 9;

// The module's control handler and its built-in function hook (100-110, 308, 310, 311, 325 and
// the page refresh after 112, 122, 123; every other number goes on to
// PgColorProfileBuiltInFunc). They enter the module table as the library loads.
int PgColorProfileControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                                 uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgColorProfilePageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);
// Binds every colour control of the user-quality pages to the object's items and points the
// sample picture at the object's record.
void PgRetargetColorControls(DriverContext* ctx, int object);
// The sample picture record of the object (kPgSampleRecordWords words); null for another value.
const uint16_t* PgGetSampleRecord(int object);
// Fills the profile combo (page 4010) from its feature's options; nothing without its window
// or bound item.
void PgFillProfileCombo(DriverContext* ctx, PageDesc* page, ControlDesc* combo);

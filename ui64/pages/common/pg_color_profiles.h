// The colour-matching module's profile list and checks, in every build: the user's colour
// profiles kept per display language in the settings ini, the profile being added or changed
// (WorkBlock::cmmProfileName / cmmProfilePath), the ICC header check, the selections that name a
// profile and their repair after the list changed. Declarations only (pg_color_profiles.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct ControlDesc;

// A colour-matching setting selects user profile i with the stored value 200 + i; the model
// lists that profile as option 565 + i.
constexpr int32_t kPgProfileValueBase = 200;
constexpr uint32_t kPgProfileOptionFirst = 565;
constexpr uint32_t kPgProfileOptionLast = 580;
// Characters of a profile name or path, terminator included.
constexpr int kPgProfileTextChars = 261;
// Bytes an ICC header must have for the check to read every signature it compares.
constexpr int kPgProfileHeaderBytes = 52;

// Strings: the chosen file is no acceptable profile / the list is full.
constexpr uint16_t kPgStrProfileRejected = 10077;
constexpr uint16_t kPgStrProfileListFull = 10079;

// The profile dialogs' pages and controls.
constexpr uint16_t kPgPageCmmMode = 4010;
constexpr uint16_t kPgPageCmmAdd = 4011;
constexpr uint16_t kPgPageCmmModify = 4012;
constexpr uint16_t kPgCtlCmmCombo = 2256;
constexpr uint16_t kPgCtlCmmName = 2823;
constexpr uint16_t kPgCtlCmmFile = 2825;
constexpr uint16_t kPgCtlCmmReference = 2826;

// The profile combo (control 2256 of page 4010); null when the context has none.
ControlDesc* PgGetCmmProfileCombo(DriverContext* ctx);

// Language-section keys: "CmmCount" (0 when absent), "CmmDefault" (4), "CmmMax" (16).
// Setting the count answers whether the ini took it.
bool PgSetColorProfileCount(DriverContext* ctx, int32_t count);
int32_t PgGetColorProfileDefault(DriverContext* ctx);
int32_t PgGetColorProfileMax(DriverContext* ctx);
// "ColorMatching%d%s" of the index and the language section into buffer (capacity
// characters); buffer, empty when it does not fit or without a language.
WCHAR* PgFormatColorProfileSection(DriverContext* ctx, WCHAR* buffer, size_t capacity,
                                   int32_t index);

// The profile being edited; never null with a WorkBlock (null without one).
WCHAR* PgGetCurrentProfileName(DriverContext* ctx);
WCHAR* PgGetCurrentProfilePath(DriverContext* ctx);
// Sets both texts (null empties), each cut to kPgProfileTextChars.
void PgSetCurrentProfileTexts(DriverContext* ctx, const WCHAR* name, const WCHAR* path);

// Reads profile index into the current texts: an index at or above the count reads profile 0,
// a negative one empties both. Load is the same (kept for callers that run before any page).
void PgReadColorProfileEntry(DriverContext* ctx, int32_t index);
// Writes the current texts as profile index when 0 <= index < count; else nothing. true when
// both keys were written.
bool PgSaveColorProfileEntry(DriverContext* ctx, int32_t index);
// Removes profile index (0 <= index < count): the later ones move one place down and the count
// drops by one; the last section stays in the file. Uses the current texts as the carrier.
// A move that cannot be written stops the walk with the count unchanged (the profiles moved so
// far then appear twice, none is lost). true when the profile was removed.
bool PgDeleteColorProfileEntry(DriverContext* ctx, int32_t index);
// The name of profile index straight from the ini into buffer (capacity characters), without
// touching the current texts; the characters copied, 0 for an index outside the list.
int PgReadColorProfileName(DriverContext* ctx, int32_t index, WCHAR* buffer, int capacity);
// Adds the current texts as a new last profile: 1 added; 0 when the list is full (string 10079
// shown as a warning) and nothing changes, or when the ini cannot take the count or the entry
// (the count is put back).
int PgAddColorProfile(DriverContext* ctx);

// value - 200 when it names a profile of the list, else -1.
int32_t PgProfileIndexFromValue(DriverContext* ctx, int64_t value);
// The profile an item's stored value selects; -1 when none.
int32_t PgGetItemProfileIndex(DriverContext* ctx, uint32_t item_id);
// The profile the combo's item selects; -1 without the combo or its item.
int32_t PgGetSelectedProfileIndex(DriverContext* ctx);
// Selects profile index in the combo's item (200 + index); an index outside the list selects
// the combo's first entry. Nothing without the combo's item or, for the first entry, its window.
void PgSelectColorProfile(DriverContext* ctx, int32_t index);

// 1 when the file at path is an ICC profile of the required make (every header signature
// matches), else 0: unreadable, shorter than 52 bytes, a name the ANSI code page cannot hold or
// longer than 259 bytes in it.
int PgIsValidColorProfile(const WCHAR* path);
// The same answer, remembered by path, size and last-write time (a few entries, per process),
// so a Judge evaluated on every refresh does not open the file each time.
int PgIsValidColorProfileCached(const WCHAR* path);
// Forgets every remembered answer (tests).
void PgClearColorProfileCheckCache();

// Saves the colour-matching selection of the current object (adjust mode and object) into
// WorkBlock::colorMatchingSave: bytes 0-3 all objects, text, lines, images; byte 4 the mask
// (1, 2, 4, 8).
void PgSaveColorMatchingItem(DriverContext* ctx);
// While a user quality entry is in use: every colour-matching selection naming a profile past
// the end of the list gets the value that entry gives it.
void PgFixColorMatchingItems(DriverContext* ctx);

// One option of the profile combo's feature, in model order.
struct PgProfileOption {
  uint32_t optionId;   // 0 ends the walk
  int offered;         // 1 when the rules leave it visible (no rule entry or not hidden)
};
// One entry the combo gets: the option id as item data and its text.
struct PgProfileComboEntry {
  uint32_t optionId;
  WCHAR text[kPgProfileTextChars];
};
// Walks the options as the profile combo is filled: profile options (565 .. 565 + CmmMax - 1)
// are always offered and named by their profile (read from the ini; the current texts are left
// as they are), and the first one at or above the count ends
// the walk; other options are offered when the rules leave them visible and named by their
// resource string. Writes at most capacity entries; returns the number written.
int32_t PgCollectProfileComboEntries(DriverContext* ctx, const PgProfileOption* options,
                                     int32_t option_count, PgProfileComboEntry* entries,
                                     int32_t capacity);

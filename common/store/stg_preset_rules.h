// Whether a shipped preset is offered to this printer: rules the preset file carries. Section
// "disable" withdraws it from named drivers; section "condition" holds expressions over the
// model's condition options ("ConditionOption<group>_<alternative>"); a preset that prints a
// stamp is not offered while the tint-block UI is on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct FeatureNode;

// StgAddPresetEntryIfAllowed: check the preset's rules before adding it.
constexpr uint32_t kStgOfferCheckRules = 0x40;

// Appends the preset to the list (a missing or empty name becomes "NoName"; a full list takes
// nothing), with
// kStgOfferCheckRules only when every rule allows it. Always 1.
int StgAddPresetEntryIfAllowed(const WCHAR* path, const WCHAR* name, const WCHAR* comment,
                               uint32_t flags, DriverContext* ctx);
// 1 when the file's conditions hold for the context's model: groups are AND-ed, the
// alternatives of a group OR-ed; a missing group, or a model without condition options, holds.
int StgEvalPresetCondition(const WCHAR* path, DriverContext* ctx);
// The value of one condition expression over the condition-option feature node, read strictly
// left to right ("A | B & C" is (A | B) & C).
int StgEvalConditionExpression(const char* text, const FeatureNode* node, DriverContext* ctx);
// Reads one term at text: blanks, an optional '!', the option name (cut to name_capacity - 1),
// blanks and an optional joiner. The characters consumed; 0 at the end of the text.
int32_t StgTokenizeCondition(const char* text, char* name, size_t name_capacity, int* negated,
                             int* and_joiner);
// 0 when section "disable" of the file has a non-zero value under this driver's name.
int StgIsPresetEnabledForDriver(const WCHAR* path, DriverContext* ctx);
// 1 unless the tint-block UI is on and the file prints a stamp (or is not a ".vsr"/".vsd" file).
int StgIsPresetWithoutStamp(const WCHAR* path, DriverContext* ctx);
// Asked by the installer before installing a default file: always 1.
int StgCheckListFileStub(const WCHAR* path, DriverContext* ctx);

// Validation of setting values against the model: which paper ids are custom papers, and
// whether a value may be set for an item under the rules in force. Changes no setting.
#pragma once

#include <cstdint>

struct DriverContext;

// Answers of DmIsFieldValueValid.
constexpr int kDmValueRefused = 0;
constexpr int kDmValueAllowed = 1;
constexpr int kDmValueNoItem = 2;     // no such item, or an item without a UI item number
constexpr int kDmValueNoFeature = 3;  // the model has no feature node for the item

// 1 for the custom paper ids: the typed size 256, the stored sizes 384-393 and the print
// size 448.
int DmIsSpecialPaperId(int32_t paper_id);
// 1 when the paper id has a record slot (the custom paper ids); 0 for paper id 0.
int DmIsFreeSizePaper(int32_t paper_id, DriverContext* ctx);
// Whether the stored value may be set for the item: one of the kDmValue codes. List items
// accept the code of an option of their node that the rules do not hide (greyed options are
// allowed), Boolean items 0 and 1, Numeric items a value within the node's range; other types
// anything. The item-specific rules of the N-up, dependent-type and colour-matching items come
// with the full validation and are not applied yet.
int DmIsFieldValueValid(uint32_t item_id, uint64_t value, DriverContext* ctx);

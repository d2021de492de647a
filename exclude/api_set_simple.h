// The status set handlers of the single-value items and the job actions, and of the finishing
// items with handlers of their own (api_set_finishing.cpp). Each has the SET signature of the
// status tables: 1 done, -1 refused (the last error says why; the core leaves 7 when the
// handler records nothing).
#pragma once

#include <cstdint>

#include "exclude/api_set_rows.h"

// ---- The simple items (api_set_simple.cpp) ----

// What a simple item does besides validating and writing its one value.
constexpr uint32_t kApiSimpleActionStore = 0x1;   // recorded under the shared "vdmAction"
constexpr uint32_t kApiSimpleOwnStore = 0x2;      // written to its own persistent store
constexpr uint32_t kApiSimpleNeedsBindery = 0x4;  // refused without the job-binding application

// One simple item: the u32 at byte 4 validated and written into one setting item.
struct ApiSimpleSetRow {
  uint32_t id;
  uint16_t item;      // the setting item written
  uint32_t dmField;   // the public dmFields bit set after the write, 0 none
  uint32_t capsGate;  // the capability item that must answer first, 0 none
  uint32_t flags;     // kApiSimple*
};

// The row of a simple status id, null for any other id.
const ApiSimpleSetRow* ApiFindSimpleSetRow(uint32_t id);
// The number of simple rows, and row i of them (tests walk the table).
uint32_t ApiSimpleSetRowCount();
const ApiSimpleSetRow* ApiSimpleSetRowAt(uint32_t index);

int32_t ApiSetSimpleItem(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);

// ---- Finishing, covers, chapters and margins (api_set_finishing.cpp) ----

int32_t ApiSetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);  // 47
int32_t ApiSetFold(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                   int32_t mode);  // 51
int32_t ApiSetManualTrayOrientation(DriverContext* ctx, uint32_t id, void* record,
                                    uint8_t* change_list, int32_t mode);  // 58
int32_t ApiSetLoadShare(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);  // 61
int32_t ApiSetIndexRotation(DriverContext* ctx, uint32_t id, void* record,
                            uint8_t* change_list, int32_t mode);  // 62
int32_t ApiSetBackCover(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);  // 64
int32_t ApiSetReverseCover(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);  // 65
int32_t ApiSetCoverMedia(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);  // 66
int32_t ApiSetChapter(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                      int32_t mode);  // 67
int32_t ApiSetEdgeCorner(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);  // 68
int32_t ApiSetMarginOverlap(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                            int32_t mode);  // 69
int32_t ApiSetCrops(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                    int32_t mode);  // 70
int32_t ApiSetCreepMargins(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);  // 71
int32_t ApiSetPageSeparation(DriverContext* ctx, uint32_t id, void* record,
                             uint8_t* change_list, int32_t mode);  // 73
int32_t ApiSetFolding(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                      int32_t mode);  // 79

// The handlers of this group by status id.
inline constexpr ApiSetHandlerRow kApiSimpleSetHandlers[] = {
    {2, ApiSetSimpleItem},   {3, ApiSetSimpleItem},   {4, ApiSetSimpleItem},
    {5, ApiSetSimpleItem},   {6, ApiSetSimpleItem},   {9, ApiSetSimpleItem},
    {22, ApiSetSimpleItem},  {23, ApiSetSimpleItem},  {24, ApiSetSimpleItem},
    {25, ApiSetSimpleItem},  {27, ApiSetSimpleItem},  {29, ApiSetSimpleItem},
    {30, ApiSetSimpleItem},  {31, ApiSetSimpleItem},  {32, ApiSetSimpleItem},
    {33, ApiSetSimpleItem},  {38, ApiSetSimpleItem},  {45, ApiSetSimpleItem},
    {48, ApiSetSimpleItem},  {49, ApiSetSimpleItem},  {52, ApiSetSimpleItem},
    {53, ApiSetSimpleItem},  {57, ApiSetSimpleItem},  {72, ApiSetSimpleItem},
    {74, ApiSetSimpleItem},  {76, ApiSetSimpleItem},  {77, ApiSetSimpleItem},
    {78, ApiSetSimpleItem},  {257, ApiSetSimpleItem}, {263, ApiSetSimpleItem},
    {265, ApiSetSimpleItem}, {268, ApiSetSimpleItem},
    {47, ApiSetHeaderFooter},          {51, ApiSetFold},
    {58, ApiSetManualTrayOrientation}, {61, ApiSetLoadShare},
    {62, ApiSetIndexRotation},         {64, ApiSetBackCover},
    {65, ApiSetReverseCover},          {66, ApiSetCoverMedia},
    {67, ApiSetChapter},               {68, ApiSetEdgeCorner},
    {69, ApiSetMarginOverlap},         {70, ApiSetCrops},
    {71, ApiSetCreepMargins},          {73, ApiSetPageSeparation},
    {79, ApiSetFolding},
};

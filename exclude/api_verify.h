// The status verify handlers: after a set and its dependent changes, each tells whether the
// values asked for still hold. 1 holds; anything else fails the set. A verify handler reads the
// settings and the caller's record only: it never changes a setting, never writes into the
// record and records no last error. The change list and the mode are not read.
#pragma once

#include "exclude/api_set_rows.h"

// ---- Families: one handler for many ids, each with its own setting (api_verify.cpp) ----

// 1 without looking: items whose set cannot be read back (a settings file, a watermark, an
// identity, a password) or whose value is derived.
int32_t ApiVerifyAlways(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);
// Bytes 4-7 equal the item's one setting.
int32_t ApiVerifyPlain(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                       int32_t mode);
// A function switched off (bytes 28-31 zero) holds whatever its type; otherwise its switch
// setting must be on. The type values are not compared.
int32_t ApiVerifySwitch(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);
// The i16 at byte 8 (item 43: 8, 10 and 12) equals the setting the adjustment mode writes: the
// colour setting itself, or its variant for the adjusted object.
int32_t ApiVerifyColor(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                       int32_t mode);

// ---- Items with comparisons of their own ----

// 7
int32_t ApiVerifyPaperSize(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);
// 8
int32_t ApiVerifyOutPaperSize(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                              int32_t mode);
// 11
int32_t ApiVerifyScale(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                       int32_t mode);
// 12, 13
int32_t ApiVerifyCoverSheet(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                            int32_t mode);
// 14
int32_t ApiVerifyNup(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                     int32_t mode);
// 19
int32_t ApiVerifySort(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                      int32_t mode);
// 28
int32_t ApiVerifyPaperRotation(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                               int32_t mode);
// 35
int32_t ApiVerifyTonerPlanes(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                             int32_t mode);
// 47
int32_t ApiVerifyHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                              int32_t mode);
// 50
int32_t ApiVerifyDriverInfo(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                            int32_t mode);
// 55
int32_t ApiVerifyCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                             int32_t mode);
// 56
int32_t ApiVerifyPreset(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);
// 58
int32_t ApiVerifyManualTray(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                            int32_t mode);
// 60, 62
int32_t ApiVerifyTwoSwitchMode(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                               int32_t mode);
// 61
int32_t ApiVerifyLoadShare(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);
// 64
int32_t ApiVerifyBackCover(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);
// 65
int32_t ApiVerifyReverseCover(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                              int32_t mode);
// 67
int32_t ApiVerifyChapters(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                          int32_t mode);
// 68
int32_t ApiVerifyEdgeCorner(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                            int32_t mode);
// 70
int32_t ApiVerifyCropMarks(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);
// 71
int32_t ApiVerifyCreepMargins(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                              int32_t mode);
// 79
int32_t ApiVerifyFolding(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode);
// 262
int32_t ApiVerifyMacros(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                        int32_t mode);
// 264
int32_t ApiVerifyTonerSave(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                           int32_t mode);

// Every status id with a verify handler. Items without one (36, 37, 44, 54, 63, 75, 258-261)
// are never verified; 263 is refused by the export before any set and has none either.
inline constexpr ApiVerifyHandlerRow kApiVerifyHandlers[] = {
    {1, ApiVerifyAlways},         {2, ApiVerifyPlain},          {3, ApiVerifyPlain},
    {4, ApiVerifyPlain},          {5, ApiVerifyPlain},          {6, ApiVerifyPlain},
    {7, ApiVerifyPaperSize},      {8, ApiVerifyOutPaperSize},   {9, ApiVerifyPlain},
    {10, ApiVerifyPlain},         {11, ApiVerifyScale},         {12, ApiVerifyCoverSheet},
    {13, ApiVerifyCoverSheet},    {14, ApiVerifyNup},           {15, ApiVerifySwitch},
    {16, ApiVerifyAlways},        {17, ApiVerifyAlways},        {18, ApiVerifySwitch},
    {19, ApiVerifySort},          {20, ApiVerifySwitch},        {21, ApiVerifySwitch},
    {22, ApiVerifyPlain},         {23, ApiVerifyPlain},         {24, ApiVerifyPlain},
    {25, ApiVerifyPlain},         {26, ApiVerifyAlways},        {27, ApiVerifyPlain},
    {28, ApiVerifyPaperRotation}, {29, ApiVerifyPlain},         {30, ApiVerifyPlain},
    {31, ApiVerifyPlain},         {32, ApiVerifyPlain},         {33, ApiVerifyPlain},
    {34, ApiVerifyAlways},        {35, ApiVerifyTonerPlanes},   {38, ApiVerifyPlain},
    {39, ApiVerifyColor},         {40, ApiVerifyColor},         {41, ApiVerifyColor},
    {42, ApiVerifyColor},         {43, ApiVerifyColor},         {45, ApiVerifyPlain},
    {46, ApiVerifyColor},         {47, ApiVerifyHeaderFooter},  {48, ApiVerifyPlain},
    {49, ApiVerifyPlain},         {50, ApiVerifyDriverInfo},    {51, ApiVerifySwitch},
    {52, ApiVerifyPlain},         {53, ApiVerifyPlain},         {55, ApiVerifyCopyProtect},
    {56, ApiVerifyPreset},        {57, ApiVerifyPlain},         {58, ApiVerifyManualTray},
    {59, ApiVerifyAlways},        {60, ApiVerifyTwoSwitchMode}, {61, ApiVerifyLoadShare},
    {62, ApiVerifyTwoSwitchMode}, {64, ApiVerifyBackCover},     {65, ApiVerifyReverseCover},
    {66, ApiVerifyAlways},        {67, ApiVerifyChapters},      {68, ApiVerifyEdgeCorner},
    {69, ApiVerifyPlain},         {70, ApiVerifyCropMarks},     {71, ApiVerifyCreepMargins},
    {72, ApiVerifyPlain},         {73, ApiVerifyPlain},         {74, ApiVerifyPlain},
    {76, ApiVerifyPlain},         {77, ApiVerifyPlain},         {78, ApiVerifyPlain},
    {79, ApiVerifyFolding},       {257, ApiVerifyPlain},        {262, ApiVerifyMacros},
    {264, ApiVerifyTonerSave},    {265, ApiVerifyPlain},        {266, ApiVerifyPlain},
    {267, ApiVerifyColor},        {268, ApiVerifyPlain},        {269, ApiVerifyColor},
};

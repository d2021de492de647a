// Escapes the application and the user interface send through the engine: copy count,
// pass-through data, the job strings, a few settings to read, and the override texts.
#pragma once

#include <cstdint>

#include "common/base/esc_text.h"
#include "vxp/gdi.h"

struct DriverContext;
struct GrPdev;
struct GrJobWriter;

constexpr ULONG kGrMaxCopies = 999;  // SETCOPYCOUNT's cap, also QUERYESCSUPPORT's answer for it
constexpr int kGrOverrideRows = 3;  // rows before the table's terminator

// The driver's private escapes.
constexpr ULONG kGrEscPrintableArea = 42;  // four floats: printable size, then offsets
constexpr ULONG kGrEscUserCode = 111;
constexpr ULONG kGrEscOwnerName = 112;
constexpr ULONG kGrEscJobPassword = 113;
constexpr ULONG kGrEscUserId = 114;
constexpr ULONG kGrEscDocumentName = 115;
constexpr ULONG kGrEscTelNo = 116;
constexpr ULONG kGrEscTelLine = 117;
constexpr ULONG kGrEscStoredPassword = 118;
constexpr ULONG kGrEscDefaultSource = 119;
constexpr ULONG kGrEscPrintMethod = 120;
constexpr ULONG kGrEscSettingsIniPath = 121;
constexpr ULONG kGrEscOverrideTexts = 122;
constexpr ULONG kGrEscAuthUserName = 123;
constexpr ULONG kGrEscAuthNetworkKey = 124;
constexpr ULONG kGrEscAuthPassword = 125;
constexpr ULONG kGrEscApiUseFlag = 126;
constexpr ULONG kGrEscCoreVersion = 140;
constexpr ULONG kGrEscSpoolLibraryName = 141;

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                PVOID out);
int GrIsEscapeSupported(const GrPdev* pdev, ULONG escape);  // 1/0
// Flushes the pending commands, then writes the bytes unframed. 1/0.
int GrPassThrough(GrJobWriter* w, const void* bytes, uint32_t count);
// Copies the texts of the first rows of input into table by position, until table's key-0
// row; input must hold at least as many rows. Each copied text ends within its row.
void GrStoreOverrideTexts(EscTextEntry* table, const EscTextEntry* input);
// For the job header: reloads the row of key from its string id in the resource module and
// copies its text (terminated, at most capacity - 1 units). 1 when a row has the key, else 0
// and text untouched.
int GrGetOverrideText(DriverContext* ctx, uint16_t key, WCHAR* text, int capacity);

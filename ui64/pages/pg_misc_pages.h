// The miscellaneous module's page rules (pg_misc_pages.cpp): the control handler of its pages,
// the built-in functions and events that open dialogs, and the checks they are made of.
// User-interface build only.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct PageDesc;
struct ControlDesc;

// State word bits: a print-type password / the network key was edited and must be confirmed.
constexpr uint32_t kPgStatePasswordEdited = 0x8000000;
constexpr uint32_t kPgStateNetworkKeyEdited = 0x400000;

// The control handler of the module (1 handled: the engine and the kind do not see it).
int PgMiscControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
int PgMiscPageHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                      WPARAM wparam, LPARAM lparam);
// Built-in functions 250 and 324 and events 14, 17, 21 of the user interface; every other
// number and code goes to the module's common hooks.
int PgMiscPageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv);
int PgMiscPageEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv);

// What a pasted text is checked against.
enum PgPasteRule : int {
  kPgPasteUserId = 0,    // ASCII letters and digits only, no DBCS lead byte
  kPgPasteNoQuote = 1,   // no double quote outside a DBCS character
  kPgPasteAuthUser = 2,  // no DBCS lead byte, nothing typed text kind 1 refuses
};
// 1 when the first max_bytes bytes of the clipboard's CF_TEXT break the rule, or when the
// check cannot be made (no clipboard, no scratch memory: the latter says so over owner).
// 0 when the text passes or the clipboard holds no text.
int PgIsPasteRefused(DriverContext* ctx, HWND owner, int max_bytes, PgPasteRule rule);

// The job-merge folder with a leading "<OS>" (the Windows folder) or "<OSDRIVE>" (its drive)
// expanded, into out (capacity characters). 1 done; 0 (out empty) when it does not fit.
int PgExpandJobMergeFolder(const WCHAR* folder, WCHAR* out, int capacity);
// The job-merge file name rule: 0 when the name is empty or usable, 10051 for a name with a
// character a file name cannot hold (or one too long for a path), 10050 when the file
// exists in the job-merge folder of the printer's settings.
uint16_t PgCheckJobMergeName(DriverContext* ctx, const WCHAR* name);

// Test seam: the next count scratch buffers of these pages fail to allocate.
void PgMiscTestFailScratchAllocs(int count);

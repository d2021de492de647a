// The spooler's document events: the install check at the start of a document and of each
// page, and the job strings sent to the renderer at the start of a document. Owns the
// process-wide job-string table and its lock; never sends a row it has not emptied first.
#include <cstring>
#include <mutex>

#include "common/base/esc_text.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/gdi.h"
#include "vxp/module.h"

namespace {

// The job strings, sent whole at every start of document. The renderer keeps the same keys
// in the same order and copies the texts by position: the row order is part of the escape.
// The texts persist between documents; each start of one empties and refills them.
std::mutex g_jobStringLock;
EscTextEntry g_jobStrings[kUiJobStringRows] = {  // guarded by g_jobStringLock
    {731, 15000, {}},
    {733, 15001, {}},
    {735, 15002, {}},
    {0, 0, {}}};
static_assert(sizeof g_jobStrings == kUiJobStringBytes, "the job strings are sent whole");

}  // namespace

int UiDocumentEvent(HANDLE printer, HDC dc, int code, ULONG, void*, ULONG, void*) {
  switch (code & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC:
      // The check runs for its effect only: the document goes on whatever it found.
      InstResyncAtEntry(printer);
      UiSendJobStrings(printer, dc);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTPAGE:
      InstResyncAtEntry(printer);  // on every page, its result not looked at either
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOCPOST:
      // Offered to the built-in control hook, which has no work for this event.
      return DOCUMENTEVENT_SUCCESS;
    default:
      // Reset DC, end page, end document, delete DC and the rest: not handled, which the
      // spooler takes as "nothing to do".
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}

void UiSendJobStrings(HANDLE printer, HDC dc) {
  // Held over fill and send: another document's refill must never show in this escape.
  std::lock_guard<std::mutex> hold(g_jobStringLock);
  HMODULE module = nullptr;
  int rows = 0;
  for (; g_jobStrings[rows].key != 0; ++rows) {
    EscTextEntry& row = g_jobStrings[rows];
    // The whole text: the renderer copies all of it, so no tail of a longer old text may stay.
    std::memset(row.text, 0, sizeof row.text);
    UiLoadJobString(printer, &module, row.stringId, row.text, kEscTextChars);
  }
  // The strings and the terminator row. A null or unknown DC only makes the escape fail.
  const int bytes = (rows + 1) * static_cast<int>(sizeof(EscTextEntry));
  ExtEscape(dc, kUiEscJobStrings, bytes, reinterpret_cast<LPCSTR>(g_jobStrings), 0, nullptr);
  UiFreeModule(module);
}

int UiLoadJobString(HANDLE printer, HMODULE* module, UINT string_id, WCHAR* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  if (!module) return 0;
  if (!*module) UiLoadHelpResourceModule(printer, module);
  if (!*module) return 0;
  // A longer string is cut to capacity - 1 units and the terminator.
  const int n = LoadStringW(*module, string_id, text, capacity);
  text[capacity - 1] = 0;
  return n > 0 ? 1 : 0;
}

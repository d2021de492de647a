// The settings session's exports: opening and closing a session, the base configuration and
// updates, and the texts a session hands back.
#include "exclude/exc_session.h"

#include <cstring>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_memory.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"
#include "exclude/api_support.h"
#include "exclude/exc_engine.h"
#include "exclude/exc_pjl.h"
#include "exclude/exc_text.h"
#include "vraxapi_session.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

// The limit serves twice, as the number of ANSI bytes read from the name and as the number of wide
// characters the conversion may write. Buffers add one more for the NUL.
constexpr int kPrinterNameChars = 260;
constexpr uint32_t kUserCodeKind = 1;    // the job-information plug-in's user code
constexpr int kUserCodeBytes = 9;        // 8 characters and the NUL, as vdmUserCode holds
constexpr uint32_t kWmKindText = 1;
constexpr uint32_t kWmKindImage = 2;

// A null handle stays null through the cast, so a null test works on either side of it.
ExcSession* SessionOf(VRAXEXC_SESSION* s) { return static_cast<ExcSession*>(s); }

void SetSize(int32_t* size, int32_t value) {
  if (size) *size = value;
}

// The two-call size protocol: the needed size is stored; 1 when the caller's buffer cannot
// hold it (a null buffer holds nothing), else the bytes are copied and 0 returned. Nothing to
// hand back is 0 with size 0.
int32_t HandBack(const char* text, int32_t length, int32_t buffer_size, char* buffer,
                 int32_t* size) {
  // The size is stored before the buffer is judged, so a first call with a null buffer learns how
  // much to allocate.
  SetSize(size, length);
  // This also covers the null text of a missing base or change list, whose callers pass length 0,
  // so the copy below is not reached with it.
  if (length <= 0) return kExcDone;
  // Nothing is written on a short buffer. With 40 bytes to hand back, a buffer of 39 gives
  // kExcMore with size 40 and stays untouched, and one of 40 is filled.
  if (!buffer || buffer_size < length) return kExcMore;
  std::memcpy(buffer, text, static_cast<size_t>(length));
  return kExcDone;
}

// The user code the job-information plug-in holds for the printer into vdmUserCode; without
// an answer the context keeps its own.
void TakeUserCode(ExcSession* session) {
  // Twice the field's size, 18 wide characters, so that a code longer than the field can still be
  // fetched and cut afterwards.
  WCHAR wide[kUserCodeBytes * 2] = {};
  if (!ExcGetJobControlValue(session->printer, kUserCodeKind, kExcJcFormWideText, wide,
                             sizeof(wide) / sizeof(wide[0])))
    return;
  // The conversion below is told to run up to a NUL (length -1), so one must be there even if the
  // answer fills the array.
  wide[sizeof(wide) / sizeof(wide[0]) - 1] = 0;
  // Converted whole (a DBCS code needs more than one byte a character), then cut to the field.
  char ansi[sizeof(wide)] = {};
  // At most 17 characters and the NUL are converted. In a double-byte code page that is 35 bytes,
  // which fits the 36 of ansi. A failed conversion leaves the context's user code as it was.
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, static_cast<int>(sizeof(ansi)), nullptr,
                          nullptr) <= 0)
    return;
  char code[kUserCodeBytes] = {};
  // Eight bytes are copied and the ninth stays 0 from the initialiser. A shorter code brings zeros
  // along from ansi.
  std::memcpy(code, ansi, kUserCodeBytes - 1);
  // The item takes its text as an address carried in the 64-bit value. Without a row for the item
  // nothing is written.
  if (SettingItem* row = ItmFindById(session->context, kItmId_vdmUserCode))
    ItmSetItemValue(session->context, row, reinterpret_cast<uint64_t>(code));
}

// The pointer is cleared after the release, so a second call does nothing. Both re-opening and
// freeing a session rely on this.
void ReleaseContext(ExcSession* session) {
  if (!session->context) return;
  EnvReleaseContext(session->context);
  session->context = nullptr;
  // No parked context may outlive the session: the next one must start from the printer.
  EnvPurgeContextCache(1);
}

// Builds a configuration from nothing: a fresh context and empty slots, then each line applied in
// the order of the text, then the check for required variables. Only a text that passes is stored
// as the base, after which the first change list is computed. The size reported is that of the
// change list, not of the base.
int32_t SetCommandBase(ExcSession* session, const char* text, int32_t* size) {
  SetSize(size, 0);
  // The reset comes before the text is looked at, so even a null text drops the earlier base,
  // slots and change list.
  if (ExcResetSession(session, 1) != 0) return kExcError;
  if (!text) return kExcIncomplete;

  char name[kExcTokenBuffer];
  char value[kExcTokenBuffer];
  bool any_line = false;
  const char* p = text;
  for (;;) {
    const int32_t used = ExcParseSetLine(p, name, value);
    if (used < 0) return kExcError;
    if (used == 0) break;
    any_line = true;
    // The count takes in leading blanks and the CR LF, so p lands on the next line. "@PJL SET TRAY
    // = 1 \r\n" consumes 20 bytes.
    p += used;
    // Printer values and names outside the table are skipped in a base.
    const PjlVariable* var =
        ExcFindVariable(session, name, kPjlKindCommand | kPjlKindPrinterOption);
    // The group returned is ignored here, because the change list below is computed once for the
    // whole base with kExcGroupNone. UpdateCommand passes its group on.
    if (var) ExcApplyValue(session, var, name, value, 0);
  }
  // A well-formed line counts as a line even if its variable was skipped. On failure the second
  // reset undoes whatever the lines had already put into slots and context.
  if (!any_line || ExcCheckRequiredVariables(session) != 0) {
    ExcResetSession(session, 1);
    return kExcIncomplete;
  }

  // The whole text is kept, also the blanks after its last line.
  const size_t whole = std::strlen(text);
  // The length with its NUL must still fit an int32_t, so the longest text accepted is INT32_MAX -
  // 1 bytes.
  if (whole >= static_cast<size_t>(INT32_MAX)) return kExcError;
  // The zeroed allocation supplies the closing NUL, which is why only the text's own bytes are
  // copied.
  char* copy = static_cast<char*>(EnvAllocZeroed(static_cast<int32_t>(whole + 1)));
  if (!copy) return kExcError;
  std::memcpy(copy, text, whole);
  // No earlier text is lost by this assignment: the reset at the top has freed it and cleared the
  // pointer.
  session->baseText = copy;
  session->baseLength = static_cast<int32_t>(whole + 1);

  const int32_t result = ExcComputeChanges(session, nullptr, kExcGroupNone);
  SetSize(size, session->changeLength);
  return result;
}

// Applies one line on top of the present configuration and computes what changes with it. A
// pending change list is dropped first, so a caller must fetch the list of one update before
// sending the next.
int32_t UpdateCommand(ExcSession* session, const char* line, int32_t* size) {
  SetSize(size, 0);
  ExcDiscardChanges(session);
  // The context is null after a reset that could not re-create it. A later successful
  // ExcSetCommandBase makes the session usable again.
  if (!session->context) return kExcError;
  char name[kExcTokenBuffer];
  char value[kExcTokenBuffer];
  // Only the first line of the text is parsed and applied. A text of nothing but blanks gives 0
  // and ends below as done with size 0.
  const int32_t used = ExcParseSetLine(line, name, value);
  if (used < 0) return kExcError;
  if (used == 0) return kExcDone;
  const PjlVariable* var = ExcFindVariable(session, name, kPjlKindCommand);
  // An unknown name, a printer option or a variable that cannot be set at present is no error: the
  // caller gets kExcDone with size 0. Printer options are accepted in a base but not here, as the
  // mask above holds only the command kind.
  if (!var || !ExcIsSettableNow(session, var)) return kExcDone;
  const int32_t group = ExcApplyValue(session, var, name, value, 1);
  const int32_t result = ExcComputeChanges(session, line, group);
  SetSize(size, session->changeLength);
  return result;
}

// Collects the values of one command variable into a temporary list and hands it back by the
// two-call protocol. An unknown name and a session without a context both give an empty answer
// rather than an error. With selectable set, a variable that cannot be set now lists nothing, and
// the listings receive the flag too.
int32_t GetCommandValue(ExcSession* session, const char* name, int32_t selectable,
                        int32_t buffer_size, char* buffer, int32_t* size) {
  SetSize(size, 0);
  if (!name || !session->context) return kExcDone;
  const PjlVariable* var = ExcFindVariable(session, name, kPjlKindCommand);
  if (!var) return kExcDone;
  if (selectable && !ExcIsSettableNow(session, var)) return kExcDone;

  ExcText list{};
  if (ExcTextInit(&list) != 0) return kExcError;
  int rc = 0;
  // The list and two-state listings also get the name, because rows of these two types may be
  // nameless and be found through their entries. A numeric row is always found by its own name.
  switch (var->valueType) {
    case kPjlTypeList:
      rc = ExcListListValues(session, var, name, selectable, &list);
      break;
    case kPjlTypeTwoState:
      rc = ExcListTwoStateValues(session, var, name, selectable, &list);
      break;
    case kPjlTypeNumeric:
      rc = ExcListNumericValues(session, var, selectable, &list);
      break;
    default:  // string variables list nothing
      break;
  }
  // The listings close a non-empty list with its second NUL themselves.
  const int32_t result =
      rc >= 0 ? HandBack(list.text, list.length, buffer_size, buffer, size) : kExcError;
  ExcTextFree(&list);
  return result;
}

// Lists the entries of a printer option that pass their rules on the session's context, each
// closed by a NUL and the whole by one more. Entries "ON" and "OFF" would give 3 + 4 + 1 = 8
// bytes. If none passes, the list stays empty and the answer is size 0 without a closing NUL.
int32_t GetPrinterOption(ExcSession* session, const char* name, int32_t buffer_size,
                         char* buffer, int32_t* size) {
  SetSize(size, 0);
  if (!name || !session->context) return kExcDone;
  const PjlVariable* var = ExcFindVariable(session, name, kPjlKindPrinterOption);
  if (!var || !var->values || !var->values->entries) return kExcDone;

  ExcText list{};
  if (ExcTextInit(&list) != 0) return kExcError;
  int rc = 0;
  // The first failed append ends the loop through rc, and the partial list is then reported as an
  // error instead of being handed back.
  for (uint64_t i = 0; i < var->values->count && rc == 0; ++i) {
    const PjlValueEntry* entry = &var->values->entries[i];
    if (!entry->pjlName) continue;
    // A nameless row speaks for several variables: only the entries under this name count.
    if (!var->name && (!entry->optionName || std::strcmp(entry->optionName, name) != 0))
      continue;
    if (!ExcTestValueRules(session->context, var, entry)) continue;
    rc = ExcTextAppend(&list, entry->pjlName);
    if (rc == 0) rc = ExcTextAppendChar(&list, 0);
  }
  // A non-empty list ends in one more NUL.
  if (rc == 0 && list.length > 0) rc = ExcTextAppendChar(&list, 0);
  const int32_t result =
      rc == 0 ? HandBack(list.text, list.length, buffer_size, buffer, size) : kExcError;
  ExcTextFree(&list);
  return result;
}

int32_t GetPrinterValue(ExcSession* session, const char* name, int32_t buffer_size, char* buffer,
                        int32_t* size) {
  SetSize(size, 0);
  if (!name || !session->context) return kExcDone;
  const PjlVariable* var = ExcFindVariable(session, name, kPjlKindPrinterValue);
  if (!var) return kExcDone;
  int32_t needed = 0;
  // The formatter writes straight into the caller's buffer, without a temporary list. A null
  // buffer is passed with size 0, whatever size the caller named.
  const int32_t result =
      ExcFormatPrinterValue(session->context, var, buffer ? buffer_size : 0, buffer, &needed);
  SetSize(size, needed);
  return result;
}

// Lists the session's stamps of one kind: text for kind 0, image for any other value. Stamp
// properties are read through the context's current settings, so each stamp has to be selected in
// turn, and the settings are saved before and restored after.
int32_t GetWaterMarkList(ExcSession* session, int32_t kind, int32_t buffer_size, char* buffer,
                         int32_t* size) {
  SetSize(size, 0);
  DriverContext* ctx = session->context;
  // Unlike the value queries, a missing context is an error here, not an empty answer.
  if (!ctx) return kExcError;
  uint8_t* saved = ApiSaveDevmode(ctx);
  if (!saved) return kExcError;
  ExcText text{};
  if (ExcTextInit(&text) != 0) {
    // No stamp has been selected yet at this point, so this restore passes 0 where the one after
    // the loop passes 1.
    ApiRestoreDevmode(ctx, saved, 0);
    return kExcError;
  }
  int failed = 0;
  const int32_t count = StgGetStampCount(ctx);
  for (int32_t i = 0; i < count && !failed; ++i) {
    // The selection must come before the read below, which would otherwise see the kind of the
    // stamp selected before.
    StgSelectStamp(ctx, i);
    const uint64_t wm_kind = ItmGetValue(ctx, kItmId_vdmWmKind, nullptr);
    if ((wm_kind == kWmKindText && kind == 0) || (wm_kind == kWmKindImage && kind != 0))
      failed = ExcEmitWatermarkLines(&text, ctx, static_cast<uint32_t>(kind));
  }
  // Selecting stamps wrote the session's settings: put them back whatever happened.
  ApiRestoreDevmode(ctx, saved, 1);

  // Starts as an error, so a failed emit or a failed final append needs no branch of its own. No
  // matching stamp gives kExcDone with size 0.
  int32_t result = kExcError;
  if (!failed) {
    if (text.length == 0)
      result = kExcDone;
    else if (ExcTextAppendChar(&text, 0) == 0)
      result = HandBack(text.text, text.length, buffer_size, buffer, size);
  }
  ExcTextFree(&text);
  return result;
}

}  // namespace

int32_t ExcOpenPrinterByName(const char* printer_name, HANDLE* printer) {
  if (!printer) return 0;
  *printer = nullptr;
  if (!printer_name || !printer_name[0]) return 0;
  WCHAR wide[kPrinterNameChars + 1] = {};
  // A longer name is cut to 260 bytes, not refused.
  const int bytes = static_cast<int>(strnlen(printer_name, kPrinterNameChars));
  // With an explicit byte count the conversion writes no NUL, so it is set by hand below. At most
  // 260 characters come back, and wide has 261 places.
  const int n =
      MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printer_name, bytes, wide, kPrinterNameChars);
  if (n <= 0) return 0;
  wide[n] = 0;
  HANDLE h = nullptr;
  if (!OpenPrinterW(wide, &h, nullptr) || !h) return 0;
  *printer = h;
  return 1;
}

// The printer handle must be open already. The old context is released, and parked ones purged,
// before the new one is created. When creation fails, session->context is left null, which the
// other calls test for.
int32_t ExcOpenSessionContext(ExcSession* session, int32_t first_open) {
  if (!session) return -1;
  ReleaseContext(session);
  session->context = EnvCreateContext(session->printer, session->printer, kEnvFlagSession);
  if (!session->context) return -1;
  ApiRefreshBidiState(session->context, first_open);
  TakeUserCode(session);
  return 0;
}

// The slot arrays may still be null, because ExcGetExclusive frees a session that failed before
// they were allocated, and that path comes through here.
int32_t ExcResetSession(ExcSession* session, int32_t new_context) {
  if (!session) return -1;
  if (session->slotSet) std::memset(session->slotSet, 0, static_cast<size_t>(kExcSlotCount));
  if (session->slotValue)
    std::memset(session->slotValue, 0, static_cast<size_t>(kExcSlotCount) * sizeof(int32_t));
  ExcDiscardChanges(session);
  EnvFreeMemory(session->baseText);
  session->baseText = nullptr;
  session->baseLength = 0;
  // Without new_context the present context is left alone; ExcFreeExclusive releases it itself.
  if (!new_context) return 0;
  return ExcOpenSessionContext(session, 0) == 0 ? 0 : -1;
}

// Pointer and length are cleared together, since the length is also reported on its own as the
// size of the pending list.
void ExcDiscardChanges(ExcSession* session) {
  if (!session) return;
  EnvFreeMemory(session->changeText);
  session->changeText = nullptr;
  session->changeLength = 0;
}

// Also takes apart a half-built session, because the record starts zeroed and members not reached
// are still null. The context goes before the printer handle it was created on, and the record
// last. The handle must not be used after this call.
VRAX_EXPORT void ExcFreeExclusive(VRAXEXC_SESSION* handle) {
  ApiGuarded<int>(0, [&] {
    ExcSession* session = SessionOf(handle);
    if (!session) return 0;
    ExcResetSession(session, 0);
    EnvFreeMemory(session->slotSet);
    EnvFreeMemory(session->slotValue);
    session->slotSet = nullptr;
    session->slotValue = nullptr;
    ReleaseContext(session);
    if (session->printer) ClosePrinter(session->printer);
    EnvFreeMemory(session);
    return 0;
  });
}

VRAX_EXPORT VRAXEXC_SESSION* ExcGetExclusive(const char* printerName) {
  return ApiGuarded<VRAXEXC_SESSION*>(nullptr, [&]() -> VRAXEXC_SESSION* {
    if (!printerName || !printerName[0]) return nullptr;
    auto* session = static_cast<ExcSession*>(EnvAllocZeroed(sizeof(ExcSession)));
    if (!session) return nullptr;
    // The printer is opened first because the context is created on its handle. If that fails, the
    // context step is not tried.
    bool ok = ExcOpenPrinterByName(printerName, &session->printer) &&
              ExcOpenSessionContext(session, 1) == 0;
    if (ok) {
      session->slotCount = kExcSlotCount;
      session->slotSet = static_cast<uint8_t*>(EnvAllocZeroed(kExcSlotCount));
      session->slotValue =
          static_cast<int32_t*>(EnvAllocZeroed(kExcSlotCount * static_cast<int32_t>(sizeof(int32_t))));
      ok = session->slotSet && session->slotValue;
    }
    if (!ok) {
      ExcFreeExclusive(session);
      return nullptr;
    }
    return session;
  });
}

VRAX_EXPORT int32_t ExcSetCommandBase(VRAXEXC_SESSION* session, const char* text, int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    return session ? SetCommandBase(SessionOf(session), text, size) : kExcError;
  });
}

VRAX_EXPORT int32_t ExcUpdateCommand(VRAXEXC_SESSION* session, const char* line, int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    if (!session) return kExcError;
    // A null line returns before UpdateCommand, so the pending change list is kept and size is not
    // written.
    if (!line) return kExcDone;
    return UpdateCommand(SessionOf(session), line, size);
  });
}

VRAX_EXPORT int32_t ExcGetCommandBase(VRAXEXC_SESSION* session, int32_t bufferSize, char* buffer,
                                      int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    if (!session) return kExcError;
    const ExcSession* s = SessionOf(session);
    // The base is the text as it was given, and its size counts the NUL: a base of 100 characters
    // reports 101. Reading it does not use it up, unlike the change list.
    return HandBack(s->baseText, s->baseText ? s->baseLength : 0, bufferSize, buffer, size);
  });
}

// The usual sequence is a call with a null buffer for the size, then one that copies the list and
// frees it. A further call finds nothing and gives kExcDone with size 0.
VRAX_EXPORT int32_t ExcGetCommandChange(VRAXEXC_SESSION* session, int32_t bufferSize,
                                        char* buffer, int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    if (!session) return kExcError;
    ExcSession* s = SessionOf(session);
    const int32_t result =
        HandBack(s->changeText, s->changeText ? s->changeLength : 0, bufferSize, buffer, size);
    // The list is handed over once; a buffer too small keeps it for the second call.
    if (result == kExcDone) ExcDiscardChanges(s);
    return result;
  });
}

VRAX_EXPORT int32_t ExcGetCommandValue(VRAXEXC_SESSION* session, const char* name,
                                       int32_t selectableOnly, int32_t bufferSize, char* buffer,
                                       int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    return session ? GetCommandValue(SessionOf(session), name, selectableOnly, bufferSize, buffer,
                                     size)
                   : kExcError;
  });
}

VRAX_EXPORT int32_t ExcGetPrinterOption(VRAXEXC_SESSION* session, const char* name,
                                        int32_t bufferSize, char* buffer, int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    return session ? GetPrinterOption(SessionOf(session), name, bufferSize, buffer, size)
                   : kExcError;
  });
}

VRAX_EXPORT int32_t ExcGetPrinterValue(VRAXEXC_SESSION* session, const char* name,
                                       int32_t bufferSize, char* buffer, int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    return session ? GetPrinterValue(SessionOf(session), name, bufferSize, buffer, size)
                   : kExcError;
  });
}

VRAX_EXPORT int32_t ExcGetWaterMarkList(VRAXEXC_SESSION* session, int32_t kind,
                                        int32_t bufferSize, char* buffer, int32_t* size) {
  return ApiGuarded<int32_t>(kExcError, [&] {
    return session ? GetWaterMarkList(SessionOf(session), kind, bufferSize, buffer, size)
                   : kExcError;
  });
}

// The settings session of the interface library: an outside application holds one session on
// a printer and speaks to it in "@PJL SET name = value" lines. The session owns a context of its
// own, the slots (which items the configuration holds a value for), the base configuration text
// and the pending change list.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Slot n-1 belongs to setting item n (1-722) or to the pseudo-features 723 and 724.
constexpr int32_t kExcSlotCount = 724;
constexpr uint32_t kExcLastItemSlot = 722;     // ids above have a slot but no setting item
constexpr uint32_t kExcSlotPunchHole = 723;    // PUNCHHOLE
constexpr uint32_t kExcSlotBooklet = 724;      // BOOKLET

// Result codes of the session exports.
constexpr int32_t kExcDone = 0;
constexpr int32_t kExcMore = 1;        // buffer too small (size stored), or a change list is ready
constexpr int32_t kExcError = -1;
constexpr int32_t kExcIncomplete = -2; // ExcSetCommandBase: no line, or a required variable unset

// The record ExcGetExclusive hands out. All memory is EnvAllocZeroed and freed with
// EnvFreeMemory; the session owns every pointer.
struct ExcSession {
  DriverContext* context;  // created with kEnvFlagSession
  HANDLE printer;
  int32_t slotCount;       // kExcSlotCount
  uint8_t* slotSet;        // 1 = the configuration holds a value for the slot
  int32_t* slotValue;
  int32_t baseLength;      // bytes of baseText with its NUL; 0 = no base
  char* baseText;
  int32_t changeLength;    // bytes of changeText with its NUL; 0 = no change list
  char* changeText;
};

// ---- Session life (exc_session.cpp) ----

// Releases the session's context (if any), purges parked contexts, creates a fresh one with
// kEnvFlagSession, refreshes its bidirectional state (query = first_open) and takes the user
// code from the job-information plug-in. 0, or -1 when no context could be made.
int32_t ExcOpenSessionContext(ExcSession* session, int32_t first_open);
// Clears both slot arrays, the change list and the base text; re-opens the context when asked.
// 0, or -1 when the context could not be re-created (the session then holds none).
int32_t ExcResetSession(ExcSession* session, int32_t new_context);
// Frees the pending change list (changeLength becomes 0).
void ExcDiscardChanges(ExcSession* session);

// ---- Helpers of the session's own files (exc_session.cpp, exc_driver_devmode.cpp) ----

// Opens the printer named by an ANSI name (system code page, precomposed, at most 260
// characters). 1 and the handle, or 0 (null or empty name, failed conversion or open).
int32_t ExcOpenPrinterByName(const char* printer_name, HANDLE* printer);

// Bytes the wide device mode's header outgrows the ANSI one by (device and form names).
constexpr uint32_t kExcDevmodeNameShrink = 64;
// Converts a wide device mode (wide_size bytes, with its private part) into the ANSI layout in
// ansi (ansi_size bytes): dmSize less 64, the fields from dmSpecVersion to dmCollate, the form
// name through the ANSI code page, everything after the form name, and the printer name cut to
// 31 characters as the device name. Never reads or writes past either size; false when either
// is too small for the fixed part.
bool ExcConvertDevmodeToAnsi(const uint8_t* wide, uint32_t wide_size, const char* printer_name,
                             uint8_t* ansi, uint32_t ansi_size);

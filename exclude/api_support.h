// Routines the interface's handlers share: the identity values of the job-information plug-in
// (each call loads and frees the plug-in itself, so the interface keeps no link open between
// calls), the resolution fall-back of the device-mode copy, the custom paper size a status set
// writes into the public device mode, the application-stamp test and the control-usability test.
// Secrets pass through the identity routines: nothing here logs a value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/base/context.h"
#include "vxp/types.h"

// ---- Job identity (api_job_identity.cpp) ----

// Reads the masked kinds from the plug-in into the settings in a session of their own and
// clears vdmUserCodeGet and vdmUserCodeDLL; the plug-in client's code, which callers ignore.
// A missing plug-in changes nothing.
DWORD ApiJcReadItems(DriverContext* ctx, uint32_t kind_mask);
// Sends the masked kinds of the settings to the plug-in in a session of their own.
DWORD ApiJcWriteItems(DriverContext* ctx, uint32_t kind_mask);

// The value form of ExcGetJobControlValue: wide text.
constexpr uint32_t kExcJcFormWideText = 1;
// The number of bytes of wide text (NUL included) a kind's value is fetched into: kinds 2 and
// 5: 34, kind 6: 130, kinds 1, 3, 4, 7 and 8: 18, any other kind: 2 (only the NUL).
uint32_t ExcGetJobControlCapacity(uint32_t kind);
// Fetches one value of kind for the printer with a load of the plug-in of its own. At most
// min(ExcGetJobControlCapacity(kind), buffer_chars) characters are written, the last of them
// a NUL; a longer value is cut. 1 when a value was read (it may be empty); 0 when the printer,
// the plug-in, an export, the interface, the session or the value is missing, or the plug-in
// asks for more memory than can be had. On 0 the buffer is as the caller left it.
int32_t ExcGetJobControlValue(HANDLE printer, uint32_t kind, uint32_t form, WCHAR* buffer,
                              size_t buffer_chars);

// ---- Support routines of the handlers (api_support.cpp) ----

// The model whose duplex unit cannot print at the highest resolution with too little memory.
constexpr uint32_t kApiFallbackMachineId = 130;
// 1 when the device-mode copy must fall back to 600 dpi: on that model only, when the paper
// does not fit the page memory at the resolution set, or when duplex printing with the base
// memory asks for the highest resolution; else 0.
int32_t ApiNeedsResolutionFallback(DriverContext* ctx);
// Brings the resolution and both paper geometries up to date with the device mode; 1 when the
// page fits (always at 600 dpi), 0 when it does not or the context has no device mode.
int32_t ApiRefreshPaperGeometry(DriverContext* ctx);
// Writes the user-size paper of a status record of the paper item (bytes 4-7 paper, 8-11
// width, 12-15 length, the sizes in the display unit) into the public device mode: dmPaperSize,
// dmPaperWidth and dmPaperLength in tenths of a millimetre (sizes in hundredths of an inch are
// converted), the low 16 bits of each; dmFields names width and length instead of the paper.
void ApiSetCustomPaperSize(DriverContext* ctx, const void* record);
// 1 when the settings ini holds a non-empty stamp kind in the section of stamp 256 (the stamp
// an application put in place) for the display language; else 0.
int32_t ApiHasAppStamp(DriverContext* ctx);

// Flags of ApiIsPageControlUsable.
constexpr uint32_t kApiControlNotHidden = 0x1;
constexpr uint32_t kApiControlNotGreyed = 0x2;
// 1 when the control exists on the page, is bound to a UI item number and (by flags) is neither
// hidden nor greyed for option 0; a control whose item has no exclusive record counts as
// hidden and greyed. 0 otherwise.
int32_t ApiIsPageControlUsable(DriverContext* ctx, uint16_t page_id, uint16_t control_id,
                               uint32_t flags);
// The grey Judge of the exclusive record of a UI item number for an option: 1 greyed, 0 not,
// -1 when the number has no exclusive record.
int32_t ExcIsExclusiveOptionGrayed(uint16_t ui_number, uint16_t option, DriverContext* ctx);

// Construction and release of driver contexts: the constructors, the release types, the mode
// word and the creation flags. The records themselves live in common/base/context.h.
#pragma once

#include <cstdint>

#include "common/base/context.h"

// ---- Construction and release (env_context.cpp) ----

struct PRINTER_INFO_2W;

// The mode word: the low byte is the context mode (0-3 full, any other value partial).
constexpr uint16_t kEnvModeMask = 0xFF;
constexpr uint16_t kEnvModeUi = 0;              // UI entry points and printer events: stored
                                                // device settings and the install step too
constexpr uint16_t kEnvModeHelpLanguage = 1;    // language section from the help language
constexpr uint16_t kEnvModeRecordDriverName = 2;  // keeps the printer record's driver name
constexpr uint16_t kEnvLastFullMode = 3;
constexpr uint16_t kEnvModeNoMutex = 0x100;         // the context never takes the global mutex
constexpr uint16_t kEnvModeNoAdminCheck = 0x200;
constexpr uint16_t kEnvModeLoadDevice = 0x400;      // stored device settings also for modes 1-3
constexpr uint16_t kEnvModeReuse = 0x800;           // may take a parked context
constexpr uint16_t kEnvModeReuseAnyHandle = 0x1000; // ... parked for any handle of the printer

// Creation flags: who built the context.
constexpr uint32_t kEnvFlagUi = 0x80000000u;        // UI entry points, printer events, install
constexpr uint32_t kEnvFlagDevcaps = 0x1000000;     // device capabilities, their own reuse table
constexpr uint32_t kEnvFlagMerge = 0x2000000;       // document merge without sheets
constexpr uint32_t kEnvFlagSession = 0x100000;      // settings sessions of the interface DLL
constexpr uint32_t kEnvFlagApiHandle = 0x200000;    // driver-API handles of the interface DLL
constexpr uint32_t kEnvFlagRenderer = 0x10000;      // the renderer's PDEV, as callers pass it
constexpr uint32_t kEnvFlagRendererStored = 0x20000000;  // ... as the context keeps it

// Release types of EnvDisposeContext.
constexpr int kEnvReleasePark = 0;         // general reuse table when allowed, else destroy
constexpr int kEnvReleaseKeepFonts = 1;    // destroy; the current font lists stay the caller's
constexpr int kEnvReleaseParkDevcaps = 4;  // device-capabilities table when allowed
constexpr int kEnvReleaseDestroy = 5;      // destroy without parking (the cache purge)

// 1 on this thread while an install event runs (printer initialised, connection added, first
// default device mode, resynchronisation): every context the thread creates meanwhile gets
// kEnvCreateSharedFolder. Set only around install events (the UI library and the host tool),
// through EnvSharedFolderScope; per thread, so a context another thread builds meanwhile keeps
// its own data folder.
extern thread_local int32_t g_EnvSharedFolderSwitch;

// Turns the switch on for this thread until the scope ends, then restores what it was (scopes
// nest; every path out restores, exceptions included).
class EnvSharedFolderScope {
 public:
  EnvSharedFolderScope() : saved_(g_EnvSharedFolderSwitch) { g_EnvSharedFolderSwitch = 1; }
  ~EnvSharedFolderScope() { g_EnvSharedFolderSwitch = saved_; }
  EnvSharedFolderScope(const EnvSharedFolderScope&) = delete;
  EnvSharedFolderScope& operator=(const EnvSharedFolderScope&) = delete;

 private:
  int32_t saved_;
};

// A new zero-filled copy of the printer's name (EnvFreeMemory it), or null.
WCHAR* EnvDupPrinterName(HANDLE printer);

// Constructors; null when the context cannot be built (no memory, or no model image for a
// full context). A parked context of the same printer and kind may come back instead.
DriverContext* EnvCreateContext(HANDLE printer, HANDLE printer2, uint32_t flags);
DriverContext* EnvCreateContextWithFlags(HANDLE printer, HANDLE printer2, uint16_t mode,
                                         uint32_t flags);
// The call mode takes part in the reuse lookup of merge contexts.
DriverContext* EnvCreateContextWithCallMode(HANDLE printer, HANDLE printer2, uint32_t flags,
                                            int32_t call_mode);
// The caller's printer record replaces a GetPrinterW call and stays the caller's.
DriverContext* EnvCreateContextFromPrinterInfo(HANDLE printer, HANDLE printer2, uint32_t flags,
                                               const PRINTER_INFO_2W* info);
DriverContext* EnvBuildContext(HANDLE printer, HANDLE printer2, uint16_t mode, uint32_t flags,
                               int32_t call_mode, const PRINTER_INFO_2W* info);

// Release type 0.
void EnvReleaseContext(DriverContext* ctx);
void EnvReleaseContextWithType(DriverContext* ctx, int type);
// Parks (types 0 and 4, when allowed) or destroys the context; null does nothing.
void EnvDisposeContext(DriverContext* ctx, int type);

// Copies the current settings into the saved copy, giving the copy its own duplicate of each
// font list. 1, or 0 without a saved copy.
int EnvDupContextFontTables(DriverContext* ctx);
// Frees the saved copy's font lists. 1, or 0 without a WorkBlock or a saved copy.
int EnvFreeContextFontTables(DriverContext* ctx);

// Test hooks. The nth allocation step of the constructors on this thread fails (0 disarms);
// the steps are every block, table copy, model load, evaluator stack and default settings a
// construction asks for. EnvContextFailurePending tells whether the armed step is still ahead.
void EnvFailContextStep(int n);
int EnvContextFailurePending();
// Contexts of the process not yet destroyed (parked ones included).
int32_t EnvGetLiveContextCount();

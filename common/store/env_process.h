// Process-wide state of the common library: the module handle of the library that carries it
// and its two critical sections, one per driver-context reuse table.
#pragma once

#include "vxp/sync.h"
#include "vxp/types.h"

// Spin count of the two critical sections.
constexpr DWORD kEnvCsSpinCount = 4000;

extern HINSTANCE g_EnvModule;
extern CRITICAL_SECTION g_EnvCsGeneral;  // guards the general reuse table
extern CRITICAL_SECTION g_EnvCsDevcaps;  // guards the device-capabilities reuse table
extern bool g_EnvCsGeneralReady;
extern bool g_EnvCsDevcapsReady;

// DllMain's process attach and detach for every deliverable.
BOOL EnvProcessAttach(HINSTANCE module);
void EnvProcessDetach();

// The renderer's exports and its hook table: what the engine calls first.
#pragma once

#include "vxp/gdi.h"

constexpr ULONG kGrDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
constexpr ULONG kGrHookCount = 30;

VRAX_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed);
VRAX_EXPORT BOOL DrvEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data);
VRAX_EXPORT void DrvDisableDriver();

BOOL GrEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data);

// Escapes the application sends through the engine (copy count, pass-through data, ...).
#pragma once

#include "vxp/gdi.h"

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                PVOID out);

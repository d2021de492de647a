// Process-wide state of the common library: the module handle of the library that carries it,
// and the attach and detach steps every deliverable's DllMain runs (the locks of the context
// reuse tables and the global mutex). Never runs driver work at attach.
#pragma once

#include "vxp/types.h"

extern HINSTANCE g_EnvModule;

// DllMain's process attach and detach for every deliverable.
BOOL EnvProcessAttach(HINSTANCE module);
void EnvProcessDetach();
// The whole DllMain of a deliverable: attach and detach as above; thread notices do nothing.
BOOL EnvDllMain(HINSTANCE module, DWORD reason);

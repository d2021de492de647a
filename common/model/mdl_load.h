// Loading of the model: the model image and its caches (built with the image builder), and the
// read-only file mapping that the model file reader shares with the cache loader. Never maps
// a file writable and never leaves a file or mapping handle open.
#pragma once

#include <cstdint>

#include "vxp/types.h"

// Opens an existing file for reading (shared for reading), takes its 32-bit size when asked
// and maps a read-only view of the whole file; both handles are closed before returning, the
// view stays valid until MdlUnmapFile. 1 or 0. An empty file succeeds with a null view and
// size 0 (there is nothing to map). viewAgain, when given, receives the same view.
int32_t MdlMapFileReadOnly(const WCHAR* path, const void** view, const void** viewAgain,
                           uint32_t* size);
// Unmaps a view of MdlMapFileReadOnly; null is ignored.
void MdlUnmapFile(const void* view);

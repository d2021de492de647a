// File names written in the driver's ini files ("%windir%", "%sysdir%", ".\", "..\" or a bare
// name) turned into absolute paths, and the driver-directory paths of shipped settings files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Modes of EnvExpandPathPrefixes: the system folders, or (NT 5 and later) the driver's own
// folders: the driver directory for "%windir%", ".\" and bare names, the data folder for
// "%sysdir%".
constexpr int kEnvExpandSystem = 0;
constexpr int kEnvExpandDriver = 1;
// Flags of EnvMakeDriverDirPathWithExt: the new extension ("vsq" wins when both are given).
constexpr uint32_t kEnvExtVsd = 0x4;
constexpr uint32_t kEnvExtVsq = 0x10;

// Expands the text in buffer in place (capacity in characters). A text whose second character
// is ':' stays. 1 when the buffer holds the path afterwards; 0, with an empty buffer, when the
// text is too long, the result does not fit or the folder cannot be found.
int EnvExpandPathPrefixes(WCHAR* buffer, size_t capacity, int mode, DriverContext* ctx);
// The driver-folder expansion; 1 only when it succeeded and the file name has a base name and
// an extension of 1-3 characters.
int EnvExpandDriverFilePath(WCHAR* buffer, size_t capacity, DriverContext* ctx);
// The system-folder expansion.
int EnvExpandSystemPath(WCHAR* buffer, size_t capacity, DriverContext* ctx);
// 1 when the file name has a base name and an extension of 1-3 characters.
int EnvHasExtension(const WCHAR* path);
// A text not beginning with a drive ("X:") becomes the driver directory followed by the text,
// when that fits and the directory is known; otherwise the text stays. Returns buffer.
WCHAR* EnvResolveDriverDirPath(WCHAR* buffer, size_t capacity, DriverContext* ctx);
// The driver directory followed by the file-name part of path, its extension replaced by "vsd"
// (kEnvExtVsd) or "vsq" (kEnvExtVsq). 1; 0 with an empty buffer for a null argument, a name
// without '.' when an extension is to be replaced, or a result that does not fit.
int EnvMakeDriverDirPathWithExt(WCHAR* buffer, const WCHAR* path, size_t capacity,
                                uint32_t flags, DriverContext* ctx);
int EnvMakeDriverDirVsqPath(WCHAR* buffer, const WCHAR* path, size_t capacity,
                            DriverContext* ctx);
// A copy of path with its extension replaced by "vsd" (see EnvReplaceExtension).
int EnvMakeVsdPath(WCHAR* buffer, size_t capacity, const WCHAR* path);

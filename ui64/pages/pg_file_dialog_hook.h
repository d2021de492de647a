// The name rules of the settings-file dialogs' hook (pg_file_dialog_hook.cpp), kept apart so
// that each rule can be checked on its own. User-interface build only.
#pragma once

#include <cstdint>

#include "vxp/types.h"

// Longest full name a file dialog accepts: 259 characters or more are refused.
constexpr int32_t kPgMaxFileNameChars = 258;
// Characters (with the terminator) of the name edit's text the hook reads.
constexpr int32_t kPgFileTextChars = 1025;

// 1 when a typed name may name a file: not empty, and its last '.' or '\' is neither the first
// character, nor a '\', nor right after a '\'. A name without either is acceptable.
int PgIsAcceptableFileName(const WCHAR* name);
// The full name of name in folder (the dialog's current folder, with its final backslash):
// a name beginning with one backslash goes behind folder's drive, a name with ':' as its
// second character or beginning with two backslashes stays as it is. A last path part without
// '.' gets the extension of pattern ("*.vst" gives ".vst", "*.*" none). Its length, or -1
// (out emptied) when it does not fit capacity.
int32_t PgCompleteFileName(const WCHAR* folder, const WCHAR* name, const WCHAR* pattern,
                           WCHAR* out, int32_t capacity);
// Gives the last path part of path the extension of pattern: after its last '.', or appended
// with a '.' when it has none. The new length, or -1 (path unchanged) when it would not fit.
int32_t PgReplaceFileExtension(WCHAR* path, int32_t capacity, const WCHAR* pattern);
// The current folder of an old-style file dialog from its folder list (item 0 the drive root,
// items 1 to the selection the levels below it), each level followed by a backslash; with
// trim, a folder below the root loses its final backslash. The length, -1 when there is no
// list or it does not fit.
int32_t PgGetDialogFolder(HWND dialog, WCHAR* out, int32_t capacity, int trim);

// The driver's log: one short line per note, appended to a file in the per-user data folder.
// Notes name what the driver refused or skipped (a path, a value); never a secret and never the
// content of a file. Writing is best effort: a failure loses the note and nothing else.
#pragma once

#include <cstddef>

#include "vxp/types.h"

struct DriverContext;

// Characters of a note kept (longer texts are cut); the file line adds time and area.
constexpr size_t kEnvLogNoteChars = 320;

// Appends "YYYY-MM-DD hh:mm:ss area text" (local time, ANSI, CR LF) to the log file of the
// context's per-user data folder, and keeps the text as the process's last note. Control
// characters of the text become '?'. A null context keeps the note without writing the file.
void EnvLogNote(DriverContext* ctx, const char* area, const WCHAR* text);
// Copies the process's last note text (empty when none) into buffer; 1 when one was copied
// whole, 0 when there was none, it was cut or the buffer is bad.
int EnvLogGetLastNote(WCHAR* buffer, size_t capacity);
// Forgets the last note (tests).
void EnvLogClearLastNote();
// The log file's full path for the context: 1 when it fits in the buffer.
int EnvLogGetFilePath(DriverContext* ctx, WCHAR* buffer, size_t capacity);

// The ini image: the settings-file fast path. A whole ini file is read once into memory, keys
// are looked up there with a moving cursor (keys read in their written order are found at
// once), a new section is built in a caller's block and written back in one step, and the old
// file is only replaced once the new one is complete. Also the section-name sanitiser every ini
// access of the driver applies. Never reads past an image's NUL nor writes past a block's
// capacity.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// --- images ---------------------------------------------------------------------------------

// A new image of the file: its bytes followed by a NUL, from EnvAllocZeroed; free it with
// StgFreeIniImage. Null when the path has no drive letter ("C:..."), when memory is short or
// when the file cannot be read whole. A missing file is created empty (its image is the NUL).
char* StgLoadIniImage(const WCHAR* file_path);
// The file's bytes followed by a NUL in a new zeroed block, or null; *size (optional) gets the
// byte count without the NUL. Opens with OPEN_ALWAYS, so a missing file is created empty.
char* StgReadWholeFile(const WCHAR* file_path, uint32_t* size);
// Frees an image (null is fine); 1.
int StgFreeIniImage(char* image);

// --- reading --------------------------------------------------------------------------------

// The section view of the section named section_name (sanitised on a local copy, compared
// without regard to case): the start of the line after its header, or the image's NUL when the
// header is the last line. Null for a null image or name, or a missing section.
const char* StgFindIniImageSection(const WCHAR* section_name, const char* image);
// Reads key's value from the section at section_view, searching from *cursor (a byte offset
// from the view) to the section's end, then from the view back to *cursor. Found: the value
// (cut to output_chars - 1 characters) in output, *cursor at the line after the key, its length
// returned. Not found: the default in output and its length; *cursor becomes 0 when the search
// ran into the section's end, and stays when it came back to its start. A null view sets
// *cursor to 0 and gives the default; a null cursor gives the default. output_chars 0 writes
// nothing.
uint16_t StgReadIniImageString(const WCHAR* key, const WCHAR* def, WCHAR* output,
                               uint32_t output_chars, const char* section_view, uint32_t* cursor);
// The key's value as a decimal number (at most 10 characters read); def when empty or missing.
int32_t StgReadIniImageInt(const WCHAR* key, int32_t def, const char* section_view,
                           uint32_t* cursor);

// --- writing --------------------------------------------------------------------------------

// Appends "[name]\r\n" (name sanitised, in ANSI) to image at *position and advances it, keeping
// a NUL after the text. An empty name appends nothing (1). 0 for a null pointer, or when the
// text and its NUL would not fit in capacity (then nothing is written and *position stays).
int StgAppendIniImageSection(uint32_t* position, const WCHAR* section_name, char* image,
                             uint32_t capacity);
// Appends "key=value\r\n" in ANSI (a null value as empty) as StgAppendIniImageSection does;
// an empty key appends nothing (1). 0 for a null position or image, or no room.
int StgAppendIniImageKey(uint32_t* position, const WCHAR* key, const WCHAR* value, char* image,
                         uint32_t capacity);
// Replaces the section named section_name (sanitised) of the file by section_text
// (section_bytes bytes, the header line included): the new text comes first, then the old
// content without the old section. The new file is written beside the old one and renamed
// over it, keeping the old file's owner, DACL and attributes, so any failure leaves the old
// file whole. Only a missing file counts as empty; one that exists but cannot be read fails
// the rewrite. 1 on success; 0 on failure, with the Win32 error (never 0) stored as ctx's file
// result (ctx may be null).
int StgReplaceIniFileSection(DriverContext* ctx, const WCHAR* file_path,
                             const WCHAR* section_name, const char* section_text,
                             uint32_t section_bytes);
// Test hook: the nth write of the following replacements fails (counted on this thread across
// replacements until it fires); 0 disarms.
void StgFailIniWriteAt(int n);

// Replaces every '[' and ']' of name by ',' in place, so a printer name holding brackets
// still names one section; returns name (null for null).
WCHAR* StgSanitizeSectionName(WCHAR* name);

// --- text primitives (ANSI, NUL-terminated text) ---------------------------------------------

// text is the character after a '['; the position after "name]" (name compared without
// regard to case), or null.
const char* StgMatchSectionHeader(const char* name, const char* text);
// The position after "key=" at text (key compared without regard to case), or null.
const char* StgMatchIniKey(const char* key, const char* text);
// Copies text up to CR, LF or NUL, at most n - 1 bytes, NUL-terminated; the length copied
// (n 0: nothing, 0).
uint32_t StgCopyIniValue(char* output, const char* text, uint32_t n);
// The position after the next '\n', or the terminating NUL.
const char* StgNextIniLine(const char* text);

// Presets: named, stored sets of print settings. The list lives in the printer's section of the
// settings ini ("Count", "PresetList<n>" = the preset file, + "Name", + "Comment"); each file is a
// settings file whose printer section holds the preset. Entries 0-15 are applied, kept in memory
// as snapshots and checked for editability; entry 0's file stands in for an entry without a
// usable file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

constexpr int32_t kStgPresetEntries = 16;
constexpr int kStgPresetKeyPath = 0, kStgPresetKeyName = 1, kStgPresetKeyComment = 2;
// StgPresetSnapshot operations: forget the pointers, restore, take, free every block.
constexpr int kStgSnapshotForget = 0, kStgSnapshotRestore = 1, kStgSnapshotTake = 2,
              kStgSnapshotFree = 3;
// "The settings file does not match this printer."
constexpr uint16_t kStgMsgSettingsFileMismatch = 10023;
// Characters of a name or comment read from the list (terminator included).
constexpr int kStgPresetTextChars = 1025;

// "Count" of the printer's section; 0 when missing or negative.
int32_t StgGetPresetCount(DriverContext* ctx);
// "PresetList<index>" with "" / "Name" / "Comment" for type 0 / 1 / 2; buffer, empty when it
// does not fit or the type is unknown.
WCHAR* StgFormatPresetKey(WCHAR* buffer, size_t capacity, int32_t index, int32_t type);

// Applies entry index (0-15). Outside 0-15 the UI builds empty the preset name and comment.
void StgApplyPreset(DriverContext* ctx, int32_t index);
// Applies the entry of key: 1 when it came back from its snapshot (no file read), else what the
// chapter revalidation answers (the number of modules; 0 without a module list). A file that
// cannot be used (another model, unreadable, a locked value differs, a path outside the data
// folders) loses its place in the list, entry 0's file stands in and the user is told once.
// The interface build always reads the file and has no stand-in, no name and no message.
int32_t StgApplyPresetByKey(DriverContext* ctx, const WCHAR* key);
// Reloads entry index (0-15) from its companion ".vsd" file in the data folder, if any.
void StgReloadPresetFromVsd(DriverContext* ctx, int32_t index);

// Saves the current settings into entry index's file, with its name and comment in the list.
// 0 when the entry has no usable path (nothing written), else the saver's answer. Every preset
// save frees all snapshots.
int StgSavePreset(DriverContext* ctx, int32_t index);
int StgWritePresetByKey(DriverContext* ctx, const WCHAR* key);
// The same save without the name and comment.
int StgSavePresetEntry(DriverContext* ctx, int32_t index);
int StgSavePresetFileByKey(DriverContext* ctx, const WCHAR* key);
// Gives entry index a file of the user's own before a save: a new name when it has none, when
// it names a shared ".vsr" preset or a path outside the data folders.
void StgEnsurePresetFileName(DriverContext* ctx, int32_t index);
// The first "user<nnnn>.vst" (0000-9999) of the data folder (the per-user folder on a terminal
// server) whose printer section has no machine id; empty when no folder is known.
void StgMakeNewPresetFileName(DriverContext* ctx, WCHAR* buffer, size_t capacity);
// 1 when entry index (0-15) may be overwritten; 0 for a read-only file or another index.
int StgIsPresetEditable(DriverContext* ctx, int32_t index);
// 0 when the file's printer section has "Readonly" = 1, else 1.
int StgIsPresetFileEditable(DriverContext* ctx, const WCHAR* path);
// Rewrites every preset file of entries 0-15 in the current format, keeping "Readonly".
void StgUpgradePresetFiles(DriverContext* ctx);

// The in-memory copies of applied presets. Restore (op 1) answers 1 when it restored one; the
// other operations answer 0. Take and restore find the entry (0-15) whose key equals key.
int StgPresetSnapshot(DriverContext* ctx, const WCHAR* key, int op);

// Storage of wdmPresetName and wdmPresetComment.
char* StgGetPresetNameBuf(DriverContext* ctx);
char* StgGetPresetCommentBuf(DriverContext* ctx);

// Copies a shipped preset or quality file (class 0x4 or 0x10) from source's language section
// into target's printer section, with its "condition" and "disable" sections and "Readonly".
// The current settings stay; a target outside the data folders is refused.
void StgCopyPresetFile(const WCHAR* target, const WCHAR* source, uint32_t class_flags,
                       DriverContext* ctx);

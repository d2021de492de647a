// Quality lists: the user's saved print-quality settings files, listed in the printer's section
// of the settings ini as "QualityList<n>" (the file's path) and "QualityList<n>Name", counted by
// "QualityCount". Each file is a settings file whose pass carries only the quality class; its
// companion (same name, extension "vsq", in the data folder) keeps the entry in its language
// section with the display name under "qualityname".
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

inline constexpr WCHAR kStgQualityCountKey[] = u"QualityCount";
// The name an entry added without one is listed under.
inline constexpr WCHAR kStgQualityNoName[] = u"NoName";
// Key of the display name in the language section of a companion or shipped quality file.
inline constexpr WCHAR kStgQualityNameKey[] = u"qualityname";
// Types of StgFormatQualityKeyEx: the path key, or the name key ("...Name").
constexpr int32_t kStgQualityKeyPath = 0;
constexpr int32_t kStgQualityKeyName = 1;
// Characters of an entry's path or name and of a display name, terminator included.
constexpr size_t kStgQualityTextChars = 261;

// The file path of the entry under key ("QualityList<n>") in the printer's section of the
// settings ini, resolved inside the driver's data folders, into path (capacity characters).
// Every user can write the settings ini: a path elsewhere gives 0, an empty path and one note
// in the driver log. Otherwise 1, with path empty for an unused entry (or an empty key).
int StgReadQualityEntryPath(DriverContext* ctx, const WCHAR* key, WCHAR* path, size_t capacity);
// "QualityCount" of the printer's section; 0 when missing or negative.
int32_t StgGetQualityCount(DriverContext* ctx);
// "QualityList<index>" into buffer (capacity in characters); buffer, empty when it does not fit.
WCHAR* StgFormatQualityKey(WCHAR* buffer, size_t capacity, int32_t index);
// The same followed by "Name" when type is kStgQualityKeyName.
WCHAR* StgFormatQualityKeyEx(WCHAR* buffer, size_t capacity, int32_t index, int32_t type);

// Paths read from the list are used only inside the driver's data folders: a path elsewhere
// loads and saves nothing (one note in the driver log). A missing path is handed on empty and
// refused by the settings-file code. The answers are the settings-file loader's or saver's.

// Loads entry index's (or key's) file with the quality class, then its list name into
// wdmUserSetName (the renderer loads the file only).
int StgApplyQuality(DriverContext* ctx, int32_t index);
int StgApplyQualityByKey(DriverContext* ctx, const WCHAR* key);
// Loads the entry's name (key + "Name" of the printer's section) into wdmUserSetName.
void StgLoadQualityListName(DriverContext* ctx, const WCHAR* key);
// Saves the quality class into the entry's file, then (UI library only) wdmUserSetName under
// key + "Name".
int StgSaveQuality(DriverContext* ctx, int32_t index);
int StgWriteQualityByKey(DriverContext* ctx, const WCHAR* key);
// The same save without the name.
int StgSaveQualityEntry(DriverContext* ctx, int32_t index);
int StgSaveQualityFileByKey(DriverContext* ctx, const WCHAR* key);
// Loads the entry's companion (quality class, language section, no header check), then the
// list name; a missing companion loads nothing but the name is still set.
int StgApplyQualityVsq(DriverContext* ctx, int32_t index);
int StgApplyQualityVsqByKey(DriverContext* ctx, const WCHAR* key);
// Sets wdmUserSetName to the "qualityname" of the companion's language section.
void StgLoadQualityDisplayName(DriverContext* ctx, int32_t index);
void StgLoadQualityDisplayNameByKey(DriverContext* ctx, const WCHAR* key);
// Rewrites every entry's file in the current format: companion first, list file second, saved
// back into the list file; the current settings are restored afterwards.
void StgUpgradeQualityFiles(DriverContext* ctx);

// Appends an entry under name, or "NoName" when name is null or empty; 1.
int StgAddQualityEntry(const WCHAR* path, const WCHAR* name, DriverContext* ctx);
// Writes entry "QualityCount" (path and name) and raises the count by one.
void StgAppendQualityListEntry(DriverContext* ctx, const WCHAR* path, const WCHAR* name);
// "qualityname" of the section of file into buffer (empty when an argument is missing or the
// key is empty); always 0.
int StgReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* buffer, size_t capacity);
// Sets "QualityCount" to 0; the entries' keys stay and the next appends overwrite them.
void StgClearQualityList(DriverContext* ctx);

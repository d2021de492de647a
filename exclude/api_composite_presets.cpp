// Items 1 and 56: the name and comment of a preset, from a preset file the caller names or from
// the printer's stored preset list. A preset file is only tried: the settings are put back
// whether it loads or not. Reads a file only by an absolute path that can be opened.
#include <cstring>

#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "exclude/api_checks.h"
#include "exclude/api_composite.h"
#include "exclude/api_status_records.h"
#include "vraxapi.h"

namespace {

constexpr uint32_t kPresetSize = sizeof(VRAXAPI_PRESET_RECORD);
constexpr uint32_t kNameOffset = offsetof(VRAXAPI_PRESET_RECORD, presetName);
constexpr uint32_t kNameBytes = sizeof(VRAXAPI_PRESET_RECORD::presetName);
constexpr uint32_t kCommentOffset = offsetof(VRAXAPI_PRESET_RECORD, comment);
constexpr uint32_t kCommentBytes = sizeof(VRAXAPI_PRESET_RECORD::comment);
constexpr uint32_t kFileOffset = offsetof(VRAXAPI_PRESET_RECORD, fileName);
constexpr uint32_t kFileBytes = sizeof(VRAXAPI_PRESET_RECORD::fileName);
constexpr uint32_t kNumberOffset = offsetof(VRAXAPI_PRESET_RECORD, presetNumber);
// Load flags of a tried preset file: the plain settings section.
constexpr uint32_t kPresetLoadFlags = 0x8000;
// The file result of a settings file whose header names another driver.
constexpr int32_t kFileResultMismatch = 1;
// The capability that counts the stored presets, and the preset number of "none stored".
constexpr uint32_t kCapsPresetNumbers = 85;
constexpr int32_t kNoPreset = 255;
// Below this level the current preset (number 0) cannot be asked for.
constexpr int32_t kLevelCurrentPreset = 14;

// Stored comments mark a line break as a backslash and the letter n; callers get CR LF.
void ExpandLineBreaks(char* text, uint32_t capacity) {
  for (uint32_t i = 0; i + 1 < capacity && text[i]; ++i) {
    if (text[i] == '\\' && text[i + 1] == 'n') {
      text[i] = '\r';
      text[i + 1] = '\n';
      ++i;
    }
  }
}

// Name and comment (wide, from an ini) into the record, cut to their fields.
void PutNameAndComment(void* record, const WCHAR* name, const WCHAR* comment) {
  char* base = static_cast<char*>(record);
  EnvWideToAnsi(base + kNameOffset, kNameBytes, name, 0);
  EnvWideToAnsi(base + kCommentOffset, kCommentBytes, comment, 0);
  ExpandLineBreaks(base + kCommentOffset, kCommentBytes);
}

}  // namespace

int32_t ApiGetPresetFile(DriverContext* ctx, uint32_t, void* record, int32_t) {
  if (!record) return kPresetSize;
  WCHAR path[kFileBytes + 1] = {};
  // The field holds at most kFileBytes - 1 characters and its terminator: nothing past it is
  // read as part of the path.
  EnvAnsiToWide(path, kFileBytes + 1, static_cast<const char*>(record) + kFileOffset,
                static_cast<int>(kFileBytes));
  if (!ExcIsAbsolutePath(path) || !EnvFileExists(path)) {
    return ApiCompositeFail(ctx, VRAXAPI_ERR_BAD_FILE);
  }
  // Only a test load: the file must belong to this driver, and the settings stay as they are.
  ItmPushSettings(ctx);
  StgLoadSettingsFile(ctx->printer, path, kPresetLoadFlags, ctx);
  const bool mismatch = StgGetFileResult(ctx) == kFileResultMismatch;
  ItmPopSettings(ctx, 1);
  if (mismatch) return ApiCompositeFail(ctx, VRAXAPI_ERR_FILE_MISMATCH);

  const WCHAR* section = EnvGetPrinterName(ctx);
  WCHAR name[kNameBytes] = {};
  WCHAR comment[kCommentBytes] = {};
  EnvIniGetString(section, u"wdmPresetName", u"", name, kNameBytes, path);
  EnvIniGetString(section, u"wdmPresetComment", u"", comment, kCommentBytes, path);
  PutNameAndComment(record, name, comment);
  return kPresetSize;
}

int32_t ApiGetStoredPreset(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t presets = ApiCompositeAskCaps(ctx, kCapsPresetNumbers, nullptr);
  if (presets == 0 || presets == -1) return -1;
  if (!record) return kPresetSize;
  if (ApiCheckRecordSize(ctx, id, version) < 0) return -1;

  const int32_t asked = static_cast<int32_t>(ApiGet32(record, kNumberOffset));
  int32_t number = 0;
  if (asked == 0) {
    if (ApiGetLevel() < kLevelCurrentPreset) return ApiCompositeFail(ctx, VRAXAPI_ERR_REFUSED);
    number = static_cast<int32_t>(ApiGetStored(ctx, kItmId_vdmPresetNo)) + 1;
  } else {
    if (asked < 1 || asked > StgGetPresetCount(ctx)) {
      return ApiCompositeFail(ctx, VRAXAPI_ERR_REFUSED);
    }
    number = asked;
  }
  if (number == kNoPreset) return kPresetSize;

  WCHAR key[64] = {};
  WCHAR name[kNameBytes] = {};
  WCHAR comment[kCommentBytes] = {};
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  StgFormatPresetKey(key, 64, number - 1, kStgPresetKeyName);
  EnvIniGetString(section, key, u"", name, kNameBytes, ini);
  StgFormatPresetKey(key, 64, number - 1, kStgPresetKeyComment);
  EnvIniGetString(section, key, u"", comment, kCommentBytes, ini);
  PutNameAndComment(record, name, comment);
  return kPresetSize;
}

// User codes from printer data and the user-code ini. The ini is shared by every printer, user
// and process; each key is written and flushed by its own profile call, without a lock, as all
// the driver's writers of that file do.
#include "common/store/stg_user_code.h"

#include <cstring>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"

namespace {

void SetText(DriverContext* ctx, uint32_t id, const WCHAR* text) {
  if (SettingItem* row = ItmFindById(ctx, id)) ItmSetItemText(ctx, row, text);
}

// One byte of printer data; 0 when it cannot be read (a larger value, REG_DWORD included,
// does not fit the byte and so counts as missing).
uint8_t ReadByte(DriverContext* ctx, const WCHAR* name) {
  uint8_t value = 0;
  if (!EnvGetPrinterData(ctx->printer, &value, 1, name)) return 0;
  return value;
}

}  // namespace

int StgReadPrinterUserCode(DriverContext* ctx) {
  if (!ctx) return 0;
  if (EnvIsPrinterConnection(ctx)) return 0;
  if (ReadByte(ctx, kStgServerUseValue) == 0) return StgLoadUserCodeFromIni(ctx);
  ItmSetValue(ctx, kItmId_vdmLogCodeUse, ReadByte(ctx, kStgUserCodeUseValue));
  // The value may fill all nine bytes without a terminator: the byte after them keeps the
  // text terminated for the widening, which reads up to the terminator and keeps eight.
  char code[kStgUserCodeBytes + 1] = {};
  if (!EnvGetPrinterData(ctx->printer, code, kStgUserCodeBytes, kStgUserCodeValue)) {
    std::memset(code, 0, sizeof(code));
  }
  WCHAR wide[kStgUserCodeBytes] = {};
  EnvAnsiToWide(wide, kStgUserCodeBytes, code, kStgUserCodeBytes);
  SetText(ctx, kItmId_vdmLogCode, wide);
  return 1;
}

int StgLoadUserCodeFromIni(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR ini[kEnvPathChars];
  EnvMakeDataFolderPath(ini, kEnvPathChars, kStgUserCodeIni, ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  if (ini[0] == 0 || !section || section[0] == 0) return 0;

  WCHAR code[kEnvPathChars] = {};
  int32_t use = 0;
  if (EnvFileExists(ini)) {
    WCHAR text[kEnvPathChars] = {};
    EnvIniGetString(section, kStgUserCodeKey, u"", text, kEnvPathChars, ini);
    if (text[0] != 0) {
      use = static_cast<int32_t>(EnvIniGetInt(section, kStgUserCodeKey, 0, ini));
      EnvIniGetString(section, kStgUserCodeStringKey, u"", code, kEnvPathChars, ini);
    } else {
      // A printer without an entry starts from the code last used on any printer, switched off.
      EnvIniGetString(kStgUserCodeMruSection, kStgUserCodeMruKey, u"", code, kEnvPathChars, ini);
      EnvIniWriteString(section, kStgUserCodeKey, u"0", ini);
      EnvIniWriteString(section, kStgUserCodeStringKey, code, ini);
    }
  } else {
    EnvIniWriteString(section, kStgUserCodeKey, u"0", ini);
    EnvIniWriteString(section, kStgUserCodeStringKey, u"", ini);
    EnvIniWriteString(kStgUserCodeMruSection, kStgUserCodeMruKey, u"", ini);
  }
  UINT fix = EnvIniGetInt(section, kStgUserCodeFixKey, 0, ini);

  // The 9-byte items keep the first eight characters of a longer code.
  ItmSetValue(ctx, kItmId_vdmLogCodeUse, static_cast<uint64_t>(static_cast<uint32_t>(use)));
  SetText(ctx, kItmId_vdmLogCode, code);
  SetText(ctx, kItmId_vdmDllLogCode, code);
  ItmSetValue(ctx, kItmId_vdmUserCodeFIX, fix);
  return 1;
}

// The store is switched off in every library (CapIsUserCodeStoreOn answers 0): its entry points
// answer what the callers expect of an idle store and change nothing.
int StgInitUserCodeStore(DriverContext*) { return 1; }
int StgUpdateUserCode(DriverContext*) { return 1; }
int StgApplyProviderUserCode(DriverContext*) { return 0; }
int StgSaveUserCodeStore(DriverContext*) { return 0; }

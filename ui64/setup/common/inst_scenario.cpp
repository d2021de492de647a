// Settings bundles: when a user saves a settings file, the driver also writes a bundle of the
// settings, the printer's presets and quality files into a new folder of the shared data
// folder, and a list file beside the user's file naming it. Placeholders until bundles are
// built: no bundle is written.
#include "ui64/setup/common/inst_install.h"

int InstCreateScenarioFolder(const WCHAR*, WCHAR*, DriverContext*) { return 0; }
int InstWriteScenarioBundle(const WCHAR*, WCHAR*, DriverContext*) { return 0; }
int InstWriteScenarioMainFile(const WCHAR*, WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstWriteScenarioPresetFiles(WCHAR*, WCHAR*, DriverContext*) { return 0; }
int InstWriteScenarioQualityFiles(WCHAR*, WCHAR*, DriverContext*) { return 0; }
int InstWriteScenarioList(WCHAR*, const WCHAR*, DriverContext*) { return 0; }
int InstWriteScenarioHeader(const WCHAR*, DriverContext*) { return 0; }
int InstRemoveScenarioBundle(const WCHAR*, DriverContext*) { return 1; }
int InstRemoveFolderFiles(const WCHAR*, DriverContext*) { return 0; }
// Every month counts 31 days, as the stamp always did; 64 bits keep it exact past 2036.
uint64_t InstGetStampSeconds(const SYSTEMTIME& t) {
  if (t.wYear < 1970 || t.wMonth < 1 || t.wDay < 1) return 0;
  const uint64_t days = (uint64_t{t.wYear} - 1970) * 372 + (t.wMonth - 1u) * 31u + (t.wDay - 1u);
  return ((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

WCHAR InstIndexCharacter(uint32_t i) {
  return static_cast<WCHAR>(i < 10 ? u'0' + i : u'A' + (i - 10) % 26);
}

void InstFormatBase36Stamp(uint64_t value, WCHAR out[7]) {
  for (int i = 5; i >= 0; --i) {
    out[i] = InstIndexCharacter(static_cast<uint32_t>(value % 36));
    value /= 36;
  }
  out[6] = 0;
}

namespace {

bool IsBase36Name(const WCHAR* six) {
  for (int i = 0; i < 6; ++i) {
    const WCHAR c = six[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return false;
  }
  return true;
}

}  // namespace

void InstStepBase36Name(WCHAR* six) {
  if (!six || !IsBase36Name(six)) return;
  for (int i = 5; i >= 0; --i) {
    if (six[i] == u'Z') {
      six[i] = u'0';  // carry on
    } else {
      six[i] = six[i] == u'9' ? u'A' : static_cast<WCHAR>(six[i] + 1);
      return;
    }
  }
}

void InstStepBase36NameBack(WCHAR* six) {
  if (!six || !IsBase36Name(six)) return;
  for (int i = 5; i >= 0; --i) {
    if (six[i] == u'0') {
      six[i] = u'Z';  // borrow
    } else {
      six[i] = six[i] == u'A' ? u'9' : static_cast<WCHAR>(six[i] - 1);
      return;
    }
  }
}

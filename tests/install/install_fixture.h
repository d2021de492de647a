// A machine with the sample printer "Sample" and a UI-build context of it (ctx_) for the
// installation suites: language "us", the data folder C:\_vrax made, no recorded message boxes
// or programs. Helpers read and write the files installation touches through the platform's
// profile functions, search printer data and files for secrets (never printing them), record
// the events a bundle or a list copy raises, and stand in for the callers that are built later
// (printer initialisation, the settings-file dialog).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "tests/store/context_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/spool.h"
#include "vxp/system.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace install_test {

// One event the recording module saw: its code and the record's paths and flag.
struct SeenEvent {
  uint32_t code;
  std::u16string first;    // UcfBundleRecord::bundlePath or UcfListsCopiedRecord::source
  std::u16string second;   // UcfListsCopiedRecord::target
  uint64_t flag;
};

inline std::vector<SeenEvent>& SeenEvents() {
  static std::vector<SeenEvent> events;
  return events;
}

inline int RecordInstallEvent(DriverContext*, uint32_t code, void* record, void*) {
  if (!record) return 0;
  if (code == kUcfEvLanguageSectionCopied) {
    const auto* r = static_cast<const UcfListsCopiedRecord*>(record);
    SeenEvents().push_back({code, r->source ? r->source : u"", r->target ? r->target : u"",
                            r->flag});
  } else if (code == kUcfEvBundleDeviceFiles || code == kUcfEvBundleQualityFiles) {
    const auto* r = static_cast<const UcfBundleRecord*>(record);
    SeenEvents().push_back({code, r->bundlePath ? r->bundlePath : u"", u"", 0});
  }
  return 0;
}

class InstallTest : public env_test::OpenContextTest {
 protected:
  void SetUp() override {
    OpenContextTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(machine_.Map(u"C:\\_vrax"));
    ItmSetValue(ctx_, kItmId_vdmLanguageID, 1);
    ASSERT_EQ(std::u16string(EnvGetLanguageCode(ctx_)), u"us");
    VxpClearRecordedMessageBoxes();
    VxpClearRecordedProcesses();
    SeenEvents().clear();
  }
  void TearDown() override {
    VxpScriptMessageBoxAnswers(nullptr, 0);
    VxpClearRecordedMessageBoxes();
    VxpClearRecordedProcesses();
    SeenEvents().clear();
    OpenContextTest::TearDown();
  }

  // ---- Files ----
  void Write(const std::u16string& path, const WCHAR* section, const WCHAR* key,
             const WCHAR* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, path.c_str()));
  }
  // The value, or def when the key is missing.
  std::u16string Read(const std::u16string& path, const WCHAR* section, const WCHAR* key,
                      const WCHAR* def = u"") {
    std::vector<WCHAR> text(4096, 0);
    GetPrivateProfileStringW(section, key, def, text.data(), static_cast<DWORD>(text.size()),
                             path.c_str());
    return text.data();
  }
  bool HasKey(const std::u16string& path, const WCHAR* section, const WCHAR* key) {
    return Read(path, section, key, u"\x01missing") != u"\x01missing";
  }
  bool Exists(const std::u16string& path) {
    return std::filesystem::exists(machine_.Map(path.c_str()));
  }
  // Writes a file of the machine as given (bytes), making its folders.
  void Place(const std::u16string& path, const std::string& bytes = "x") {
    vrax_test::TestMachine::WriteFile(machine_.Map(path.c_str()), bytes);
  }
  std::string Bytes(const std::u16string& path) {
    return vrax_test::TestMachine::ReadFile(machine_.Map(path.c_str()));
  }
  // 1 when the file holds text in the machine's ANSI code page or in UTF-16.
  bool FileContains(const std::u16string& path, const std::u16string& text) {
    return Holds(Bytes(path), text);
  }

  std::u16string DataFolder() { return u"C:\\_vrax"; }
  std::u16string SettingsIni() { return EnvGetSettingsIniPath(ctx_); }
  std::u16string DriverDirectory() { return vrax_test::SampleDriverDirectory(); }
  std::u16string DriverIni() { return DriverDirectory() + u"\\QX19D172.ini"; }
  std::u16string InstallIni() { return DriverDirectory() + u"\\QXINST.INI"; }
  std::u16string BatchIni() { return u"C:\\WINDOWS\\system32\\VRAX.ini"; }
  std::u16string Registry() { return u"C:\\WINDOWS\\system32\\nrvdb.ini"; }
  std::u16string UserCodeIni() { return DataFolder() + u"\\QX00C170.ini"; }
  const WCHAR* PrinterSection() { return EnvGetPrinterSectionName(ctx_); }

  void SetMachine(const char* key, const char* value) {
    ASSERT_TRUE(VxpSetMachineValue(key, value)) << key;
  }

  // ---- Printer data ----
  // The bytes of one printer-data value of "Sample"; empty when it has none.
  std::vector<BYTE> PrinterDataBytes(const WCHAR* name) {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> data(4096);
    std::u16string value_name = name;
    if (GetPrinterDataW(printer_, value_name.data(), &type, data.data(),
                        static_cast<DWORD>(data.size()), &needed) != ERROR_SUCCESS)
      return {};
    data.resize(needed);
    return data;
  }
  // 1 when any printer-data value of "Sample" holds text (ANSI or UTF-16).
  bool AllPrinterDataContains(const std::u16string& text) {
    for (DWORD i = 0;; ++i) {
      WCHAR name[260] = {};
      BYTE data[8192] = {};
      DWORD name_bytes = 0, type = 0, data_bytes = 0;
      if (EnumPrinterDataW(printer_, i, name, sizeof name, &name_bytes, &type, data,
                           sizeof data, &data_bytes) != ERROR_SUCCESS)
        return false;
      if (Holds(std::string(reinterpret_cast<const char*>(data), data_bytes), text)) return true;
    }
  }

  // ---- Message boxes ----
  DWORD Boxes() { return VxpGetRecordedMessageBoxes(nullptr, 0); }
  std::vector<VxpMessageBoxRecord> BoxRecords() {
    std::vector<VxpMessageBoxRecord> records(Boxes());
    VxpGetRecordedMessageBoxes(records.data(), static_cast<DWORD>(records.size()));
    return records;
  }
  void Script(std::initializer_list<int> answers) {
    std::vector<int> list(answers);
    VxpScriptMessageBoxAnswers(list.data(), static_cast<DWORD>(list.size()));
  }

  // ---- Programs ----
  std::vector<VxpProcessRecord> Programs(DWORD* open_handles = nullptr) {
    std::vector<VxpProcessRecord> records(VxpGetRecordedProcesses(nullptr, 0, nullptr));
    VxpGetRecordedProcesses(records.data(), static_cast<DWORD>(records.size()), open_handles);
    return records;
  }

  // ---- Events ----
  // Replaces the context's feature modules by one module that records events 15, 63 and 64.
  void RecordEvents() {
    static const UcfModule kModule = {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler,
                                      RecordInstallEvent};
    UiTermUcfModules(ctx_);   // the context's own list would leak otherwise
    UiInitUcfModulesFrom(ctx_, &kModule, 1);
  }
  const std::vector<SeenEvent>& Events() { return SeenEvents(); }

  // ---- Items ----
  uint64_t Value(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }
  std::u16string Text(uint32_t id) {
    SettingItem* row = ItmFindById(ctx_, id);
    if (!row) return u"";
    WCHAR text[1025] = {};
    ItmGetItemText(ctx_, row, text, 1025);
    return text;
  }
  void SetText(uint32_t id, const std::u16string& text) {
    SettingItem* row = ItmFindById(ctx_, id);
    ASSERT_NE(row, nullptr) << "item " << id;
    ItmSetItemText(ctx_, row, text.c_str());
  }

  // ---- Callers built later ----
  // Printer initialisation's batch part: the plug-in link open while the section is applied,
  // the starting settings file when the section asked for one, else the driver's default
  // bundle, and "PackInstallDone" only when the batch file had settings and no default bundle
  // was needed.
  void RunBatchInitialisation(DriverContext* ctx, int upgrade) {
    const int had_settings = InstHasBatchSettingsForName(EnvGetPrinterName(ctx));
    const int link = InstHasBatchSettings(ctx) && PlgJcOpen(ctx) == 0;
    int applied = InstApplyBatchSettings(ctx);
    if (applied) applied = InstApplyBatchDefaultVst(0, ctx, upgrade);
    if (!applied) InstApplyDriverDefaultVst(0, 0, ctx);
    if (link) PlgJcClose(ctx);
    if (had_settings && applied)
      WritePrivateProfileStringW(EnvGetPrinterName(ctx), u"PackInstallDone", u"1",
                                 EnvGetSettingsIniPath(ctx));
  }
  // The settings-file dialog's save: the bundle folder, the bundle's settings, the bundle and
  // its companions, then the user's own file. 1 when the bundle was written.
  int SaveWithBundle(DriverContext* ctx, const WCHAR* user_file) {
    WCHAR bundle[260] = {};
    int written = 0;
    if (InstCreateScenarioFolder(user_file, bundle, ctx)) {
      if (StgSaveSettingsFile(ctx->printer, bundle, kStgFileSaveToLanguage, ctx))
        written = InstWriteScenarioBundle(user_file, bundle, ctx);
      if (!written) InstRemoveFolderFiles(bundle, ctx);
    } else if (bundle[0]) {
      InstRemoveFolderFiles(bundle, ctx);
    }
    StgSaveSettingsFile(ctx->printer, user_file, 0, ctx);
    return written;
  }
  // The dialog's delete: the user's file, then its bundle.
  void DeleteWithBundle(DriverContext* ctx, const WCHAR* user_file) {
    DeleteFileW(user_file);
    InstRemoveScenarioBundle(user_file, ctx);
  }

 private:
  static bool Holds(const std::string& bytes, const std::u16string& text) {
    if (text.empty()) return false;
    std::string ansi;   // the test secrets are ASCII
    for (char16_t c : text) ansi.push_back(static_cast<char>(c));
    if (bytes.find(ansi) != std::string::npos) return true;
    const std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return bytes.find(wide) != std::string::npos;
  }
};

}  // namespace install_test

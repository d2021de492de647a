// A context of the sample printer for the stamp and preset list suites: language "us" (so the
// sections are "Stamp<n>us"), the data folder C:\_vrax created, file helpers over the profile
// functions and no recorded message boxes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "tests/store/context_fixture.h"
#include "vxp/profile.h"
#include "vxp/user.h"

namespace list_test {

class ListTest : public env_test::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    std::filesystem::create_directories(machine_.Map(u"C:\\_vrax"));
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
    ItmSetValue(ctx_, kItmId_vdmLanguageID, 1);
    ASSERT_EQ(std::u16string(EnvGetLanguageCode(ctx_)), u"us");
    VxpClearRecordedMessageBoxes();
  }
  void TearDown() override {
    if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
    ContextTest::TearDown();
  }
  void Write(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, file));
  }
  std::u16string Read(const WCHAR* file, const WCHAR* section, const WCHAR* key,
                      const WCHAR* def = u"") {
    WCHAR text[1025] = {};
    GetPrivateProfileStringW(section, key, def, text, 1025, file);
    return text;
  }
  // The settings ini's printer section and language section.
  void WriteList(const WCHAR* key, const WCHAR* value) {
    Write(EnvGetSettingsIniPath(ctx_), EnvGetPrinterSectionName(ctx_), key, value);
  }
  std::u16string ReadList(const WCHAR* key, const WCHAR* def = u"") {
    return Read(EnvGetSettingsIniPath(ctx_), EnvGetPrinterSectionName(ctx_), key, def);
  }
  void WriteLanguage(const WCHAR* key, const WCHAR* value) {
    Write(EnvGetSettingsIniPath(ctx_), u"us", key, value);
  }
  std::u16string ReadLanguage(const WCHAR* key, const WCHAR* def = u"") {
    return Read(EnvGetSettingsIniPath(ctx_), u"us", key, def);
  }
  DWORD Boxes() { return VxpGetRecordedMessageBoxes(nullptr, 0); }
  std::u16string Text(uint32_t id) {
    WCHAR text[1025] = {};
    ItmGetItemText(ctx_, ItmFindById(ctx_, id), text, 1025);
    return text;
  }

  DriverContext* ctx_ = nullptr;
};

}  // namespace list_test

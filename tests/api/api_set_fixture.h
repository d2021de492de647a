// A handle opened in-process on the sample printer for the status set handlers' tests: the
// handlers are called directly on its context (with its ApiState, so the codes they record can
// be read back) and through the SetStatus core. Level 16 unless a test sets another.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_load.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_paths.h"
#include "vxp/file.h"
#include "exclude/api_internal.h"
#include "tests/support/sample_printer.h"

namespace api_test {

// A caller's record of `size` bytes, little-endian fields at byte offsets.
struct SetRecord {
  std::vector<uint8_t> bytes;
  explicit SetRecord(size_t size = 32, uint32_t version = 1) : bytes(size, 0) {
    U32(0, version);
  }
  SetRecord& U32(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    return *this;
  }
  SetRecord& Text(size_t offset, const char* text) {
    std::memcpy(&bytes.at(offset), text, std::strlen(text) + 1);
    return *this;
  }
  uint32_t ReadU32(size_t offset) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
    return v;
  }
  void* data() { return bytes.data(); }
};

class ApiSetHandleTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    handle_ = ApiEnable("Sample");
    ASSERT_NE(handle_, 0u);
    ctx_ = ApiContextFromHandle(handle_);
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(ApiStateOf(ctx_), nullptr);
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
  }
  void TearDown() override {
    Close();
    // A test that changed the model leaves no image of it behind for the next test.
    if (modelChanged_) MdlFreeModelCache();
    SamplePrinterTest::TearDown();
  }

  // Reopens the handle on the sample printer whose model description has these feature lines
  // inserted before its rules and the tail lines appended (as an administrator's driver files
  // would give them); the compiled cache file and the process's images are dropped so the text
  // is read again.
  // Each replacement {from, to} changes the first occurrence of from.
  void ReopenWithModel(const std::vector<std::string>& features,
                       const std::vector<std::string>& tail = {},
                       const std::vector<std::pair<std::string, std::string>>& replace = {}) {
    Close();
    const std::u16string folder = vrax_test::SampleDriverDirectory() + u"\\";
    const std::string path = machine_.Map((folder + u"QX19M170.VMD").c_str());
    std::string text = vrax_test::TestMachine::ReadFile(path);
    for (const auto& [from, to] : replace) {
      const size_t where = text.find(from);
      ASSERT_NE(where, std::string::npos) << from;
      text.replace(where, from.size(), to);
    }
    std::string lines;
    for (const std::string& line : features) lines += line + "\r\n";
    const size_t at = text.find("\n*Judge ");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 1, lines);
    for (const std::string& line : tail) text += line + "\r\n";
    vrax_test::TestMachine::WriteFile(path, text);
    std::remove(machine_.Map((folder + u"QX19M170.BCS").c_str()).c_str());
    EnvPurgeContextCache(1);
    MdlFreeModelCache();
    modelChanged_ = true;
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    handle_ = ApiEnable("Sample");
    ASSERT_NE(handle_, 0u);
    ctx_ = ApiContextFromHandle(handle_);
    ASSERT_NE(ctx_, nullptr);
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
  }

  // The settings ini's folder, which the sample printer (installed without its hooks) lacks.
  void MakeSettingsFolder() {
    std::u16string folder = EnvGetSettingsIniPath(ctx_);
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
  }

  void Close() {
    if (handle_) ApiDisable(ApiUnregisterHandle(handle_));
    handle_ = 0;
    ctx_ = nullptr;
  }

  // VRAXDrvSetStatus as the export runs it (mode 0, no change list).
  int32_t SetThroughCore(uint32_t id, SetRecord& record) {
    return ApiSetStatus(ctx_, id, record.data(), nullptr, 0);
  }
  // The core runs the item's verify handler after its set handler: until those are built every
  // set through the core fails, so such tests wait for them.
  bool VerifyBuilt(uint32_t id) const {
    const ApiItemRecord* item = ApiFindStatusItem(id);
    return item && item->verify && item->verify != ApiVerifyPending;
  }

  uint64_t Stored(uint32_t item) const { return ItmGetValue(ctx_, item, nullptr); }
  void Store(uint32_t item, uint64_t value) { ItmSetValue(ctx_, item, value); }
  // The device-mode part of the settings, as bytes.
  std::vector<uint8_t> Devmode() const {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetDevmodeSize());
  }
  int32_t LastError() const { return ApiStateOf(ctx_)->lastError; }
  void PresetLastError(int32_t code) { ApiStateOf(ctx_)->lastError = code; }

  uint32_t handle_ = 0;
  DriverContext* ctx_ = nullptr;
  bool modelChanged_ = false;
};

// Model description lines of a Boolean feature and of a PickOne feature.
inline std::vector<std::string> BooleanFeature(const std::string& symbol, bool fallback) {
  return {"*OpenUI *" + symbol + ": Boolean", "*" + symbol + " True: \"On\"",
          "*" + symbol + " False: \"Off\"",
          "*Default" + symbol + (fallback ? ": True" : ": False"), "*CloseUI: *" + symbol};
}

}  // namespace api_test

// A handle opened in-process on the sample printer for the status set handlers' tests: the
// handlers are called directly on its context (with its ApiState, so the codes they record can
// be read back) and through the SetStatus core. Level 16 unless a test sets another.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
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
    if (handle_) ApiDisable(ApiUnregisterHandle(handle_));
    SamplePrinterTest::TearDown();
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
};

}  // namespace api_test

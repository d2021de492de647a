// A driver context built by hand for the environment suites: the template context's shared
// tables, its own item table, a copy of the build's model record, a zeroed work block and
// (when asked) fresh settings with a checked area header. Frees what it made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_table.h"

namespace env_test {

class TestContext {
 public:
  explicit TestContext(HANDLE printer = nullptr, bool with_settings = false)
      : record_(g_EnvModelRecord), work_(std::make_unique<WorkBlock>()) {
    ctx_ = *ItmGetTemplateContext();
    ctx_.printer = printer;
    ctx_.itemTable = ItmCopyItemTable();
    ctx_.modelRecord = &record_;
    ctx_.work = work_.get();
    if (with_settings) {
      settings_.assign(kDmSettingsSize, 0);
      DmWritePrivateHeader(settings_.data(), &record_);
      ctx_.settings = settings_.data();
    }
  }
  ~TestContext() { ItmFreeItemTable(ctx_.itemTable); }
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  DriverContext* get() { return &ctx_; }
  WorkBlock& work() { return *work_; }
  std::vector<uint8_t>& settings() { return settings_; }

 private:
  DriverContext ctx_{};
  ModelRecord record_;
  std::unique_ptr<WorkBlock> work_;
  std::vector<uint8_t> settings_;
};

}  // namespace env_test

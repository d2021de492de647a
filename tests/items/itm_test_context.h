// A small driver context for tests of the setting store and the settings stack: its own item
// table, fresh settings with the private header, a zero-filled work block with the three
// stack levels, the saved copy and the printer-default copy. Every block has exactly its real
// size, so the sanitizer build catches any access past one. Frees everything it made.
#pragma once

#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_table.h"
#include "common/store/env_memory.h"

namespace vrax_test {

class TestContext {
 public:
  TestContext() {
    const int32_t size = static_cast<int32_t>(DmGetSettingsSize());
    ctx_.itemTable = ItmCopyItemTable();
    ctx_.settings = NewSettings();
    ctx_.work = static_cast<WorkBlock*>(EnvAllocZeroed(sizeof(WorkBlock)));
    for (auto& level : ctx_.work->stackBuffers) {
      level = static_cast<uint8_t*>(EnvAllocZeroed(size));
    }
    ctx_.work->savedSettings = NewSettings();
    ctx_.work->printerDefaultSettings = NewSettings();
  }
  ~TestContext() {
    ItmReleaseSettingsStack(&ctx_);
    ItmFreeAllFontBuffers(&ctx_);
    for (auto* level : ctx_.work->stackBuffers) EnvFreeMemory(level);
    EnvFreeMemory(ctx_.work->savedSettings);
    EnvFreeMemory(ctx_.work->printerDefaultSettings);
    EnvFreeMemory(ctx_.work);
    EnvFreeMemory(ctx_.settings);
    ItmFreeItemTable(ctx_.itemTable);
  }
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  DriverContext* get() { return &ctx_; }
  DriverContext* operator->() { return &ctx_; }
  WorkBlock* work() { return ctx_.work; }
  uint8_t* settings() { return ctx_.settings; }

  // A settings buffer with the private header, zero elsewhere.
  static uint8_t* NewSettings() {
    auto* b = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(DmGetSettingsSize())));
    DmWritePrivateHeader(b, nullptr);
    return b;
  }

 private:
  DriverContext ctx_{};
};

}  // namespace vrax_test

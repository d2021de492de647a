// A driver context for the item-rule tests: its own item table, a settings buffer with a good
// area header and a zeroed work block, and optionally one feature module that answers the
// fit-paper and chapter events as a test tells it. Not bound to a printer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"

namespace rules_test {

// What the test module answers; -1 leaves the event unanswered.
struct ModuleAnswers {
  int64_t fitPaper = -1;      // event 54
  int64_t chapterLimits = -1; // event 12
};

inline ModuleAnswers g_answers;

inline int AnswerEvent(DriverContext*, uint32_t code, void* record, void*) {
  int64_t answer = -1;
  if (code == kUcfEvFitPaper) answer = g_answers.fitPaper;
  if (code == kUcfEvChapterLimits) answer = g_answers.chapterLimits;
  if (answer < 0 || !record) return 0;
  static_cast<UcfAnswerRecord*>(record)->answer = static_cast<uint64_t>(answer);
  return 1;
}

class RulesContext {
 public:
  RulesContext() : work_(std::make_unique<WorkBlock>()), settings_(kDmSettingsSize, 0) {
    DmWritePrivateHeader(settings_.data(), nullptr);
    ctx.itemTable = ItmCopyItemTable();
    ctx.settings = settings_.data();
    ctx.work = work_.get();
    g_answers = ModuleAnswers{};
  }
  ~RulesContext() {
    UiTermUcfModules(&ctx);
    ItmFreeItemTable(ctx.itemTable);
  }
  RulesContext(const RulesContext&) = delete;
  RulesContext& operator=(const RulesContext&) = delete;

  // Adds the test module; its answers come from g_answers at the time of each event.
  void AddAnsweringModule() {
    static const UcfModule kModule = {0, nullptr, PgNoBuiltInFunc, PgNoControlHandler,
                                      AnswerEvent};
    UiInitUcfModulesFrom(&ctx, &kModule, 1);
  }

  uint64_t Get(uint32_t id) const { return ItmGetValue(&ctx, id, nullptr); }
  void Set(uint32_t id, uint64_t value) {
    ASSERT_NE(ItmFindById(&ctx, id), nullptr) << "item " << id;
    ItmSetValue(&ctx, id, value);
  }
  std::u16string Text(uint32_t id) const {
    SettingItem* row = ItmFindById(&ctx, id);
    if (!row) return u"";
    std::vector<WCHAR> buffer(ItmDescSize(row->descriptor) + 1, 0);
    ItmGetItemText(&ctx, row, buffer.data(), static_cast<int>(buffer.size()));
    return std::u16string(buffer.data());
  }
  void SetText(uint32_t id, const std::u16string& text) {
    SettingItem* row = ItmFindById(&ctx, id);
    ASSERT_NE(row, nullptr) << "item " << id;
    ItmSetItemText(&ctx, row, text.c_str());
  }

  DriverContext ctx{};

 private:
  std::unique_ptr<WorkBlock> work_;
  std::vector<uint8_t> settings_;
};

}  // namespace rules_test

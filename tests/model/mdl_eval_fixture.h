// A driver context over a model image built from a small model text (parsed, built and
// relocated as the loader does), with its own item table, settings buffer, work block and
// operand stack. Not bound to a printer. Also helpers that read the relocated records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "tests/model/mdl_test_util.h"
#include "ui64/engine/common/ui_services.h"

namespace eval_test {

// A whole model text, as read from a file.
struct WholeText {
  std::string bytes;
};

class ModelContext {
 public:
  // Lines are joined with CRLF; an empty list gives a context without a model image.
  explicit ModelContext(std::initializer_list<const char*> lines = {}) {
    Setup();
    if (lines.size() == 0) return;
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    Load(text);
  }
  explicit ModelContext(const WholeText& text) {
    Setup();
    Load(text.bytes);
  }
  ~ModelContext() {
    UiTermUcfModules(&ctx);
    MdlFreeEvalStack(&ctx);
    ItmFreeItemTable(ctx.itemTable);
    MdlFreeImage(image_);
  }
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;

  void Set(uint32_t id, uint64_t value) {
    ASSERT_NE(ItmFindById(&ctx, id), nullptr) << "item " << id;
    ItmSetValue(&ctx, id, value);
  }
  uint64_t Get(uint32_t id) const { return ItmGetValue(&ctx, id, nullptr); }
  void SetText(uint32_t id, const std::u16string& text) {
    SettingItem* row = ItmFindById(&ctx, id);
    ASSERT_NE(row, nullptr) << "item " << id;
    ItmSetItemText(&ctx, row, text.c_str());
  }
  uint64_t ChangeState(uint32_t id) const {
    SettingItem* row = ItmFindById(&ctx, id);
    return row == nullptr ? 0 : (row->stateBits & kItmStateChangedMask);
  }
  void ClearChangeMarks() {
    for (int64_t k = 0; k < ctx.itemTable->count; ++k) {
      ctx.itemTable->rows[k].stateBits &= ~kItmStateChangedMask;
    }
  }
  int32_t Depth() const { return ctx.work->evalDepth; }
  const FeatureNode* Node(const char* symbol) const {
    const SymbolEntry* entry = ItmFindSymbolByName(symbol);
    EXPECT_NE(entry, nullptr) << symbol;
    return entry == nullptr ? nullptr : MdlFindFeatureByItem(entry->value, &ctx);
  }
  const ExclusiveRecord* Record(const char* symbol) const {
    const FeatureNode* node = Node(symbol);
    if (node == nullptr) return nullptr;
    return reinterpret_cast<const ExclusiveRecord*>(
        static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).exclusive));
  }

  DriverContext ctx{};

 private:
  void Setup() {
    work_ = std::make_unique<WorkBlock>();
    settings_.assign(kDmSettingsSize, 0);
    DmWritePrivateHeader(settings_.data(), nullptr);
    ctx.itemTable = ItmCopyItemTable();
    ctx.settings = settings_.data();
    ctx.work = work_.get();
    const DriverContext* shared = ItmGetTemplateContext();  // the name tables every context shares
    ctx.symbols = shared->symbols;
    ctx.options1 = shared->options1;
    ctx.options2 = shared->options2;
    ctx.messages = shared->messages;
    EXPECT_EQ(MdlAllocEvalStack(&ctx), 0);
  }
  void Load(const std::string& text) {
    ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_NE(state, nullptr);
    image_ = MdlRelocateImage(MdlBuildImage(state));
    EXPECT_NE(image_, nullptr);
    ctx.modelImage = image_;
  }

  std::unique_ptr<WorkBlock> work_;
  std::vector<uint8_t> settings_;
  ModelImage* image_ = nullptr;
};

// Staple type: hidden as a whole while copies is 5, locked while the finisher is off; option
// 1_A hidden while the finisher is off, greyed and locked while copies is 5; option OFF has an
// Item entry without Judges; other options have none. Colour has no Exclusive record.
inline ModelContext* NewStapleModel() {
  return new ModelContext({
      "*Judge 1=FinisherOff: QLX_OptionFinMF == 0",
      "*Judge 2=FiveCopies: QLX_IDC_PRESET_EDIT_COPIES == 5",
      "*Item 1: { {IDB_E_STP_1_A_P FinisherOff FiveCopies FiveCopies} "
      "{IDB_E_STP_OFF_P NULL NULL NULL} }",
      "*Exclusive: { QLX_IDC_FINISH_CHOICE_STAPLETYPE FiveCopies NULL Item1 NULL NULL NULL "
      "FinisherOff }",
      "*OpenUI *QLX_IDC_FINISH_CHOICE_STAPLETYPE: PickOne",
      "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_OFF_P: \"NONE\"",
      "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_A_P: \"LEFTTOP\"",
      "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_2L_P: \"LEFT\"",
      "*DefaultQLX_IDC_FINISH_CHOICE_STAPLETYPE: IDB_E_STP_OFF_P",
      "*CloseUI: *QLX_IDC_FINISH_CHOICE_STAPLETYPE",
      "*OpenUI *QLX_OptionFinMF: Boolean",
      "*DefaultQLX_OptionFinMF: True",
      "*CloseUI: *QLX_OptionFinMF",
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
      "*NumericValue: 0 \"1 7 1 999 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
      "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME: \"MONO\"",
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
  });
}

// The vocabulary lookups shared by the model tests.
using mdl_test::ItemOf;
using mdl_test::UiOf;
inline uint16_t OptionOf(const char* name) { return mdl_test::OptionId(name); }

template <typename T>
inline const T* At(uint64_t link) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(link));
}

}  // namespace eval_test

// A page of the sample printer with its controls subclassed by hand the way the control
// framework does it (saved procedure in the ControlDesc, the ControlDesc in GWLP_USERDATA),
// feature nodes made by the test (Numeric or String value records, read like the model image's),
// a module table that records the events raised and can answer event 58, and the two cursors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_parse.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"

namespace ui_test {

// Events the recording module saw (code and, for control value records, the value).
struct SeenEvent {
  uint32_t code;
  int64_t value;
};
inline std::vector<SeenEvent> g_seenEvents;
inline int64_t g_mirrorAnswer = 0;  // answer to event 58

inline int RecordEvent(DriverContext*, uint32_t code, void* record, void*) {
  int64_t value = 0;
  if (code == kUcfEvEditStepped || code == kUcfEvMirroredBar) {
    auto* r = static_cast<UcfControlValueRecord*>(record);
    if (code == kUcfEvMirroredBar) r->value = g_mirrorAnswer;
    value = r->value;
  }
  g_seenEvents.push_back({code, value});
  return 0;
}

class UiControlProcTest : public UiPageTest {
 protected:
  void SetUp() override {
    UiPageTest::SetUp();
    if (HasFatalFailure()) return;
    g_seenEvents.clear();
    g_mirrorAnswer = 0;
    UiTermUcfModules(ctx_);
    static const UcfModule kModules[] = {{0, nullptr, nullptr, nullptr, &RecordEvent}};
    UiInitUcfModulesFrom(ctx_, kModules, 1);
    g_seenEvents.clear();
    HMODULE module = UiGetResourceModule(ctx_);
    hand_ = LoadCursorW(module, MAKEINTRESOURCEW(kUiCursorHand));
    pressed_ = LoadCursorW(module, MAKEINTRESOURCEW(kUiCursorPressed));
    ASSERT_NE(hand_, nullptr);
    ASSERT_NE(pressed_, nullptr);
    ASSERT_NE(hand_, pressed_);
    ctx_->work->handCursor = hand_;
    ctx_->work->pressedCursor = pressed_;
  }
  void TearDown() override {
    if (ctx_) UiTermUcfModules(ctx_);
    UiPageTest::TearDown();
  }

  // Subclasses the control's window with the procedure of its kind.
  static void Subclass(ControlDesc* control, WNDPROC proc = &UiControlWndProc) {
    ASSERT_NE(control->window, nullptr) << control->controlId;
    control->savedWndProc = reinterpret_cast<void*>(
        SetWindowLongPtrW(control->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    SetWindowLongPtrW(control->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }

  ControlDesc* Control(PageDesc* page, uint16_t id) {
    ControlDesc* control = UiFindControl(ctx_, page, id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
  }

  // A Numeric feature of the given range.
  const FeatureNode* NumericFeature(int32_t minimum, int32_t maximum) {
    numeric_.push_back(std::make_unique<NumericValueRecord>());
    numeric_.back()->minimum = minimum;
    numeric_.back()->maximum = maximum;
    nodes_.push_back(std::make_unique<FeatureNode>());
    nodes_.back()->uiType = kMdlUiNumeric;
    nodes_.back()->options = numeric_.back().get();
    return nodes_.back().get();
  }
  // A String feature with the character class.
  const FeatureNode* StringFeature(uint16_t char_class) {
    strings_.push_back(std::make_unique<StringValueRecord>());
    strings_.back()->charClass = char_class;
    nodes_.push_back(std::make_unique<FeatureNode>());
    nodes_.back()->uiType = kMdlUiString;
    nodes_.back()->options = strings_.back().get();
    return nodes_.back().get();
  }
  // The context's row of the item.
  const SettingItem* Row(uint32_t item_id) {
    SettingItem* row = nullptr;
    ItmGetValue(ctx_, item_id, &row);
    EXPECT_NE(row, nullptr) << item_id;
    return row;
  }
  // A copy of the item's row whose byte size is size.
  const SettingItem* SizedRow(uint32_t item_id, uint32_t size) {
    const SettingItem* row = Row(item_id);
    rows_.push_back(std::make_unique<SettingItem>(row ? *row : SettingItem{}));
    rows_.back()->descriptor = (rows_.back()->descriptor & ~uint64_t{kItmSizeMask}) | size;
    return rows_.back().get();
  }
  int Shown(const ControlDesc* control) {
    return static_cast<int32_t>(ItmGetItemShownValue(ctx_, control->row) & 0xFFFFFFFFu);
  }

  HCURSOR hand_ = nullptr;
  HCURSOR pressed_ = nullptr;

 private:
  std::vector<std::unique_ptr<NumericValueRecord>> numeric_;
  std::vector<std::unique_ptr<StringValueRecord>> strings_;
  std::vector<std::unique_ptr<FeatureNode>> nodes_;
  std::vector<std::unique_ptr<SettingItem>> rows_;
};

}  // namespace ui_test

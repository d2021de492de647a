// What the control kinds share: the control's window, its bound setting item, the walk over
// the visible options of its feature and the value compare of list items.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_page_engine.h"

struct SettingItem;

// Option labels and messages are loaded into buffers of this many characters.
constexpr int kUiKindTextChars = kUiTextBufferChars;

// The control's window: the one bound at page initialisation, else the page's child with the
// control id; null without either.
HWND UiKindWindow(const PageDesc* page, const ControlDesc* control);
// The context's row of the control's setting item; null for a control bound to none.
const SettingItem* UiKindBoundRow(const DriverContext* ctx, const ControlDesc* control);
// 1 when a list item's data and a shown value name the same option: 16-bit items compare
// their low 16 bits (0xFFFF is item data 65535), every other item its low 32.
bool UiKindSameValue(const DriverContext* ctx, const ControlDesc* control, uint64_t data,
                     uint64_t value);
// A greyed option chosen in a list or combo whose list data (tag 4) refuses greyed options and
// whose control has a mark message: the message is shown ("Information") and true returned;
// the caller then puts the previous choice back. False when the option may be taken.
bool UiKindRefuseGreyedOption(DriverContext* ctx, const ControlDesc* control, HWND owner,
                              uint32_t option);

// Calls fn(option id) for each option of the control's feature in order, until an option
// with id 0; options the rules hide are passed over.
template <class Fn>
void UiKindForEachOption(DriverContext* ctx, const ControlDesc* control, Fn&& fn) {
  const FeatureNode* node = control ? control->feature : nullptr;
  if (!node) return;
  const auto* option = reinterpret_cast<const void*>(
      static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).options));
  for (; option; option = MdlGetNextOption(node, option)) {
    const uint32_t id = MdlGetOptionId(node, option, nullptr);
    if (id == 0) break;
    if (MdlIsOptionHidden(node, id, ctx)) continue;
    fn(id);
  }
}

// Writes the label format with the value in place of its number directives (%d %i %u %x %X
// with flags and width; %% is a percent sign); every other directive stays as text, so a
// label can never make the formatter read what was not passed. The characters written.
int UiFormatShownValue(const WCHAR* format, int64_t value, WCHAR* out, size_t capacity);

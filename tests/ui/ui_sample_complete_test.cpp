// The sample printer is a whole printer: every list control of every page that the engine fills
// from the model (it binds a setting item) finds its feature in the sample model with options
// to offer, and every option a text list offers has its text in the UI resource module. A
// control that lacks them must be one the sample printer goes without on purpose (below, with
// the reason) or one a feature module fills itself. Picture lists are checked by the resource
// module's own test, which loads every option picture at its item size.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/gdi_user.h"

namespace {

struct Exempt {
  uint16_t page;
  uint16_t control;
  const char* reason;
};

// What the sample printer does not have.
constexpr Exempt kLacks[] = {
    {1005, 2117, "the printer speaks VRAX only: no emulation to choose"},
    {1021, 2632, "no adjustment modes beyond the radios of the user-quality page"},
    {1029, 2885, "the hidden resolution pairs are a service function, not a user choice"},
};

// Lists a feature module fills from its own store, not from the model.
constexpr Exempt kModuleLists[] = {
    {1003, 2089, "stamps module: the stored stamps"},
    {1022, 2314, "font substitution module: the installed fonts"},
    {1024, 2647, "font substitution module: the installed fonts"},
    {4017, 2948, "font substitution module: the installed fonts"},
};

bool Listed(const Exempt* table, size_t count, uint16_t page, uint16_t control) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].page == page && table[i].control == control) return true;
  return false;
}

bool IsListKind(uint16_t kind) {
  return kind == kUiKindCombo || kind == kUiKindDrawnList || kind == kUiKindDrawnCombo ||
         kind == kUiKindIconList;
}

class SampleCompleteTest : public ui_test::UiContextTest {
 protected:
  std::u16string Text(uint32_t id) {
    WCHAR buf[256] = {};
    UiLoadString(ctx_, id, buf, 256, 0);
    return buf;
  }
  // Whether the control's model feature has an option whose picture loads from the
  // resource modules.
  bool LoadsAPicture(const ControlDesc* c) {
    const FeatureNode* node = MdlFindFeatureByItem(static_cast<uint16_t>(c->uiNumber), ctx_);
    if (!node || c->uiNumber == 0) return false;
    const auto first = reinterpret_cast<const void*>(MdlImgRead<ImgFeature>(node).options);
    for (const void* o = first; o; o = MdlGetNextOption(node, o)) {
      const uint32_t id = MdlGetOptionId(node, o, nullptr);
      if (id == 0) break;
      if (HBITMAP bitmap = PgLoadBitmapById(ctx_, id)) {
        DeleteObject(bitmap);
        return true;
      }
    }
    return false;
  }
  // What the control misses, or empty when it has all it shows.
  std::string Missing(const ControlDesc* c) {
    const FeatureNode* node = MdlFindFeatureByItem(static_cast<uint16_t>(c->uiNumber), ctx_);
    if (!node) return "no feature";
    int options = 0;
    std::ostringstream out;
    // Image records may lie misaligned for their type: read the link by a byte copy.
    const auto first = reinterpret_cast<const void*>(MdlImgRead<ImgFeature>(node).options);
    for (const void* o = first; o; o = MdlGetNextOption(node, o)) {
      const uint32_t id = MdlGetOptionId(node, o, nullptr);
      if (id == 0) break;
      ++options;
      // Picture lists draw their options' pictures; the other lists show the option's text.
      if (c->kind != kUiKindDrawnList && Text(id).empty()) out << "no text " << id << " ";
    }
    if (options == 0) return "no options";
    return out.str();
  }
};

TEST_F(SampleCompleteTest, EveryListControlOffersItsOptions) {
  const PageTable& pages = g_UiStaticPageTable;
  std::ostringstream faults;
  std::set<std::pair<uint16_t, uint16_t>> lacking;
  for (int64_t p = 0; p < pages.count; ++p) {
    const PageDesc& page = pages.rows[p];
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlDesc* c = UiGetPageControl(const_cast<PageDesc*>(&page), i);
      if (!IsListKind(c->kind) || !ItmFindByUiNumber(ctx_, static_cast<uint16_t>(c->uiNumber)))
        continue;
      if (Listed(kModuleLists, std::size(kModuleLists), page.dialogId, c->controlId)) continue;
      const std::string missing = Missing(c);
      if (missing.empty()) continue;
      lacking.insert({page.dialogId, c->controlId});
      if (!Listed(kLacks, std::size(kLacks), page.dialogId, c->controlId))
        faults << "page " << page.dialogId << " control " << c->controlId << " (" << page.symbol
               << "): " << missing << "\n";
    }
  }
  EXPECT_EQ(faults.str(), "");
  // A lack that was mended leaves the list.
  for (const Exempt& lack : kLacks)
    EXPECT_TRUE(lacking.count({lack.page, lack.control}))
        << "page " << lack.page << " control " << lack.control << " is no longer lacking";
}

// Picture controls the sample printer's model gives no picture: nothing on their page says what
// they would show. A picture given to one of them takes it off this list.
constexpr Exempt kNoPicture[] = {
    {4025, 3161, "a second picture in the placement group, after the one of 'in front of the "
                 "text' (3054); no radio or text of the page is left for it to show"},
    {4025, 3162, "a second picture in the placement group, after the one of 'behind the text' "
                 "(3056); no radio or text of the page is left for it to show"},
};

// Every picture control draws a picture of its feature, and every push button whose caption
// table entry gives it no text draws its feature's picture instead: a control that shows
// nothing must be listed above with its reason.
TEST_F(SampleCompleteTest, EveryPictureAndPictureButtonShowsAPicture) {
  const PageTable& pages = g_UiStaticPageTable;
  std::ostringstream faults;
  std::set<std::pair<uint16_t, uint16_t>> lacking;
  int picture_buttons = 0;
  for (int64_t p = 0; p < pages.count; ++p) {
    const PageDesc& page = pages.rows[p];
    for (int i = 0; i < page.controlCount; ++i) {
      const ControlDesc* c = UiGetPageControl(const_cast<PageDesc*>(&page), i);
      bool wants_picture = c->kind == kUiKindPicture;
      if (c->kind == kUiKindPushButton && c->controlId > 9) {
        wants_picture = UiFindControlCaption(ctx_, c) == kUiCaptionNone;
        UiClearControlCaption(ctx_);
        if (wants_picture) ++picture_buttons;
      }
      if (!wants_picture) continue;
      if (LoadsAPicture(c)) continue;
      lacking.insert({page.dialogId, c->controlId});
      if (!Listed(kNoPicture, std::size(kNoPicture), page.dialogId, c->controlId))
        faults << "page " << page.dialogId << " control " << c->controlId << " (kind "
               << c->kind << "): no picture\n";
    }
  }
  // The caption table's picture buttons: the edit-presets and save-preset buttons.
  EXPECT_EQ(picture_buttons, 15);
  EXPECT_EQ(faults.str(), "");
  for (const Exempt& lack : kNoPicture)
    EXPECT_TRUE(lacking.count({lack.page, lack.control}))
        << "page " << lack.page << " control " << lack.control << " now shows a picture";
}

// The strings the pages and their dialogs name outside the tables: the preset sheet's commit
// buttons, the printer-information messages, the tray list's columns, the chapter messages.
TEST_F(SampleCompleteTest, NamedPageStringsHaveTexts) {
  const uint32_t kIds[] = {372,   373,   7001,  7002,  6001,  6002,  6003,  6004,
                           10064, 12001, 12049, 10073, 10065, 10066, 10068, 12045, 12046};
  for (uint32_t id : kIds) EXPECT_FALSE(Text(id).empty()) << "string " << id;
}

}  // namespace

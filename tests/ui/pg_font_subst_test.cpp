// The font substitution pages: the substitution lines, the faces the enumeration offers, a
// device font chosen for a face, the reset to the printer's table and the grey state of the
// device-font list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_fonts.h"
#include "common/model/mdl_reader.h"
#include "common/store/env_memory.h"
#include "common/store/stg_font_names.h"
#include "common/store/stg_font_tables.h"
#include "tests/ui/ui_page_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/pg_stamps.h"
#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

using ui_test::UiPageTest;

// The tests call the module's handler directly through Handle, with no message loop in between.
// Open, or a test that assigns the fields itself, must therefore run before Handle, SelectLine or
// ChooseFont, because these read page_, subst_ or fonts_.
class FontSubstTest : public UiPageTest {
 protected:
  std::u16string FontName(int32_t i) {
    WCHAR name[kStgFontNameChars + 1] = {};
    StgGetFontName(ctx_, i, name, kStgFontNameChars + 1);
    return name;
  }
  // The count is read from the settings item and not from the list, so a table change that forgot
  // to update the item would show up here.
  int32_t PairCount() {
    return static_cast<int32_t>(ItmGetValue(ctx_, kItmId_vdmFontTableNum, nullptr));
  }
  // This is the lookup the page's lines are compared with. The tests expect the name of font 0 for
  // a face that has no pair, so a result of FontName(0) means "not substituted".
  std::u16string SubstOf(const std::u16string& face) {
    WCHAR device[kStgFontNameChars + 1] = {};
    StgFindFontSubst(ctx_, face.c_str(), device, kStgFontNameChars + 1);
    return device;
  }
  void InstallPairs(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
    // One entry more than needed is allocated. An empty table still asks for a non-zero size, and
    // a zeroed entry follows the last pair. The list is handed to StgSetFontSubstList and is not
    // freed here.
    auto* list = static_cast<FontSubstEntry*>(
        EnvAllocZeroed(static_cast<int32_t>(sizeof(FontSubstEntry) * (pairs.size() + 1))));
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < pairs.size(); ++i) {
      VxpWcsCopy(list[i].trueTypeFace, kMdlFontNameChars, pairs[i].first.c_str());
      VxpWcsCopy(list[i].deviceFont, kMdlFontNameChars, pairs[i].second.c_str());
    }
    StgSetFontSubstList(ctx_, static_cast<int32_t>(pairs.size()), list);
  }

  // Page 1009 (or 4004) with both lists filled by the module.
  void Open(uint16_t page_id = kPgPageFontSubst) {
    // The ASSERT macros return from the function they stand in, so this helper has to stay void.
    // The device fonts are set up before the substitution lines, and both controls must report the
    // message as handled with 1.
    page_ = OpenPage(page_id);
    ASSERT_NE(page_, nullptr);
    subst_ = UiFindControl(ctx_, page_, kPgCtlSubstList);
    fonts_ = UiFindControl(ctx_, page_, kPgCtlDeviceFontList);
    ASSERT_NE(subst_, nullptr);
    ASSERT_NE(fonts_, nullptr);
    ASSERT_NE(subst_->window, nullptr);
    ASSERT_NE(fonts_->window, nullptr);
    EXPECT_EQ(Handle(fonts_, WM_INITDIALOG, 0), 1);
    EXPECT_EQ(Handle(subst_, WM_INITDIALOG, 0), 1);
  }
  // The result is the module's answer to the page engine: 1 means the message was taken, 0 means
  // it is left to others.
  int Handle(ControlDesc* control, uint32_t message, WPARAM wparam, LPARAM lparam = 0) {
    return PgFontSubstControlHandler(ctx_, page_, control, message, wparam, lparam, nullptr);
  }
  static std::vector<std::u16string> Lines(HWND list) {
    std::vector<std::u16string> lines;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // The buffer is cleared for each line and is larger than the 66 characters a substitution
      // line can take, so the same helper reads both lists.
      WCHAR text[256] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      lines.push_back(text);
    }
    return lines;
  }
  void SelectLine(LRESULT line) {
    // Under Win32 rules LB_SETCURSEL does not raise LBN_SELCHANGE. Moving the selection alone
    // would leave the module unaware of it, so the notification is delivered by hand afterwards.
    SendMessageW(subst_->window, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    EXPECT_EQ(Handle(subst_, WM_COMMAND, MAKEWPARAM(kPgCtlSubstList, LBN_SELCHANGE)), 1);
  }
  // The font goes to whichever line is selected in the substitution list at that moment, so
  // SelectLine normally comes first.
  void ChooseFont(LRESULT font) {
    SendMessageW(fonts_->window, LB_SETCURSEL, static_cast<WPARAM>(font), 0);
    EXPECT_EQ(Handle(fonts_, WM_COMMAND, MAKEWPARAM(kPgCtlDeviceFontList, LBN_SELCHANGE)), 1);
  }
  static std::u16string FacePart(const std::u16string& line) {
    // This undoes the padding of the face field: "Arial" followed by 26 spaces becomes "Arial"
    // again. A field of spaces alone gives an empty string.
    std::u16string face = line.substr(0, kPgSubstFaceChars);
    while (!face.empty() && face.back() == u' ') face.pop_back();
    return face;
  }

  // The three pointers are null until a page is opened. The enumeration test fills page_ and
  // subst_ itself and leaves fonts_ null, so it cannot use ChooseFont.
  PageDesc* page_ = nullptr;
  ControlDesc* subst_ = nullptr;
  ControlDesc* fonts_ = nullptr;
};

TEST_F(FontSubstTest, LinePadsTheFaceSoTheDeviceFontStartsAtCharacter34) {
  const std::u16string face31 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";
  ASSERT_EQ(face31.size(), 31u);
  struct Case {
    std::u16string face;
    std::u16string facePart;  // characters 0-30
  };
  // The face field is 31 characters wide: "Arial" has 5 and gets 26 spaces, 34 characters are cut
  // by 3, and an empty face is all padding. With the 3 characters of the separator, the device
  // name starts at 31 + 3 = 34.
  const Case cases[] = {
      {face31, face31},
      {u"Arial", u"Arial" + std::u16string(26, u' ')},
      {face31 + u"XYZ", face31},  // longer faces are cut to 31
      {u"", std::u16string(31, u' ')},
  };
  for (const Case& c : cases) {
    WCHAR line[kPgSubstLineChars] = {};
    ASSERT_GT(PgFormatSubstLine(c.face.c_str(), u"Courier", line, kPgSubstLineChars), 0);
    const std::u16string text = line;
    EXPECT_EQ(text.substr(0, 31), c.facePart);
    EXPECT_EQ(text.substr(31, 3), u" > ");
    EXPECT_EQ(text.substr(kPgSubstDeviceAt), u"Courier");
  }
  // The longest device name still fits the 66 characters.
  const std::u16string device31(31, u'D');
  WCHAR line[kPgSubstLineChars];
  // The result is the length without the terminator: 31 + 3 + 31 = 65, which fills a buffer of 66
  // exactly.
  EXPECT_EQ(PgFormatSubstLine(face31.c_str(), device31.c_str(), line, kPgSubstLineChars), 65);
  // The line for "x" and "y" has just 35 characters and would fit, yet it is refused. The capacity
  // itself must be kPgSubstLineChars or more, whatever the text.
  EXPECT_EQ(PgFormatSubstLine(u"x", u"y", line, kPgSubstLineChars - 1), 0);
}

TEST_F(FontSubstTest, EnumerationSkipsVerticalAndNonTrueTypeFaces) {
  ASSERT_GE(StgGetFontNameCount(ctx_), 2);
  // The pair points at font 1 so that the paired line can be told from an unpaired one, which
  // shows font 0.
  InstallPairs({{u"Paired", FontName(1)}});
  // The set-up handler is not called here. The list must be empty at this point, because the test
  // counts exactly the lines that the callback adds.
  page_ = OpenPage(kPgPageFontSubst);
  ASSERT_NE(page_, nullptr);
  subst_ = UiFindControl(ctx_, page_, kPgCtlSubstList);
  ASSERT_NE(subst_, nullptr);
  WCHAR buffer[kPgSubstLineChars + 10];
  // The callback gets everything through this record: the context, the target control with its
  // window, and a work buffer with its capacity.
  PgFontEnumRecord record{ctx_, subst_, subst_->window, buffer, kPgSubstLineChars + 10};
  struct Face {
    const char16_t* name;
    DWORD type;
  };
  for (const Face f : {Face{u"@Vertical", TRUETYPE_FONTTYPE}, Face{u"Raster", 0},
                       Face{u"Device", DEVICE_FONTTYPE}, Face{u"Plain", TRUETYPE_FONTTYPE},
                       Face{u"Paired", TRUETYPE_FONTTYPE}}) {
    LOGFONTW font{};
    VxpWcsCopy(font.lfFaceName, LF_FACESIZE, f.name);
    // A skipped face also has to return 1, since a zero from a GDI font callback ends the
    // enumeration and the faces after it would be lost.
    EXPECT_EQ(PgFontEnumProc(&font, nullptr, f.type, reinterpret_cast<LPARAM>(&record)), 1);
  }
  EXPECT_EQ(PgFontEnumProc(nullptr, nullptr, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(&record)),
            1);
  const std::vector<std::u16string> lines = Lines(subst_->window);
  // Two of the five faces pass. They stand in order of arrival, "Plain" before "Paired", so the
  // list is not sorted by name.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(FacePart(lines[0]), u"Plain");
  EXPECT_EQ(lines[0].substr(kPgSubstDeviceAt), FontName(0));
  EXPECT_EQ(FacePart(lines[1]), u"Paired");
  EXPECT_EQ(lines[1].substr(kPgSubstDeviceAt), FontName(1));

  // A combo of the stamps module gets the faces alone, each with its index as data.
  PageDesc* stamp = OpenPage(kPgPageStampText);
  ASSERT_NE(stamp, nullptr);
  ControlDesc* combo = UiFindControl(ctx_, stamp, kPgCtlStampFont);
  ASSERT_NE(combo, nullptr);
  PgFontEnumRecord combo_record{ctx_, combo, combo->window, buffer, kPgSubstLineChars + 10};
  for (const char16_t* name : {u"@Vertical", u"One", u"Two"}) {
    LOGFONTW font{};
    VxpWcsCopy(font.lfFaceName, LF_FACESIZE, name);
    PgFontEnumProc(&font, nullptr, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(&combo_record));
  }
  // Three names go in and "@Vertical" is dropped, which leaves "One" with data 0 and "Two" with
  // data 1. A skipped face uses up no index.
  ASSERT_EQ(SendMessageW(combo->window, CB_GETCOUNT, 0, 0), 2);
  for (LRESULT i = 0; i < 2; ++i)
    EXPECT_EQ(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
}

TEST_F(FontSubstTest, PagesListTheMachinesFacesAndThePrintersFonts) {
  Open();
  const std::vector<std::u16string> fonts = Lines(fonts_->window);
  ASSERT_FALSE(fonts.empty());
  for (const std::u16string& f : fonts) EXPECT_NE(f[0], u'@');
  EXPECT_EQ(fonts[0], FontName(0));
  const std::vector<std::u16string> lines = Lines(subst_->window);
  ASSERT_FALSE(lines.empty());
  for (const std::u16string& line : lines) {
    EXPECT_NE(line[0], u'@');
    EXPECT_EQ(line.substr(31, 3), u" > ");
    EXPECT_EQ(line.substr(kPgSubstDeviceAt), SubstOf(FacePart(line)));
  }
  // Opening the page selects the first line and shows its face, but it does not select that line's
  // font: the device list has no selection until a line change is reported.
  EXPECT_EQ(SendMessageW(subst_->window, LB_GETCURSEL, 0, 0), 0);
  WCHAR shown[64] = {};
  GetDlgItemTextW(page_->window, kPgCtlSubstFace, shown, 64);
  EXPECT_EQ(std::u16string(shown), lines[0].substr(0, kPgSubstFaceCut));
  EXPECT_EQ(SendMessageW(fonts_->window, LB_GETCURSEL, 0, 0), LB_ERR);
  // Other pages and other controls' commands are left to the page engine.
  EXPECT_EQ(PgFontSubstControlHandler(ctx_, UiFindPage(ctx_, kPgPageLayout), subst_,
                                      WM_INITDIALOG, 0, 0, nullptr),
            0);
  // The control passed in and the control id inside wparam must agree. The engine offers a command
  // to several controls, and this one belongs to the other list.
  EXPECT_EQ(Handle(subst_, WM_COMMAND, MAKEWPARAM(kPgCtlDeviceFontList, LBN_SELCHANGE)), 0);
}

TEST_F(FontSubstTest, ChoosingFontZeroRemovesThePairAndAnyOtherStoresOne) {
  ASSERT_GE(StgGetFontNameCount(ctx_), 2);
  // Starting from an empty table lets PairCount count just the pairs made by this test.
  InstallPairs({});
  Open();
  const std::vector<std::u16string> before = Lines(subst_->window);
  ASSERT_GE(before.size(), 2u);
  const std::u16string face = FacePart(before[1]);
  SelectLine(1);
  ChooseFont(1);
  EXPECT_EQ(Lines(subst_->window)[1].substr(kPgSubstDeviceAt), Lines(fonts_->window)[1]);
  // Rewriting a line must keep both its position and the selection. The later ChooseFont(0)
  // depends on this, as it selects no line again.
  EXPECT_EQ(SendMessageW(subst_->window, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Lines(subst_->window).size(), before.size());
  EXPECT_EQ(PairCount(), 1);
  EXPECT_EQ(SubstOf(face), Lines(fonts_->window)[1]);
  // The same face back to font 0: no pair is left.
  ChooseFont(0);
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(SubstOf(face), FontName(0));
  EXPECT_EQ(Lines(subst_->window), before);
  // Without a selected line nothing is stored.
  SendMessageW(subst_->window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ChooseFont(1);
  EXPECT_EQ(PairCount(), 0);
}

TEST_F(FontSubstTest, SelectingALineShowsItsDeviceFontAndScrollsAGreyedList) {
  // With three or more fonts the last one lies well away from the top, so the top index can tell
  // scrolling from mere selecting.
  ASSERT_GE(StgGetFontNameCount(ctx_), 3);
  Open(kPgPageUserFontSubst);
  const std::vector<std::u16string> fonts = Lines(fonts_->window);
  const std::u16string face = FacePart(Lines(subst_->window)[0]);
  InstallPairs({{face, fonts.back()}});
  // The lines are rebuilt from the new table as the list is set up again.
  EXPECT_EQ(Handle(subst_, WM_INITDIALOG, 0), 1);
  const LRESULT last = static_cast<LRESULT>(fonts.size()) - 1;
  // A list the user can scroll only shows the font; a greyed one brings it to the top.
  SelectLine(0);
  EXPECT_EQ(SendMessageW(fonts_->window, LB_GETCURSEL, 0, 0), last);
  EXPECT_LT(SendMessageW(fonts_->window, LB_GETTOPINDEX, 0, 0), last);
  fonts_->state = static_cast<uint16_t>(1 << kUiStateGreyShift);
  // Clearing the selection makes sure the next check sees the result of the second SelectLine and
  // not what the first one left behind.
  SendMessageW(fonts_->window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SelectLine(0);
  EXPECT_EQ(SendMessageW(fonts_->window, LB_GETCURSEL, 0, 0), last);
  EXPECT_EQ(SendMessageW(fonts_->window, LB_GETTOPINDEX, 0, 0), last);
  WCHAR shown[64] = {};
  GetDlgItemTextW(page_->window, kPgCtlUserSubstFace, shown, 64);
  EXPECT_EQ(FacePart(shown), face);
}

TEST_F(FontSubstTest, DefaultButtonRestoresThePrintersTable) {
  // The printer's default table as an install leaves it: the model's.
  ASSERT_EQ(StgInitDefaultFontTable(printer_, ctx_), 1);
  const int32_t printer_pairs = PairCount();
  int32_t model_pairs = 0;
  FontSubstEntry* model = MdlCopyFontTable(ctx_, &model_pairs);
  ASSERT_NE(model, nullptr) << "the sample printer has no font table";
  // The names are copied into strings before MdlFree, because the table they point into is gone
  // after it.
  const std::u16string model_face = model[0].trueTypeFace;
  const std::u16string model_device = model[0].deviceFont;
  MdlFree(model);
  ASSERT_GE(StgGetFontNameCount(ctx_), 2);
  Open();
  // The table is replaced behind the open page, so its lines are out of date until the button
  // rebuilds them.
  InstallPairs({{u"Some Face", FontName(1)}});
  EXPECT_EQ(PairCount(), 1);
  ControlDesc* reset = UiFindControl(ctx_, page_, kPgCtlSubstDefault);
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(Handle(reset, WM_COMMAND, MAKEWPARAM(kPgCtlSubstDefault, BN_CLICKED)), 1);
  EXPECT_EQ(PairCount(), model_pairs);
  EXPECT_EQ(PairCount(), printer_pairs);
  EXPECT_EQ(SubstOf(u"Some Face"), FontName(0));
  EXPECT_EQ(SubstOf(model_face), model_device);
  // The lines show the restored table.
  for (const std::u16string& line : Lines(subst_->window))
    EXPECT_EQ(line.substr(kPgSubstDeviceAt), SubstOf(FacePart(line)));
}

// Each face of the machine has one line, so a device font chosen for each line is what every
// line shows when the page is opened again (a face listed twice would show its first choice on
// both of its lines).
TEST_F(FontSubstTest, EveryChoiceSurvivesAReopen) {
  InstallPairs({});
  Open();
  const std::vector<std::u16string> fonts = Lines(fonts_->window);
  ASSERT_GE(fonts.size(), 3u);
  const std::vector<std::u16string> before = Lines(subst_->window);
  ASSERT_GE(before.size(), 2u);
  std::vector<std::u16string> faces;
  for (const std::u16string& line : before) faces.push_back(FacePart(line));
  std::vector<std::u16string> sorted = faces;
  // Sorting brings equal faces next to each other, where adjacent_find can see them. The unsorted
  // copy is kept for the comparison by position below.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a face listed twice";
  // Neighbouring lines get different fonts, none of them font 0.
  std::vector<std::u16string> chosen;
  for (size_t i = 0; i < before.size(); ++i) {
    // With 3 fonts the choices run 1, 2, 1, 2. Font 0 is left out because choosing it removes the
    // pair, and with fewer than 3 fonts neighbouring lines would get the same one.
    const LRESULT font = static_cast<LRESULT>(1 + i % (fonts.size() - 1));
    SelectLine(static_cast<LRESULT>(i));
    ChooseFont(font);
    chosen.push_back(fonts[static_cast<size_t>(font)]);
  }
  // Setting the list up again rebuilds every line from the stored table, which is what a reopened
  // page would show.
  EXPECT_EQ(Handle(subst_, WM_INITDIALOG, 0), 1);
  const std::vector<std::u16string> after = Lines(subst_->window);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(FacePart(after[i]), faces[i]);
    EXPECT_EQ(after[i].substr(kPgSubstDeviceAt), chosen[i]) << "line " << i;
  }
}

TEST_F(FontSubstTest, DeviceFontListIsGreyedForDocumentsAndTheUserDialog) {
  struct Case {
    uint32_t callSource;
    uint16_t page;
    bool greyed;
  };
  for (const Case c : {Case{0, kPgPageFontSubst, true}, Case{1, kPgPageFontSubst, false},
                       Case{2, kPgPageFontSubst, false}, Case{1, kPgPageUserFontSubst, true}}) {
    DmSetVdmCallSrc(ctx_, c.callSource);
    PageDesc* page = UiFindPage(ctx_, c.page);
    ASSERT_NE(page, nullptr);
    ControlDesc* fonts = UiFindControl(ctx_, page, kPgCtlDeviceFontList);
    ASSERT_NE(fonts, nullptr);
    // The same control is used in several cases, so the grey bit of the case before must be
    // cleared first.
    fonts->state = 0;
    UcfGreyStateRecord record{fonts, page, 0};
    // The hook answers 1 for this control whether or not it greys it. The decision itself is in
    // record.handled and in the control's state bit.
    EXPECT_EQ(PgFontSubstEventHook(ctx_, kUcfEvGreyState, &record, nullptr), 1);
    EXPECT_EQ(record.handled, c.greyed ? 1u : 0u) << c.callSource << " " << c.page;
    EXPECT_EQ(fonts->state >> kUiStateGreyShift, c.greyed ? 1 : 0);
  }
  PageDesc* page = UiFindPage(ctx_, kPgPageFontSubst);
  // The hook passes on another control, another event and a missing record, each with 0.
  UcfGreyStateRecord other{UiFindControl(ctx_, page, kPgCtlSubstList), page, 0};
  EXPECT_EQ(PgFontSubstEventHook(ctx_, kUcfEvGreyState, &other, nullptr), 0);
  UcfGreyStateRecord fonts{UiFindControl(ctx_, page, kPgCtlDeviceFontList), page, 0};
  EXPECT_EQ(PgFontSubstEventHook(ctx_, kUcfEvSetUp, &fonts, nullptr), 0);
  EXPECT_EQ(PgFontSubstEventHook(ctx_, kUcfEvGreyState, nullptr, nullptr), 0);
}

}  // namespace

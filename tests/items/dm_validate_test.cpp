// Judging setting values against the model, the repair of refused values, the public-field
// checks and the small paper, stamp and macro helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_query.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/model/mdl_image_test_util.h"

namespace {

using eval_test::ModelContext;
using eval_test::WholeText;
using mdl_image_test::kSamplePath;
using mdl_image_test::ReadBytes;

// Every line, the last included, ends in CR LF, so two joined texts can be put one after the other
// and still form a valid line sequence. SimpleForms relies on this when it appends the scale
// features to kDuplexModel.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The row and the feature node are both looked up afresh from the same context, so the judgement
// follows whatever items and model that context holds at the time of the call. The call may also
// write: for the N-up layout, judging alone can change the stored kind and layout, as
// NupLayoutBringsKindAndLayoutInLine shows. Set every item a case depends on before calling it.
int32_t Judge(ModelContext& m, uint32_t id, uint64_t stored) {
  return DmJudgeItemValue(ItmFindById(&m.ctx, id), id, stored, &m.ctx,
                          MdlGetEffectiveFeatureNode(id, &m.ctx));
}

// ---- Dependent type items: hidden options count only while their function is on ----

const std::vector<std::string> kDuplexModel = {
    "*OpenUI *QLX_OptionFinMF: Boolean",
    "*QLX_OptionFinMF True: \"Installed\"",
    "*QLX_OptionFinMF False: \"Not Installed\"",
    "*DefaultQLX_OptionFinMF: False",
    "*CloseUI: *QLX_OptionFinMF",
    "*OpenUI *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX: Boolean",
    "*QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX True: \"On\"",
    "*QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX False: \"Off\"",
    "*DefaultQLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX: False",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX",
    "*OpenUI *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE: PickOne",
    "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_1_P: \"LONGEDGE\"",
    "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_2_P: \"SHORTEDGE\"",
    "*DefaultQLX_IDC_EDIT_CHOICE_DUPLEXTYPE: IDB_E_DUP_1_P",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE",
    "*Judge 1=NoFinisher: QLX_OptionFinMF == 0",
    "*Item 1=DuplexOptions: { {IDB_E_DUP_2_P NoFinisher NULL NULL} }",
    "*Exclusive: { {QLX_IDC_EDIT_CHOICE_DUPLEXTYPE NULL NULL DuplexOptions NULL NULL NULL "
    "NULL} }",
};

TEST(FieldValidation, HiddenDuplexTypeCountsOnlyWhileDuplexIsOn) {
  // With no finisher the condition NoFinisher holds and hides IDB_E_DUP_2_P, which is stored as 2.
  // While duplex is off that does not count and 2 is allowed. With duplex on, 2 is judged hidden
  // and falls to the default IDB_E_DUP_1_P, stored as 1, unless kDmMergeReloadDefaults is set.
  // Value 3 is no option at all, so that flag does not save it and it becomes 1 in both rows.
  const struct {
    const char* name;
    uint64_t duplex, finisher;
    uint32_t merge;
    uint64_t value;
    int32_t judgement;
    uint64_t after;  // vdmDuplexType after DmValidateField
  } kCases[] = {
      {"duplex off", 0, 0, 0, 2, kDmJudgeAllowed, 2},
      {"duplex on: reset to the model default", 1, 0, 0, 2, kDmJudgeHidden, 1},
      {"duplex on, merge keeps hidden", 1, 0, kDmMergeReloadDefaults, 2, kDmJudgeHidden, 2},
      {"not an option", 1, 0, 0, 3, kDmJudgeRefused, 1},
      {"not an option, merge keeps hidden", 1, 0, kDmMergeReloadDefaults, 3, kDmJudgeRefused, 1},
      {"finisher installed: not hidden", 1, 1, 0, 2, kDmJudgeAllowed, 2},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    // Each case gets its own context because DmValidateField may rewrite the duplex type, and a
    // repaired value must not leak into the next row.
    ModelContext m(WholeText{Join(kDuplexModel)});
    ASSERT_NE(m.ctx.modelImage, nullptr);
    m.Set(kItmId_vdmFuncSelectDuplex, k.duplex);
    m.Set(kItmId_vdmOutputOption2TypeFinMF, k.finisher);
    m.ctx.work->mergeFlags = k.merge;
    m.Set(kItmId_vdmDuplexType, k.value);
    EXPECT_EQ(Judge(m, kItmId_vdmDuplexType, k.value), k.judgement);
    // The check form has no separate answer for a hidden option: both kDmJudgeHidden and
    // kDmJudgeRefused come out as kDmValueRefused. It says so even when the merge flag lets the
    // repair keep the hidden value.
    bool allowed = k.judgement == kDmJudgeAllowed;
    EXPECT_EQ(DmIsFieldValueValid(kItmId_vdmDuplexType, k.value, &m.ctx),
              allowed ? kDmValueAllowed : kDmValueRefused);
    EXPECT_EQ(m.Get(kItmId_vdmDuplexType), k.value) << "the check form repairs nothing";
    // The answer describes the field after the repair, not the value passed in, so it is
    // kDmValueAllowed even for 3, which was replaced by 1. A caller that must know whether
    // something changed has to compare the stored value. This call comes after the checks above
    // because it is the one expected to write.
    EXPECT_EQ(DmValidateField(kItmId_vdmDuplexType, k.value, &m.ctx), kDmValueAllowed);
    EXPECT_EQ(m.Get(kItmId_vdmDuplexType), k.after);

    // The row form, as the merge's walk calls it, reads the stored value itself.
    ModelContext r(WholeText{Join(kDuplexModel)});
    // A second context is set up the same way because the first one has already been repaired.
    // Reusing it would give the row form a value that needs no repair and would prove nothing.
    r.Set(kItmId_vdmFuncSelectDuplex, k.duplex);
    r.Set(kItmId_vdmOutputOption2TypeFinMF, k.finisher);
    r.ctx.work->mergeFlags = k.merge;
    r.Set(kItmId_vdmDuplexType, k.value);
    EXPECT_EQ(DmValidateRowField(ItmFindById(&r.ctx, kItmId_vdmDuplexType), kItmId_vdmDuplexType,
                                 &r.ctx),
              kDmValueAllowed);
    EXPECT_EQ(r.Get(kItmId_vdmDuplexType), k.after);
  }
  // An allowed value, an item without a model node: the row form changes nothing and answers
  // as DmValidateField.
  ModelContext m(WholeText{Join(kDuplexModel)});
  m.Set(kItmId_vdmDuplexType, 2);
  // The two ids cover the two ways of leaving a field alone. kDuplexModel has no feature for
  // vdmScaleH, so there is nothing to judge it by, while the duplex type 2 is allowed because this
  // context never switches duplex on.
  for (uint32_t id : {kItmId_vdmScaleH, kItmId_vdmDuplexType}) {
    SettingItem* row = ItmFindById(&m.ctx, id);
    ASSERT_NE(row, nullptr);
    const uint64_t before = m.Get(id);
    EXPECT_EQ(DmValidateRowField(row, id, &m.ctx), DmValidateField(id, before, &m.ctx)) << id;
    EXPECT_EQ(m.Get(id), before);
  }
  // A missing row is reported even though the id itself names a real item: the row form does not
  // look the row up again by id.
  EXPECT_EQ(DmValidateRowField(nullptr, kItmId_vdmDuplexType, &m.ctx), kDmValueNoItem);
}

// Any other list item: a hidden option is judged 4 and reset (unless the merge keeps hidden
// choices), a greyed one is judged 5 and kept.
TEST(FieldValidation, HiddenAndGreyedOptionsOfAnOrdinaryItem) {
  // The finisher is never set, so NoFinisher holds in all three rows. The model names it in the
  // first place after IDS_COLOR_MONOCHROME, which hides that option, and in the second place after
  // IDS_COLOR_COLOR, which greys it. Monochrome, stored as 1, therefore falls to the default
  // colour, stored as 2. That default is itself greyed, and the repair still takes it.
  const struct {
    const char* name;
    uint64_t value;
    uint32_t merge;
    int32_t judgement;
    uint64_t after;
  } kCases[] = {
      {"greyed colour kept", 2, 0, kDmJudgeGrayed, 2},
      {"hidden monochrome reset to the default", 1, 0, kDmJudgeHidden, 2},
      {"hidden monochrome kept by the merge", 1, kDmMergeReloadDefaults, kDmJudgeHidden, 1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ModelContext m({
        "*OpenUI *QLX_OptionFinMF: Boolean",
        "*QLX_OptionFinMF True: \"Installed\"",
        "*QLX_OptionFinMF False: \"Not Installed\"",
        "*DefaultQLX_OptionFinMF: False",
        "*CloseUI: *QLX_OptionFinMF",
        "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
        "*QLX_IDC_PRESET_CHOICE_COLOR: IDList { {IDS_COLOR_MONOCHROME \"GRAY\"} "
        "{IDS_COLOR_COLOR \"COLOR\"} }",
        "*DefaultQLX_IDC_PRESET_CHOICE_COLOR: IDS_COLOR_COLOR",
        "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
        "*Judge 1=NoFinisher: QLX_OptionFinMF == 0",
        "*Item 1=ColorOptions: { {IDS_COLOR_MONOCHROME NoFinisher NULL NULL} "
        "{IDS_COLOR_COLOR NULL NoFinisher NULL} }",
        "*Exclusive: { {QLX_IDC_PRESET_CHOICE_COLOR NULL NULL ColorOptions NULL NULL NULL "
        "NULL} }",
    });
    ASSERT_NE(m.ctx.modelImage, nullptr);
    m.ctx.work->mergeFlags = k.merge;
    m.Set(kItmId_dmColor, k.value);
    EXPECT_EQ(Judge(m, kItmId_dmColor, k.value), k.judgement);
    // All three rows answer allowed, for different reasons: the greyed value is accepted as it is,
    // the hidden one has been replaced, or the merge flag has let it stay.
    EXPECT_EQ(DmValidateField(kItmId_dmColor, k.value, &m.ctx), kDmValueAllowed);
    EXPECT_EQ(m.Get(kItmId_dmColor), k.after);
  }
}

// ---- N-up: the layout, its kind and the orientation are kept in line ----

TEST(FieldValidation, NupLayoutKinds) {
  // Codes fall into groups with gaps between them. For instance 33, 34, 37 and 38 give kind 2, but
  // 35 gives 0, the answer for a code that belongs to no kind. The second result is 1 in every row
  // but one: code 3 shares kind 1 with codes 1 and 2 and is told apart from them by the value 2.
  // It is written for unknown codes too.
  const struct {
    uint32_t code;
    int32_t kind, out;
  } kCases[] = {
      {1, 1, 1},      {2, 1, 1},      {3, 1, 2},      {4, 0, 1},      {33, 2, 1},
      {34, 2, 1},     {35, 0, 1},     {37, 2, 1},     {38, 2, 1},     {65, 3, 1},
      {66, 3, 1},     {69, 3, 1},     {70, 3, 1},     {97, 4, 1},     {98, 4, 1},
      {101, 4, 1},    {102, 4, 1},    {129, 11, 1},   {130, 11, 1},   {131, 0, 1},
      {161, 10, 1},   {164, 10, 1},   {165, 0, 1},    {32769, 9, 1},  {32771, 9, 1},
      {32772, 0, 1},  {0, 0, 1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.code);
    // The start value is one the mapping gives in no row, so a call that leaves the output
    // unwritten fails the comparison instead of passing by chance.
    int32_t out = -7;
    EXPECT_EQ(DmMapNupTypeToKind(k.code, &out), k.kind);
    EXPECT_EQ(out, k.out);
    // The second result is optional: a null pointer must be accepted and must not change the kind.
    EXPECT_EQ(DmMapNupTypeToKind(k.code, nullptr), k.kind);
  }
}

// A model with the N-up switch and the layouts 1, 2, 129, 161 and 163 of the orientation's
// block; `hidden` (an option name or empty) is hidden while N-up is on.
std::string NupModel(bool landscape, const std::string& hidden) {
  // The model lists the pictures of one orientation only. The flag must therefore agree with the
  // dmOrientation the test sets, or none of the listed layouts would belong to the block in force.
  const char* suffix = landscape ? "_L" : "_P";
  std::vector<std::string> lines = {
      "*OpenUI *QLX_IDC_EDIT_CHOICE_FUNCSELECTNUP: Boolean",
      "*QLX_IDC_EDIT_CHOICE_FUNCSELECTNUP True: \"On\"",
      "*QLX_IDC_EDIT_CHOICE_FUNCSELECTNUP False: \"Off\"",
      "*DefaultQLX_IDC_EDIT_CHOICE_FUNCSELECTNUP: False",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_FUNCSELECTNUP",
      "*OpenUI *QLX_IDC_EDIT_CHOICE_NUPTYPE: PickOne",
  };
  // The layout parts of the option names are hexadecimal, while the stored values in the tests are
  // decimal: 81 is 129, A1 is 161 and A3 is 163.
  for (const char* layout : {"1", "2", "81", "A1", "A3"}) {
    lines.push_back(std::string("*QLX_IDC_EDIT_CHOICE_NUPTYPE IDB_NUP_") + layout + suffix +
                    ": \"" + layout + "\"");
  }
  lines.push_back(std::string("*DefaultQLX_IDC_EDIT_CHOICE_NUPTYPE: IDB_NUP_1") + suffix);
  lines.push_back("*CloseUI: *QLX_IDC_EDIT_CHOICE_NUPTYPE");
  // With an empty name the condition and the exclusion table are left out altogether, so no layout
  // is hidden. Otherwise the condition reads the N-up switch, which makes the option hidden just
  // while that switch is 1.
  if (!hidden.empty()) {
    lines.push_back("*Judge 1=NupOn: QLX_IDC_EDIT_CHOICE_FUNCSELECTNUP == 1");
    lines.push_back("*Item 1=NupOptions: { {" + hidden + " NupOn NULL NULL} }");
    lines.push_back(
        "*Exclusive: { {QLX_IDC_EDIT_CHOICE_NUPTYPE NULL NULL NupOptions NULL NULL NULL NULL} }");
  }
  return Join(lines);
}

TEST(FieldValidation, NupLayoutBringsKindAndLayoutInLine) {
  // With N-up on, layout 161 maps to kind 10, so a stored kind 1 becomes 10. A hidden layout is
  // not refused: portrait keeps it, and landscape moves to a sibling, 161 to 163, 129 to 130 and 2
  // to 3. The siblings 130 and 3 are not options of this model, so the move does not depend on the
  // list. Kind 5 is left alone although 161 maps to 10. Layout 1 under kind 10 goes back to kind
  // 1, and in landscape the layout also becomes 3.
  const struct {
    const char* name;
    uint64_t orientation, nup, kind, layout;
    const char* hidden;
    int32_t judgement;
    uint64_t kindAfter, layoutAfter;
  } kCases[] = {
      {"161 under kind 1 takes kind 10", 1, 1, 1, 161, "", kDmJudgeAllowed, 10, 161},
      {"N-up off: nothing changes", 1, 0, 1, 161, "", kDmJudgeAllowed, 1, 161},
      {"hidden 161, portrait keeps 161", 1, 1, 10, 161, "IDB_NUP_A1_P", kDmJudgeAllowed, 10, 161},
      {"hidden 161, landscape falls to 163", 2, 1, 10, 161, "IDB_NUP_A1_L", kDmJudgeAllowed, 10,
       163},
      {"hidden 129, landscape falls to 130", 2, 1, 11, 129, "IDB_NUP_81_L", kDmJudgeAllowed, 11,
       130},
      {"hidden 2, landscape falls to 3", 2, 1, 1, 2, "IDB_NUP_2_L", kDmJudgeAllowed, 1, 3},
      {"129 not hidden stays", 2, 1, 11, 129, "", kDmJudgeAllowed, 11, 129},
      {"kind outside the aligned kinds", 1, 1, 5, 161, "", kDmJudgeAllowed, 5, 161},
      {"layout 1 under kind 10 resets to the single page", 1, 1, 10, 1, "", kDmJudgeAllowed, 1,
       1},
      {"layout 1 under kind 10, landscape", 2, 1, 10, 1, "", kDmJudgeAllowed, 1, 3},
      {"not an option", 1, 1, 1, 999, "", kDmJudgeRefused, 1, 999},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ModelContext m(WholeText{NupModel(k.orientation == 2, k.hidden)});
    ASSERT_NE(m.ctx.modelImage, nullptr);
    // Orientation, switch and kind must all be in place before the judgement, since each of them
    // steers how the layout is brought in line.
    m.Set(kItmId_dmOrientation, k.orientation);
    m.Set(kItmId_vdmFuncSelectNup, k.nup);
    m.Set(kItmId_vdmNUPPOSTKind, k.kind);
    m.Set(kItmId_vdmNUPType, k.layout);
    // This is the only call between storing the values and reading them back, so the changes
    // checked below come from judging itself and not from DmValidateField. The stored layout is
    // passed as it was before the call, and the judgement can be allowed although the field then
    // holds another layout.
    EXPECT_EQ(Judge(m, kItmId_vdmNUPType, k.layout), k.judgement);
    EXPECT_EQ(m.Get(kItmId_vdmNUPPOSTKind), k.kindAfter);
    EXPECT_EQ(m.Get(kItmId_vdmNUPType), k.layoutAfter);
  }
}

// ---- Types and the codes of the check ----

const std::vector<std::string> kTypesModel = {
    "*OpenUI *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX: Boolean",
    "*QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX True: \"On\"",
    "*QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX False: \"Off\"",
    "*DefaultQLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX: False",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX",
    "*OpenUI *QLX_IDC_PRESET_EDIT_SCALEH: Numeric",
    "*NumericValue: 0 \"3 100 25 400 1 10\"",
    "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEH",
    "*OpenUI *QLX_IDC_PRESET_EDIT_SCALEV: Numeric",
    "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEV",
    "*OpenUI *QLX_ColorMatchingMode: PickOne",
    "*CloseUI: *QLX_ColorMatchingMode",
    "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
};

TEST(FieldValidation, ValueChecksByFeatureType) {
  // The numeric record gives 25 as the lowest, 400 as the highest and 100 as the default scale.
  // Both ends are allowed, so 24 and 401 are the first refused values. vdmScaleV has no such
  // record and refuses even 100. A list without options falls back on what the item's map knows:
  // colour 2 passes and 7 does not. Colour matching has an exception of its own, which lets 205
  // through but not 216.
  const struct {
    const char* name;
    uint32_t item;
    uint64_t value;
    int result;
  } kCases[] = {
      {"Boolean 0", kItmId_vdmFuncSelectDuplex, 0, kDmValueAllowed},
      {"Boolean 1", kItmId_vdmFuncSelectDuplex, 1, kDmValueAllowed},
      {"Boolean 2", kItmId_vdmFuncSelectDuplex, 2, kDmValueRefused},
      {"Numeric minimum", kItmId_vdmScaleH, 25, kDmValueAllowed},
      {"Numeric maximum", kItmId_vdmScaleH, 400, kDmValueAllowed},
      {"Numeric below", kItmId_vdmScaleH, 24, kDmValueRefused},
      {"Numeric above", kItmId_vdmScaleH, 401, kDmValueRefused},
      {"Numeric far above", kItmId_vdmScaleH, 900, kDmValueRefused},
      {"Numeric without a value record", kItmId_vdmScaleV, 100, kDmValueRefused},
      {"profile colour matching, no option list", kItmId_vdmColorMatchingMode, 205,
       kDmValueAllowed},
      {"other colour matching, no option list", kItmId_vdmColorMatchingMode, 9, kDmValueRefused},
      {"colour matching just past the profiles", kItmId_vdmColorMatchingMode, 216,
       kDmValueRefused},
      {"mapped list without options: a known value", kItmId_dmColor, 2, kDmValueAllowed},
      {"mapped list without options: a value the map lacks", kItmId_dmColor, 7,
       kDmValueRefused},
      {"no UI item number", kItmId_dmDuplex, 1, kDmValueNoItem},
      {"no such item", 60000, 0, kDmValueNoItem},
      {"no feature node", kItmId_vdmColorMode, 0, kDmValueNoFeature},
  };
  // One context can serve all rows because the value is handed to the check as an argument. No
  // field is set here, and the check form does not repair.
  ModelContext m(WholeText{Join(kTypesModel)});
  ASSERT_NE(m.ctx.modelImage, nullptr);
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(DmIsFieldValueValid(k.item, k.value, &m.ctx), k.result);
  }
  // Without a model the item is still found but has no feature to be judged by. Without a context
  // not even the item can be found, hence the different codes.
  ModelContext bare;
  EXPECT_EQ(DmIsFieldValueValid(kItmId_vdmScaleH, 100, &bare.ctx), kDmValueNoFeature);
  EXPECT_EQ(DmIsFieldValueValid(kItmId_vdmScaleH, 100, nullptr), kDmValueNoItem);
}

// The interface and the renderer take "no macro" and the printer's colour mode whatever the
// model offers; the UI only what the model offers.
TEST(FieldValidation, NoMacroAndPrinterColourModeOutsideTheUi) {
  ModelContext m({
      "*OpenUI *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE: PickOne",
      "*QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE IDS_USERQUALITY1: \"1\"",
      "*DefaultQLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE: IDS_USERQUALITY1",
      "*CloseUI: *QLX_IDC_PRINTQUALITY_CHOICE_USER_TYPE",
      "*OpenUI *QLX_ColorMode: PickOne",
      "*QLX_ColorMode IDS_COLORMODE_0: \"0\"",
      "*DefaultQLX_ColorMode: IDS_COLORMODE_0",
      "*CloseUI: *QLX_ColorMode",
  });
  ASSERT_NE(m.ctx.modelImage, nullptr);
#if defined(VRAX_BUILD_UI)
  // The expected result depends on how the test is built, because the exception is compiled in or
  // out with the same macro. A change to the exception has to be tested in both builds, as one run
  // covers just one of the two values.
  constexpr int32_t kOutside = kDmJudgeRefused;
#else
  constexpr int32_t kOutside = kDmJudgeAllowed;
#endif
  // Here 160 is the stored form of "no macro" and 255 that of the printer's colour mode. Neither
  // is an option of this model, so outside the UI they pass by the exception alone.
  EXPECT_EQ(Judge(m, kItmId_vdmUserPrintMacro, 160), kOutside);
  EXPECT_EQ(Judge(m, kItmId_vdmColorMode, 255), kOutside);
  // The exception covers those two values and not the items as a whole. Macro 33 and colour mode 1
  // are ordinary choices the model does not list, so they are refused in either build, while 32,
  // the stored form of the listed IDS_USERQUALITY1, is allowed.
  EXPECT_EQ(Judge(m, kItmId_vdmUserPrintMacro, 33), kDmJudgeRefused);
  EXPECT_EQ(Judge(m, kItmId_vdmColorMode, 1), kDmJudgeRefused);
  EXPECT_EQ(Judge(m, kItmId_vdmUserPrintMacro, 32), kDmJudgeAllowed);
  // The simple form has no such exception.
  EXPECT_EQ(DmIsFieldValueValidSimple(kItmId_vdmColorMode, 255, &m.ctx), kDmValueRefused);
}

// ---- Repair ----

TEST(FieldValidation, ScaleIsClampedOnlyUnderTheMergeFlag) {
  // The range is 25 to 400 with the default 100. Without the clamp flag 900 becomes 100, not the
  // nearest limit. With it 900 becomes 400 and 10 becomes 25. A value inside the range, such as
  // 250, is not touched by the flag.
  const struct {
    const char* name;
    uint32_t merge;
    uint64_t value;
    uint64_t after;
  } kCases[] = {
      {"model default", 0, 900, 100},
      {"clamped to the maximum", kDmMergeClampScale, 900, 400},
      {"clamped to the minimum", kDmMergeClampScale, 10, 25},
      {"keep-hidden plays no part for a refused number", kDmMergeReloadDefaults, 900, 100},
      {"allowed value untouched", kDmMergeClampScale, 250, 250},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ModelContext m(WholeText{Join(kTypesModel)});
    // The flags belong to the context's work data and are read during the validation, so they must
    // be set before the call.
    m.ctx.work->mergeFlags = k.merge;
    m.Set(kItmId_vdmScaleH, k.value);
    EXPECT_EQ(DmValidateField(kItmId_vdmScaleH, k.value, &m.ctx), kDmValueAllowed);
    EXPECT_EQ(m.Get(kItmId_vdmScaleH), k.after);
  }
}

TEST(FieldValidation, ClampOfAnotherItemOrWithoutRangeIsTheModelDefault) {
  ModelContext m({
      "*OpenUI *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE: PickOne",
      "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_1_P: \"LONGEDGE\"",
      "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_2_P: \"SHORTEDGE\"",
      "*DefaultQLX_IDC_EDIT_CHOICE_DUPLEXTYPE: IDB_E_DUP_2_P",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE",
      "*OpenUI *QLX_IDC_PRESET_EDIT_SCALEV: Numeric",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEV",
  });
  // The clamp flag stays on for both items, and neither can use it: the duplex type is a list, and
  // vdmScaleV is numeric but has no range.
  m.ctx.work->mergeFlags = kDmMergeClampScale;
  // Value 3 is no option, so the default IDB_E_DUP_2_P is taken. It is written as its stored value
  // 2, not as the option id.
  m.Set(kItmId_vdmDuplexType, 3);
  EXPECT_EQ(DmValidateField(kItmId_vdmDuplexType, 3, &m.ctx), kDmValueAllowed);
  EXPECT_EQ(m.Get(kItmId_vdmDuplexType), 2u) << "the default is a shown value, stored mapped";
  // This feature has neither a range nor a default, so there is nothing to clamp to and the repair
  // ends at 0.
  m.Set(kItmId_vdmScaleV, 900);
  EXPECT_EQ(DmValidateField(kItmId_vdmScaleV, 900, &m.ctx), kDmValueAllowed);
  EXPECT_EQ(m.Get(kItmId_vdmScaleV), 0u);
}

// ---- The repair of the two-block items (landscape pictures in force) ----

// A model that lists only the portrait pictures: in landscape every stored choice is refused.
const std::vector<std::string> kPortraitOnlyModel = {
    "*OpenUI *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE: PickOne",
    "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_1_P: \"LONGEDGE\"",
    "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_2_P: \"SHORTEDGE\"",
    "*DefaultQLX_IDC_EDIT_CHOICE_DUPLEXTYPE: IDB_E_DUP_1_P",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE",
    "*OpenUI *QLX_IDC_EDIT_CHOICE_NUPTYPE: PickOne",
    "*QLX_IDC_EDIT_CHOICE_NUPTYPE: IDList { {IDB_NUP_0_P \"1\"} {IDB_NUP_1_P \"2\"} }",
    "*DefaultQLX_IDC_EDIT_CHOICE_NUPTYPE: IDB_NUP_0_P",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_NUPTYPE",
    "*OpenUI *QLX_IDC_FINISH_CHOICE_STAPLETYPE: PickOne",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_OFF_P: \"NONE\"",
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_A_P: \"LEFTTOP\"",
    "*DefaultQLX_IDC_FINISH_CHOICE_STAPLETYPE: IDB_E_STP_OFF_P",
    "*CloseUI: *QLX_IDC_FINISH_CHOICE_STAPLETYPE",
    "*OpenUI *QLX_IDC_FINISH_CHOICE_PUNCHTYPE: PickOne",
    "*QLX_IDC_FINISH_CHOICE_PUNCHTYPE IDB_E_PUN_OFF_P: \"NONE\"",
    "*QLX_IDC_FINISH_CHOICE_PUNCHTYPE IDB_E_PUN_L_P: \"LEFT2\"",
    "*DefaultQLX_IDC_FINISH_CHOICE_PUNCHTYPE: IDB_E_PUN_OFF_P",
    "*CloseUI: *QLX_IDC_FINISH_CHOICE_PUNCHTYPE",
};

// The model default is a portrait picture: the repair stores its stored value in either
// orientation, never the picture id cut to the field's width (6601 would become 201 in the
// one-byte duplex type, 7000 would become 88 in the staple type).
TEST(FieldValidation, RepairStoresTheDefaultInStoredFormInBothOrientations) {
  // In landscape even a listed choice is refused, because the model has no landscape pictures:
  // duplex type 2 falls to 1, while the same 2 stays in portrait. The other three items default to
  // their first picture, whose stored value is 0. Values such as 99 or 7777 are in no block of the
  // map and take the same path in either orientation.
  const struct {
    const char* name;
    uint32_t item;
    int16_t orientation;
    uint64_t value, after;
  } kCases[] = {
      {"duplex, landscape, a portrait-only choice", kItmId_vdmDuplexType, 2, 2, 1},
      {"duplex, landscape, a value no block knows", kItmId_vdmDuplexType, 2, 99, 1},
      {"duplex, portrait, a value no block knows", kItmId_vdmDuplexType, 1, 99, 1},
      {"duplex, portrait, a listed choice stays", kItmId_vdmDuplexType, 1, 2, 2},
      {"N-up, landscape", kItmId_vdmNUPType, 2, 1, 0},
      {"N-up, landscape, a value no block knows", kItmId_vdmNUPType, 2, 7777, 0},
      {"staple, landscape", kItmId_vdmStapleType, 2, 1, 0},
      {"punch, landscape", kItmId_vdmPunchType, 2, 3, 0},
      {"punch, portrait, a value no block knows", kItmId_vdmPunchType, 1, 250, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ModelContext m(WholeText{Join(kPortraitOnlyModel)});
    // The orientation decides which block of pictures the stored value is matched against, so it
    // has to be set before the field is validated.
    m.Set(kItmId_dmOrientation, static_cast<uint64_t>(k.orientation));
    m.Set(k.item, k.value);
    EXPECT_EQ(DmValidateField(k.item, k.value, &m.ctx), kDmValueAllowed);
    EXPECT_EQ(m.Get(k.item), k.after);
  }
}

// The shipped model lists both pictures of each choice and hides those of the other
// orientation: a stored choice is valid in portrait and landscape, and shows once.
TEST(FieldValidation, SampleTakesTwoBlockChoicesInBothOrientations) {
  ModelContext m(WholeText{ReadBytes(kSamplePath)});
  // Both device options are switched on once and stay on for the whole loop, so whatever the
  // hidden checks below see changing comes from the orientation alone.
  m.Set(kItmId_vdmOutputOption2TypeFinMF, 1);
  m.Set(kItmId_vdmOutputOptionTypePunch, 1);
  // Both option ids are written out because the distance between the two blocks is not the same
  // for every item: the duplex pair 6602 and 6702 is 100 apart, the N-up pair 6217 and 6401 is 184
  // apart.
  const struct {
    uint32_t item;
    uint64_t stored;
    uint32_t portrait, landscape;  // the option ids of the choice
  } kCases[] = {
      {kItmId_vdmDuplexType, 2, 6602, 6702},
      {kItmId_vdmNUPType, 1, 6217, 6401},
      {kItmId_vdmStapleType, 1, 7001, 7101},
      {kItmId_vdmPunchType, 3, 6803, 6903},
  };
  for (uint64_t orientation : {1u, 2u}) {
    m.Set(kItmId_dmOrientation, orientation);
    for (const auto& k : kCases) {
      SCOPED_TRACE(testing::Message() << k.item << " orientation " << orientation);
      m.Set(k.item, k.stored);
      EXPECT_EQ(DmIsFieldValueValid(k.item, k.stored, &m.ctx), kDmValueAllowed);
      const FeatureNode* node = MdlGetEffectiveFeatureNode(k.item, &m.ctx);
      ASSERT_NE(node, nullptr);
      // Exactly one picture of the pair may be hidden at a time. For duplex type 2 that is 6702 in
      // portrait and 6602 in landscape. If both were visible the choice would show twice, and if
      // both were hidden the stored value would be refused.
      EXPECT_EQ(MdlIsOptionHidden(node, k.portrait, &m.ctx) != 0, orientation == 2);
      EXPECT_EQ(MdlIsOptionHidden(node, k.landscape, &m.ctx) != 0, orientation == 1);
    }
  }
}

// A default that no block of the map knows is not stored at all: the field keeps its value
// and the refusal is reported.
TEST(FieldValidation, ADefaultNoBlockKnowsLeavesTheFieldAndIsReported) {
  // The default is an N-up picture listed among the duplex types. The model therefore offers it as
  // an option, but the duplex map has no stored value for it in either block.
  ModelContext m({
      "*OpenUI *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE: PickOne",
      "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_E_DUP_1_P: \"LONGEDGE\"",
      "*QLX_IDC_EDIT_CHOICE_DUPLEXTYPE IDB_NUP_1_P: \"ODD\"",
      "*DefaultQLX_IDC_EDIT_CHOICE_DUPLEXTYPE: IDB_NUP_1_P",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_DUPLEXTYPE",
  });
  for (int16_t orientation : {1, 2}) {
    m.Set(kItmId_dmOrientation, static_cast<uint64_t>(orientation));
    m.Set(kItmId_vdmDuplexType, 19);
    // Setting the fields above may itself leave change marks. They are cleared here so that a mark
    // found afterwards can come from the validation alone.
    m.ClearChangeMarks();
    // Unlike the other repairs, this one ends without an acceptable value in the field, so the
    // refusal reaches the caller. Both orientations must agree, because the unknown default does
    // not depend on the block in force.
    EXPECT_EQ(DmValidateField(kItmId_vdmDuplexType, 19, &m.ctx), kDmValueRefused) << orientation;
    EXPECT_EQ(m.Get(kItmId_vdmDuplexType), 19u) << orientation;
    EXPECT_EQ(m.ChangeState(kItmId_vdmDuplexType), 0u) << orientation;
  }
}

// A refused preset number is kept while it still names a preset (or none); only other values
// fall to preset 0, never to the model's default preset.
TEST(FieldValidation, PresetNumberRule) {
  // The model offers presets 0 and 1 with 1 as its default, so a result of 0 shows that the
  // default was not used. Preset 5 is not offered but stays. The value 0xFFFFFFFB is -5 and
  // 0xFFFFFFB8 is -72 as signed numbers. Both name no preset and become 0, and the clamp flag
  // makes no difference.
  const struct {
    const char* name;
    uint64_t value;
    uint32_t merge;
    uint64_t after;  // stored, as the store reads an i8
  } kCases[] = {
      {"no preset (-1)", 0xFFFFFFFF, 0, 0xFFFFFFFF},
      {"preset 5, not offered", 5, 0, 5},
      {"119 reads as the first user preset", 119, 0, 119},
      {"negative", 0xFFFFFFFB, 0, 0},
      {"negative under the clamp flag", 0xFFFFFFB8, kDmMergeClampScale, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ModelContext m({
        "*OpenUI *QLX_IDC_PRESET_ICONLIST: PickOne",
        "*QLX_IDC_PRESET_ICONLIST IDS_PRESET_ENTRY0: \"0\"",
        "*QLX_IDC_PRESET_ICONLIST IDS_PRESET_ENTRY1: \"1\"",
        "*DefaultQLX_IDC_PRESET_ICONLIST: IDS_PRESET_ENTRY1",
        "*CloseUI: *QLX_IDC_PRESET_ICONLIST",
    });
    m.ctx.work->mergeFlags = k.merge;
    m.Set(kItmId_vdmPresetNo, k.value);
    // The value is read back from the store instead of being passed from the table, so the
    // validation gets it in the form the store gives for a signed one-byte field: -1 arrives as
    // 0xFFFFFFFF.
    EXPECT_EQ(DmValidateField(kItmId_vdmPresetNo, m.Get(kItmId_vdmPresetNo), &m.ctx),
              kDmValueAllowed);
    EXPECT_EQ(m.Get(kItmId_vdmPresetNo), k.after);
  }
}

// The simple forms: hidden options refused without a 4, a mapped list item reports whether the
// map knows the value instead of being repaired, and a feature of unknown type cannot judge.
TEST(FieldValidation, SimpleForms) {
  // The duplex model is extended with a numeric feature that has a range and with one whose type
  // is not recognised, so one context covers every branch of the simple forms tested here.
  ModelContext m(WholeText{Join(kDuplexModel) +
                           Join({"*OpenUI *QLX_IDC_PRESET_EDIT_SCALEH: Numeric",
                                 "*NumericValue: 0 \"3 100 25 400 1 10\"",
                                 "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEH",
                                 "*OpenUI *QLX_IDC_PRESET_EDIT_SCALEV: TypeUnknown",
                                 "*CloseUI: *QLX_IDC_PRESET_EDIT_SCALEV"})});
  ASSERT_NE(m.ctx.modelImage, nullptr);
  m.Set(kItmId_vdmDuplexType, 2);
  // Hidden even while duplex is off: the simple form knows no dependent items.
  EXPECT_EQ(DmIsFieldValueValidSimple(kItmId_vdmDuplexType, 2, &m.ctx), kDmValueRefused);
  EXPECT_EQ(DmIsFieldValueValidSimple(kItmId_vdmDuplexType, 1, &m.ctx), kDmValueAllowed);
  // For a mapped list item the result 1 or 0 only tells whether the map has the value. Hiding
  // plays no part: 2 gives 1 here although the simple check has just refused it as hidden.
  EXPECT_EQ(DmValidateFieldSimple(kItmId_vdmDuplexType, 2, &m.ctx), 1) << "the map knows 2";
  EXPECT_EQ(DmValidateFieldSimple(kItmId_vdmDuplexType, 9, &m.ctx), 0) << "the map has no 9";
  EXPECT_EQ(m.Get(kItmId_vdmDuplexType), 2u) << "mapped list items are not repaired";

  // Under the same clamp flag DmValidateField would store 400 for this value. The simple form goes
  // straight to the model default 100.
  m.Set(kItmId_vdmScaleH, 900);
  m.ctx.work->mergeFlags = kDmMergeClampScale;
  EXPECT_EQ(DmValidateFieldSimple(kItmId_vdmScaleH, 900, &m.ctx), kDmValueAllowed);
  EXPECT_EQ(m.Get(kItmId_vdmScaleH), 100u) << "the simple form ignores the merge flags";

  // The two forms differ for a type they do not recognise: the simple one reports that there is no
  // feature to judge by, the full one lets the value pass. They cannot be swapped for each other
  // without changing this answer.
  EXPECT_EQ(DmIsFieldValueValidSimple(kItmId_vdmScaleV, 5, &m.ctx), kDmValueNoFeature);
  EXPECT_EQ(DmIsFieldValueValid(kItmId_vdmScaleV, 5, &m.ctx), kDmValueAllowed);
  EXPECT_EQ(DmIsFieldValueValidSimple(kItmId_dmDuplex, 1, &m.ctx), kDmValueNoItem);
}

// ---- Public fields ----

TEST(FieldValidation, PublicFieldChecks) {
  using Check = int (*)(uint64_t, DriverContext*);
  // Rows whose two results differ show where the model overrides the built-in rule. Source 260 and
  // quality 300 pass without a model but are not offered by the sample. Paper A4 is the reverse:
  // it needs the model's paper list and is refused without one.
  const struct {
    const char* name;
    Check check;
    uint64_t value;
    int sample, bare;  // with the sample model; without a model (built-in rule)
  } kCases[] = {
      {"source tray 1", DmIsDefaultSourceValid, 1, 1, 1},
      {"source 16", DmIsDefaultSourceValid, 16, 0, 0},
      {"source 260 (listed)", DmIsDefaultSourceValid, 260, 0, 1},
      {"orientation 1", DmIsOrientationValid, 1, 1, 1},
      {"orientation 2", DmIsOrientationValid, 2, 1, 1},
      {"orientation 3", DmIsOrientationValid, 3, 0, 0},
      {"paper A4", DmIsPaperSizeValid, 9, 1, 0},
      {"paper 70", DmIsPaperSizeValid, 70, 0, 0},
      {"quality 600", DmIsPrintQualityValid, 600, 1, 1},
      {"quality 300", DmIsPrintQualityValid, 300, 0, 1},
      {"quality 500", DmIsPrintQualityValid, 500, 0, 0},
      {"duplex 0", DmIsDuplexValid, 0, 0, 0},
      {"duplex 1", DmIsDuplexValid, 1, 1, 1},
      {"duplex 3", DmIsDuplexValid, 3, 1, 1},
      {"duplex 4", DmIsDuplexValid, 4, 0, 0},
      {"colour 2", DmIsColorValid, 2, 1, 1},
      {"colour 3", DmIsColorValid, 3, 0, 0},
      {"TrueType 4", DmIsTTOptionValid, 4, 1, 1},
      {"TrueType 5", DmIsTTOptionValid, 5, 0, 0},
      {"ICM method 4", DmIsIcmMethodValid, 4, 1, 1},
      {"ICM method 5", DmIsIcmMethodValid, 5, 0, 0},
      {"ICM intent 2", DmIsIcmIntentValid, 2, 1, 1},
      {"ICM intent 3", DmIsIcmIntentValid, 3, 0, 0},
      {"media 3", DmIsMediaTypeValid, 3, 1, 1},
      {"media 280 (listed)", DmIsMediaTypeValid, 280, 1, 1},
      {"media 4", DmIsMediaTypeValid, 4, 0, 0},
      {"dither 10", DmIsDitherTypeValid, 10, 1, 1},
      {"dither 5", DmIsDitherTypeValid, 5, 0, 0},
      {"form name", DmIsFormNameValid, 0, 1, 1},
  };
  // Both contexts are shared by all rows, as the checks get their value as an argument. The
  // orientation read after the loop confirms that even the refused orientation 3 has written
  // nothing into the field.
  ModelContext sample(WholeText{ReadBytes(kSamplePath)});
  ASSERT_NE(sample.ctx.modelImage, nullptr);
  ModelContext bare;
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.check(k.value, &sample.ctx), k.sample);
    EXPECT_EQ(k.check(k.value, &bare.ctx), k.bare);
  }
  EXPECT_EQ(sample.Get(kItmId_dmOrientation), 0u) << "a mapped orientation is never reset";
}

// ---- Paper, stamp and macro helpers ----

TEST(FieldValidation, CustomPaperSlots) {
  // The slot is the paper number less 384: 390 gives 6, and 393 gives 9, the last slot. The next
  // number, 394, already gives -1, as do 256, 448 and an ordinary size such as 9. Callers must
  // test for -1 before using the result as an index.
  const struct {
    int32_t paper;
    int32_t slot;
  } kCases[] = {{390, 6}, {384, 0}, {393, 9}, {256, -1}, {448, -1}, {9, -1}, {394, -1}};
  ModelContext m;
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.paper);
    m.Set(kItmId_dmPaperSize, static_cast<uint64_t>(k.paper));
    m.Set(kItmId_vdmOutPaperSize, static_cast<uint64_t>(k.paper));
    EXPECT_EQ(DmGetPaperFreeSizeSlot(&m.ctx), k.slot);
    EXPECT_EQ(DmGetOutPaperFreeSizeSlot(&m.ctx), k.slot);
  }
  // This helper takes the paper number itself and needs no context. Of the two neighbours tested,
  // 1024 means the source size and 1025 does not.
  EXPECT_EQ(DmIsOutPaperSameAsSource(1024), 1);
  EXPECT_EQ(DmIsOutPaperSameAsSource(1025), 0);
}

TEST(FieldValidation, StampIndex) {
  ModelContext m;
  // The id is stored while the watermark function is still off, which must give -1 although an id
  // is there. Once the function is on, the same id comes back unchanged. 40000 is above 32767, so
  // reading the field as a signed 16-bit number would show up as -25536.
  m.Set(kItmId_vdmWmID, 40000);
  EXPECT_EQ(DmGetSelectedStampIndex(&m.ctx), -1);
  m.Set(kItmId_vdmFuncSelectWaterMark, 1);
  EXPECT_EQ(DmGetSelectedStampIndex(&m.ctx), 40000);
}

// Only the eight macros give an index: "no macro" and values the map does not know would name
// quality entries that do not exist.
TEST(FieldValidation, UserMacroIndexNamesOneOfTheEightMacros) {
  // The index is the stored macro less 32, so 32 gives 0, 35 gives 3 and 39 gives 7. The
  // neighbours 31 and 40 check both ends of the range. With the use switch at 0 even the valid
  // macro 35 gives -1.
  const struct {
    uint64_t use, macro;
    int32_t index;
  } kCases[] = {
      {1, 32, 0}, {1, 39, 7}, {1, 35, 3}, {0, 35, -1},
      {1, 160, -1}, {1, 40, -1}, {1, 31, -1}, {1, 5, -1}, {1, 0, -1},
  };
  ModelContext m;
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.use << " " << k.macro);
    // The context is carried over from row to row, so both the switch and the macro are written
    // each time. Otherwise a row would be judged with the switch of the one before.
    m.Set(kItmId_vdmUseUserMacro, k.use);
    m.Set(kItmId_vdmUserPrintMacro, k.macro);
    EXPECT_EQ(DmGetUserMacroIndex(&m.ctx), k.index);
  }
}

}  // namespace

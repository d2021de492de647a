// The sample model's capability rules at work: its Judges read the same-size pseudo-items, so
// the paper-source options of a tray that does not hold the output paper are greyed through
// the evaluator and the real pseudo-item dispatcher.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/items/itm_ids.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_query.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/model/mdl_image_test_util.h"
#include "ui64/engine/common/ui_services.h"

namespace {

using eval_test::ModelContext;
using eval_test::WholeText;
using mdl_image_test::kSamplePath;
using mdl_image_test::ReadBytes;

constexpr uint16_t kTray1Option = 2;  // IDS_BIN_TRAY1
constexpr uint16_t kTray2Option = 3;  // IDS_BIN_TRAY2
constexpr uint16_t kAutoOption = 31007;

TEST(SampleRules, TrayOptionsGreyWhileTheTrayLacksTheOutputPaper) {
  const struct {
    uint64_t outPaper, docPaper, tray1, tray2;
    int grey1, grey2;
  } kCases[] = {
      {9, 9, 9, 8, 0, 1},
      {8, 9, 9, 8, 1, 0},
      {1024, 9, 9, 9, 0, 0},  // same as the document: A4
  };
  MdlTestSetPseudoItemHook(nullptr);  // the real dispatchers
  for (const auto& k : kCases) {
    ModelContext m(WholeText{ReadBytes(kSamplePath)});
    ASSERT_NE(m.ctx.modelImage, nullptr);
    m.Set(kItmId_vdmOutPaperSize, k.outPaper);
    m.Set(kItmId_dmPaperSize, k.docPaper);
    m.Set(kItmId_vdmTray1Paper, k.tray1);
    m.Set(kItmId_vdmTray2Paper, k.tray2);
    const FeatureNode* node = MdlGetFeatureNode(kItmId_dmDefaultSource, &m.ctx);
    ASSERT_NE(node, nullptr);
    SCOPED_TRACE(k.outPaper);
    EXPECT_EQ(MdlIsOptionGrayed(node, kTray1Option, &m.ctx), k.grey1);
    EXPECT_EQ(MdlIsOptionGrayed(node, kTray2Option, &m.ctx), k.grey2);
    EXPECT_EQ(MdlIsOptionGrayed(node, kAutoOption, &m.ctx), 0);
    // The same answer through a page control, kept in its grey bits.
    ControlDesc control{};
    control.uiNumber = static_cast<int16_t>(MdlImgRead<ImgFeature>(node).uiItem);
    control.feature = node;
    control.controlId = kTray2Option;
    EXPECT_EQ(MdlGetControlGrayState(&m.ctx, nullptr, &control), k.grey2);
    EXPECT_EQ((control.state >> 2) & 3, k.grey2);
  }
}

}  // namespace

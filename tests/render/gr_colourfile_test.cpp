// Colour-matching file names of the job header: the tables by model, mode, media and drawing
// object, the user profile, the path limit, and the two kinds' dispatch.
#include <string>

#include "common/items/itm_ids.h"
#include "gr64/gr_colourfile.h"
#include "tests/model/mdl_eval_fixture.h"
#include "ui64/pages/common/pg_services.h"

namespace {

using eval_test::ModelContext;

// One feature with variants for the drawing objects: base 0 text, 1 lines, 5 and 7 images.
std::string ColourModel() {
  // Each pass writes one complete feature block with the base as a suffix of the keyword, so " 5"
  // gives "*QLX_DriverFileName 5". The option command wraps the value in square brackets, which is
  // why each non-empty result below is bracketed.
  std::string text = "*FileVersion: 7.60\r\n";
  for (const char* base : {"", " 1", " 5", " 7"}) {
    text += std::string("*OpenUI *QLX_DriverFileName") + base + ": String\r\n*StringValue: 8 ASCII\r\n" +
            "*OptionCommand: { \"[\" \"]\" }\r\n*CloseUI: *QLX_DriverFileName\r\n";
  }
  return text;
}

class ColourFileTest : public ::testing::Test {
 protected:
  // The directory is copied as bare characters with its closing backslash, so the terminator has
  // to be written separately.
  ColourFileTest() : m_(eval_test::WholeText{ColourModel()}) {
    m_.ctx.modelRecord = &record_;
    std::u16string directory = u"C:\\drv\\";
    std::copy(directory.begin(), directory.end(), m_.ctx.work->driverDirectory);
    m_.ctx.work->driverDirectory[directory.size()] = 0;
  }
  // Members are destroyed in reverse order, so record_ goes before m_. Clearing the pointer first
  // keeps the context from holding the address of a dead record.
  ~ColourFileTest() override { m_.ctx.modelRecord = nullptr; }

  std::string Run101(uint16_t base) { return Text(base, GrColourFileKind101); }
  std::string Run102(uint16_t base) { return Text(base, GrColourFileKind102); }
  // Runs one kind on the variant for the given base with a fresh sink and returns the text. The
  // sink's own count must match the text length, also when nothing is written.
  std::string Text(uint16_t base, void (*kind)(DriverContext*, const FeatureNode*, GrTextSink*)) {
    const FeatureNode* feature = MdlFindFeatureVariantByItem(ui_, base, &m_.ctx);
    EXPECT_NE(feature, nullptr) << base;
    std::string out;
    GrTextSink sink{&out, 0, false};
    kind(&m_.ctx, feature, &sink);
    EXPECT_EQ(sink.count, out.size());
    return out;
  }

  // The tables fill this by position. {144, 1, 0, 1, 0, 2, 0} is model 144, colour machine, adjust
  // mode 0, matching mode 1, object mode 0, media 2, base 0.
  struct State {
    uint32_t model;
    uint64_t colour, adjust, mode, object, media;
    uint16_t base;
  };
  // Only the object item belonging to the base is written; the other two keep what an earlier case
  // left there.
  void Apply(const State& s) {
    record_.modelNumber = s.model;
    m_.Set(kItmId_vdmMachineTypeColor, s.colour);
    m_.Set(kItmId_vdmAdjustMode, s.adjust);
    m_.Set(kItmId_vdmColorMatchingMode, s.mode);
    m_.Set(kItmId_vdmMediaType, s.media);
    // Bases 5 and 7 both end up at the image item.
    uint32_t object = s.base == 0 ? kItmId_wdmColorMatchingText
                      : s.base == 1 ? kItmId_wdmColorMatchingLine
                                    : kItmId_wdmColorMatchingImage;
    m_.Set(object, s.object);
  }

  ModelContext m_;
  ModelRecord record_{};
  // The initialiser uses m_.ctx, so this must stay declared after m_.
  uint16_t ui_ = static_cast<uint16_t>(ItmFindById(&m_.ctx, kItmId_wdmDriverFileName)->uiNumber);
};

TEST_F(ColourFileTest, Kind101ByModelModeMediaAndObject) {
  struct Case {
    State state;
    const char* expected;
  };
  // With adjust mode 1 the object's own mode replaces the general one. The row with general mode
  // 9, text mode 1 and media 2 gives QX99C153, just like the first row with general mode 1.
  const Case cases[] = {
      {{144, 1, 0, 1, 0, 2, 0}, "[C:\\drv\\QX99C153.vcm]"},
      {{144, 1, 0, 1, 0, 0, 0}, "[C:\\drv\\QX99C151.vcm]"},
      {{144, 1, 0, 2, 0, 0, 0}, "[C:\\drv\\QX99C152.vcm]"},
      {{144, 1, 0, 1, 0, 0, 5}, "[C:\\drv\\QX99C152.vcm]"},  // every image object: 152/154
      {{144, 1, 1, 1, 131, 0, 0}, ""},                       // per object: text mode 131
      {{144, 1, 1, 9, 1, 2, 0}, "[C:\\drv\\QX99C153.vcm]"},  // per object: text mode 1
      {{144, 1, 0, 0, 0, 0, 0}, ""},
      {{144, 0, 0, 1, 0, 0, 0}, ""},                         // not a colour machine
      {{130, 1, 0, 1, 0, 2, 0}, "[C:\\drv\\QX80C153.vcm]"},
      {{131, 1, 0, 2, 0, 0, 0}, "[C:\\drv\\QX81C152.vcm]"},
      {{143, 1, 0, 2, 0, 0, 0}, "[C:\\drv\\]"},              // unlisted mode: the directory alone
      {{143, 1, 0, 128, 0, 0, 0}, "[C:\\drv\\QX85C151.vcm]"},
      {{137, 1, 0, 5, 0, 0, 7}, "[C:\\drv\\QX82C152.vcm]"},  // image object: mode becomes 2
      {{137, 1, 0, 130, 0, 2, 1}, "[C:\\drv\\QX82C153.vcm]"},
      {{141, 1, 0, 131, 0, 0, 0}, ""},
      {{188, 1, 0, 1, 0, 0, 0}, "[C:\\drv\\QX96C151.vcm]"},
  };
  for (const Case& c : cases) {
    // Media, adjust and object modes are not in the trace, so the first two rows carry the same
    // label and differ only in the expected name.
    SCOPED_TRACE(std::to_string(c.state.model) + " mode " + std::to_string(c.state.mode) +
                 " base " + std::to_string(c.state.base));
    Apply(c.state);
    EXPECT_EQ(Run101(c.state.base), c.expected);
  }
}

TEST_F(ColourFileTest, Kind102ByMode) {
  struct Case {
    State state;
    const char* expected;
  };
  // Media stays 0 here, so the name turns on model, mode and base. Mode 128 on model 144 gives 153
  // for text but 151 for lines.
  const Case cases[] = {
      {{144, 1, 0, 2, 0, 0, 0}, "[C:\\drv\\QX99C152.vcm]"},
      {{144, 1, 0, 6, 0, 0, 0}, "[C:\\drv\\QX99C153.vcm]"},
      {{144, 1, 0, 32, 0, 0, 0}, "[C:\\drv\\QX99C151.vcm]"},  // no 15H in the default row
      {{144, 1, 0, 128, 0, 0, 0}, "[C:\\drv\\QX99C153.vcm]"},
      {{144, 1, 0, 128, 0, 0, 1}, "[C:\\drv\\QX99C151.vcm]"},
      {{144, 1, 0, 129, 0, 0, 0}, "[C:\\drv\\QX99C152.vcm]"},
      {{144, 1, 0, 131, 0, 0, 0}, ""},
      {{144, 1, 0, 130, 0, 0, 5}, ""},  // an image object of another base than 3
      {{144, 1, 1, 9, 0, 0, 1}, ""},    // per object: lines mode 0
      {{144, 0, 0, 2, 0, 0, 0}, ""},
      {{143, 1, 0, 32, 0, 0, 0}, "[C:\\drv\\QX85C15H.vcm]"},
      {{160, 1, 0, 36, 0, 0, 0}, "[C:\\drv\\QX8EC15H.vcm]"},
      {{170, 1, 0, 37, 0, 0, 0}, "[C:\\drv\\QX8BC15B.vcm]"},
      {{181, 1, 0, 2, 0, 0, 0}, "[C:\\drv\\QX94C050.dat]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state.model) + " mode " + std::to_string(c.state.mode) +
                 " base " + std::to_string(c.state.base));
    Apply(c.state);
    EXPECT_EQ(Run102(c.state.base), c.expected);
  }
}

TEST_F(ColourFileTest, APathOverTheLimitWritesNothing) {
  Apply({144, 1, 0, 1, 0, 0, 0});
  std::u16string directory = u"C:\\" + std::u16string(244, u'd') + u"\\";  // 248 + 12 = 260
  std::copy(directory.begin(), directory.end(), m_.ctx.work->driverDirectory);
  m_.ctx.work->driverDirectory[directory.size()] = 0;
  // The two extra characters are the brackets, which do not count towards the path limit.
  EXPECT_EQ(Run101(0).size(), 2u + 260u);
  // One more character after the drive makes the path 249 + 12 = 261.
  directory.insert(3, u"e");
  std::copy(directory.begin(), directory.end(), m_.ctx.work->driverDirectory);
  // The longer directory has overwritten the old terminator at index 248 with its backslash.
  m_.ctx.work->driverDirectory[directory.size()] = 0;
  EXPECT_EQ(Run101(0), "");
}

TEST_F(ColourFileTest, OnlyTheTwoColourKindsAreAnswered) {
  Apply({144, 1, 0, 1, 0, 2, 0});
  // A copy of the row, so changing its kind leaves the settings table alone.
  SettingItem row = *ItmFindById(&m_.ctx, kItmId_wdmDriverFileName);
  const FeatureNode* feature = MdlFindFeatureVariantByItem(ui_, 0, &m_.ctx);
  for (uint64_t kind : {uint64_t{101}, uint64_t{102}, uint64_t{5}}) {
    row.textKind = kind;
    std::string out;
    GrTextSink sink{&out, 0, false};
    // The result is 1 for a kind that was answered and 0 for one that was not.
    EXPECT_EQ(GrExpandColourFile(&m_.ctx, &row, 0, feature, &sink), kind == 5 ? 0 : 1) << kind;
    EXPECT_EQ(out.empty(), kind == 5) << kind;
  }
}

// A user profile never falls back to a driver file. The profile-file edit's page (4011) is
// not in this build's page tables yet, so there is no path to write.
TEST_F(ColourFileTest, UserProfileWithoutItsEditWritesNothing) {
  for (uint64_t mode : {uint64_t{200}, uint64_t{205}, uint64_t{215}}) {
    Apply({144, 1, 0, mode, 0, 0, 0});
    // Confirms the precondition, so the empty text comes from the lacking edit.
    EXPECT_EQ(PgGetCmmFileEdit(&m_.ctx), nullptr);
    EXPECT_EQ(Run102(0), "") << mode;
  }
  Apply({144, 1, 1, 0, 210, 0, 1});  // per object: the lines' mode
  EXPECT_EQ(Run102(1), "");
}

}  // namespace

// The device-mode calls as an application makes them: which recipe each flag value runs, the
// copy into the caller's buffer of exactly the documented size, and device modes handed in
// that are refused without touching the handle's settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "exclude/api_devmode.h"
#include "tests/api/api_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

constexpr int32_t kSize = VRAXAPI_DEVMODE_COPY_SIZE;
constexpr DWORD kFieldCopies = 0x100;
constexpr DWORD kFieldPaperSize = 0x2;
constexpr DWORD kFieldPaperLength = 0x4;
constexpr DWORD kFieldPaperWidth = 0x8;
constexpr int16_t kChangedCopies = 7;

// A handle on the sample printer at level 16, so the last error is kept.
class ApiDevmodeTest : public ApiLibraryTest {
 protected:
  void SetUp() override {
    ApiLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    h_ = EnableAtLevel(VRAXAPI_LEVEL_MAX);
    ASSERT_NE(h_, 0u);
  }

  // The handle's device mode after a re-validation.
  std::vector<uint8_t> Current() {
    std::vector<uint8_t> dm(kSize);
    EXPECT_EQ(getDevmode_(h_, 0x4, dm.data()), kSize);
    return dm;
  }
  static DEVMODEW* Public(std::vector<uint8_t>& dm) {
    return reinterpret_cast<DEVMODEW*>(dm.data());
  }
  int16_t Copies() {
    std::vector<uint8_t> dm = Current();
    return Public(dm)->dmCopies;
  }
  // Merges the handle's own device mode with dmCopies changed.
  void MergeCopies(int16_t copies) {
    std::vector<uint8_t> dm = Current();
    Public(dm)->dmCopies = copies;
    Public(dm)->dmFields |= kFieldCopies;
    ASSERT_EQ(getDevmodeEx_(h_, 0x8, nullptr, dm.data()), kSize);
    ASSERT_EQ(Copies(), copies);
  }

  VRAXAPI_HANDLE h_ = 0;
};

// The first recipe bit decides: 0x1 and 0x2 rebuild (a merged change is gone), 0x4 keeps the
// handle's settings; without a recipe bit the call fails with last error 1 and changes nothing.
TEST_F(ApiDevmodeTest, FlagsChooseTheRecipe) {
  std::vector<uint8_t> fresh(kSize);
  ASSERT_EQ(getDevmode_(h_, 0x1, fresh.data()), kSize);
  const int16_t default_copies = Public(fresh)->dmCopies;
  ASSERT_NE(default_copies, kChangedCopies);

  struct Case {
    int32_t flags;
    int32_t result;
    int32_t lastError;
    bool rebuilt;
  };
  const Case cases[] = {
      {0x1, kSize, 0, true},   {0x3, kSize, 0, true},   {0x2, kSize, 0, true},
      {0x6, kSize, 0, true},   {0x12, kSize, 0, true},  {0x11, kSize, 0, true},
      {0x4, kSize, 0, false},  {0x64, kSize, 0, false}, {0x10, -1, 1, false},
      {0x0, -1, 1, false},     {0x8, -1, 1, false},     {0x60, -1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    MergeCopies(kChangedCopies);
    std::vector<uint8_t> out(kSize, 0xCD);
    EXPECT_EQ(getDevmode_(h_, c.flags, out.data()), c.result);
    if (c.result > 0) {
      EXPECT_EQ(getLastError_(h_), c.lastError);
      EXPECT_EQ(Public(out)->dmCopies, c.rebuilt ? default_copies : kChangedCopies);
    } else {
      EXPECT_EQ(getLastError_(h_), c.lastError);
      EXPECT_EQ(out, std::vector<uint8_t>(kSize, 0xCD)) << "nothing copied on failure";
      EXPECT_EQ(Copies(), kChangedCopies);
    }
  }
}

// The copy is exactly the documented size of the public header and never runs past it; a NULL
// buffer only answers the size.
TEST_F(ApiDevmodeTest, CopyFillsExactlyTheDocumentedSize) {
  EXPECT_EQ(getDevmode_(h_, 0x4, nullptr), kSize);
  EXPECT_EQ(getDevmodeEx_(h_, 0x4, nullptr, nullptr), kSize);
  constexpr size_t kGuard = 64;
  std::vector<uint8_t> out(kSize + kGuard, 0xCD);
  ASSERT_EQ(getDevmode_(h_, 0x4, out.data()), kSize);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + kSize, out.end()),
            std::vector<uint8_t>(kGuard, 0xCD));
  EXPECT_EQ(Public(out)->dmSize, kDmPublicSize);
  EXPECT_EQ(Public(out)->dmDriverExtra, kDmPrivateSize);
}

// A device mode handed in is merged only when it is a whole device mode of this driver;
// anything else is refused with its code and the settings stay as they were.
TEST_F(ApiDevmodeTest, MergeRefusesWhatIsNotAWholeDeviceModeOfThisDriver) {
  MergeCopies(kChangedCopies);
  const std::vector<uint8_t> before = Current();
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"public part only", [](std::vector<uint8_t>& dm) { Public(dm)->dmDriverExtra = 0; }},
      {"older public size", [](std::vector<uint8_t>& dm) { Public(dm)->dmSize = 188; }},
      {"larger private part", [](std::vector<uint8_t>& dm) { Public(dm)->dmDriverExtra = 4000; }},
      {"another driver's", [](std::vector<uint8_t>& dm) { dm[kDmOffSignature] = 'X'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> dm = before;
    Public(dm)->dmCopies = 3;
    c.spoil(dm);
    std::vector<uint8_t> out(kSize, 0xCD);
    EXPECT_EQ(getDevmodeEx_(h_, 0x8, out.data(), dm.data()), -1);
    EXPECT_EQ(getLastError_(h_), VRAXAPI_ERR_NULL_RECORD);
    EXPECT_EQ(out, std::vector<uint8_t>(kSize, 0xCD));
    EXPECT_EQ(Current(), before);
  }
  EXPECT_EQ(getDevmodeEx_(h_, 0x8, nullptr, nullptr), -1);
  EXPECT_EQ(getLastError_(h_), VRAXAPI_ERR_NULL_RECORD);
  // Flags that are neither a recipe nor exactly 8.
  for (int32_t flags : {0x0, 0x10, 0x18, 0x48}) {
    SCOPED_TRACE(flags);
    std::vector<uint8_t> dm = before;
    EXPECT_EQ(getDevmodeEx_(h_, flags, nullptr, dm.data()), -1);
    EXPECT_EQ(getLastError_(h_), VRAXAPI_ERR_DEVMODE_FLAGS);
  }
  EXPECT_EQ(Current(), before);
}

TEST_F(ApiDevmodeTest, QualityCallsAnswerOneForAHandleAndZeroWithout) {
  EXPECT_EQ(saveQuality_(h_), 1);
  EXPECT_EQ(restoreQuality_(h_), 1);
  ASSERT_EQ(disable_(h_), 1);
  for (VRAXAPI_HANDLE h : {VRAXAPI_HANDLE{0}, h_}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(saveQuality_(h), 0);
    EXPECT_EQ(restoreQuality_(h), 0);
    EXPECT_EQ(getDevmode_(h, 0x1, nullptr), -1);
    EXPECT_EQ(getDevmodeEx_(h, 0x8, nullptr, nullptr), -1);
  }
}

// The merge step keeps a custom paper length and width of the device mode it merges when
// both their dmFields bits are set, and marks them instead of the paper size; without both
// bits the merge decides alone.
TEST_F(ApiModelContext, MergeStepKeepsACustomPaperOfTheDeviceMode) {
  struct Case {
    DWORD fields;
    bool kept;
  };
  const Case cases[] = {
      {kFieldPaperLength | kFieldPaperWidth, true},
      {kFieldPaperLength, false},
      {kFieldPaperWidth, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::vector<uint8_t> dm(ctx_->settings, ctx_->settings + kSize);
    DEVMODEW* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    const int16_t length = pub->dmPaperLength;
    pub->dmFields = (pub->dmFields & ~(kFieldPaperLength | kFieldPaperWidth)) | c.fields;
    pub->dmPaperLength = 2100;
    pub->dmPaperWidth = 1480;
    ASSERT_EQ(ApiMergeAndValidate(ctx_, pub), 1);
    const DEVMODEW* now = DmGetDevmode(ctx_);
    if (c.kept) {
      EXPECT_EQ(now->dmPaperLength, 2100);
      EXPECT_EQ(now->dmPaperWidth, 1480);
      EXPECT_EQ(now->dmFields & (kFieldPaperLength | kFieldPaperWidth | kFieldPaperSize),
                kFieldPaperLength | kFieldPaperWidth);
    } else {
      EXPECT_EQ(now->dmPaperLength, length);
    }
    ASSERT_EQ(ApiMergeAndValidate(ctx_, nullptr), 1);  // back to the paper of the settings
  }
}

// The check that runs before anything of a device mode handed in is read beyond its sizes.
TEST_F(ApiModelContext, IncomingDeviceModeCheck) {
  std::vector<uint8_t> own(ctx_->settings, ctx_->settings + kSize);
  EXPECT_EQ(ApiCheckIncomingDevmode(own.data()), VRAXAPI_ERR_NONE);
  EXPECT_EQ(ApiCheckIncomingDevmode(nullptr), VRAXAPI_ERR_NULL_RECORD);
  struct Case {
    size_t offset;
    uint16_t value;
  };
  const Case cases[] = {
      {offsetof(DEVMODEW, dmSize), 188},        {offsetof(DEVMODEW, dmSize), 212},
      {offsetof(DEVMODEW, dmSize), 0xFFFF},     {offsetof(DEVMODEW, dmDriverExtra), 0},
      {offsetof(DEVMODEW, dmDriverExtra), 1015}, {offsetof(DEVMODEW, dmDriverExtra), 1017},
      {kDmOffSignature, 0x5858},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> dm = own;
    memcpy(dm.data() + c.offset, &c.value, sizeof c.value);
    EXPECT_EQ(ApiCheckIncomingDevmode(dm.data()), VRAXAPI_ERR_NULL_RECORD);
  }
}

}  // namespace
}  // namespace api_test

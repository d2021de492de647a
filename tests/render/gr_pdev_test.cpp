// The PDEV's life: enable (and every way it can fail), reset inside a document, disable, and
// the check every hook makes before it reads a PDEV.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "gr64/gr_blit.h"
#include "gr64/gr_brush.h"
#include "gr64/gr_document.h"
#include "gr64/gr_escape.h"
#include "gr64/gr_fontquery.h"
#include "gr64/gr_glyph.h"
#include "gr64/gr_path.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_surface.h"
#include "gr64/gr_text.h"
#include "tests/render/render_fixture.h"
#include "tests/support/build_paths.h"

namespace vrax_render_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The copy is raw and shallow: it shows a change to a field, a stored pointer or the inline
// writer, but not to the memory those pointers lead to. Compare snapshots of the same PDEV only,
// since two PDEVs differ in their pointers.
Bytes Snapshot(const GrPdev* pdev) {
  auto* p = reinterpret_cast<const uint8_t*>(pdev);
  return Bytes(p, p + sizeof(GrPdev));
}

// Contexts in use: live ones not parked in a reuse table (a released context may be parked).
int32_t ContextsInUse() { return EnvGetLiveContextCount() - EnvCountCachedContexts(0); }

// Size and buffer are separate arguments so that a case can claim a GDIINFO size while passing no
// buffer. Both records are locals and are gone on return, so callers judge the result by the
// pointer and the last error. A non-null result belongs to the caller, who must either add it to
// pdevs_ or disable it.
DHPDEV Enable(HANDLE printer, DEVMODEW* devmode, ULONG gdi_size = sizeof(GDIINFO),
              bool with_gdi = true) {
  GDIINFO gdi{};
  DEVINFO devinfo{};
  return DrvEnablePDEV(devmode, nullptr, 0, nullptr, gdi_size,
                       with_gdi ? reinterpret_cast<ULONG*>(&gdi) : nullptr, sizeof devinfo,
                       &devinfo, nullptr, nullptr, printer);
}

// The pool frees only its own blocks, wherever they are in its list, and everything at the end.
TEST(GrPool, FreesOnlyItsOwnBlocks) {
  GrPool* pool = GrPoolCreate();
  ASSERT_NE(pool, nullptr);
  GrPool* other = GrPoolCreate();
  ASSERT_NE(other, nullptr);
  void* blocks[3];
  for (void*& b : blocks) {
    // 13 is not a multiple of 8, so blocks laid end to end without rounding would fail the
    // alignment check below. Filling all 13 bytes also lets a memory checker catch a block that
    // came out too short.
    b = GrPoolAlloc(pool, 13);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    std::memset(b, 0xAB, 13);
  }
  void* foreign = GrPoolAlloc(other, 8);
  EXPECT_EQ(GrPoolCountBlocks(pool), 3u);
  // With three blocks, the second is in the middle whether the pool links new blocks at the front
  // or at the back, so this takes the unlink path that has neighbours on both sides.
  GrPoolFree(pool, blocks[1]);  // the middle of the list
  EXPECT_EQ(GrPoolCountBlocks(pool), 2u);
  GrPoolFree(pool, foreign);  // another pool's block: ignored, still usable
  // This is the address of the local array, with no pool bookkeeping in front of it. The pool has
  // to find a block by looking through its own list, not by reading a header before the pointer.
  GrPoolFree(pool, &blocks);  // not a block at all
  GrPoolFree(pool, nullptr);
  GrPoolFree(nullptr, blocks[0]);
  EXPECT_EQ(GrPoolCountBlocks(pool), 2u);
  EXPECT_EQ(GrPoolCountBlocks(other), 1u);
  // Writing to the block after the wrong pool was asked to free it shows that the memory still
  // belongs to the other pool.
  std::memset(foreign, 0, 8);
  EXPECT_EQ(GrPoolAlloc(pool, (size_t{1} << 30) + 1), nullptr);  // refused, not wrapped
  GrPoolDestroy(pool);  // the two left go with the head
  GrPoolDestroy(other);
}

TEST(GrPool, ArmedFailureHitsTheNthAllocationOnly) {
  GrPool* pool = GrPoolCreate();
  ASSERT_NE(pool, nullptr);
  // The count starts at the next allocation: with 2 armed, the first succeeds, the second fails
  // and the third succeeds again. The failure disarms itself once it has struck, and the two
  // blocks counted at the end are the first and the third.
  GrPoolFailAfter(2);
  EXPECT_NE(GrPoolAlloc(pool, 4), nullptr);
  EXPECT_EQ(GrPoolAlloc(pool, 4), nullptr);
  EXPECT_NE(GrPoolAlloc(pool, 4), nullptr);
  EXPECT_EQ(GrPoolCountBlocks(pool), 2u);
  GrPoolDestroy(pool);
}

TEST_F(RenderTest, EnabledPdevIsReadyBeforeItsFirstPage) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(GrIsValidPdev(pdev), 1);
  EXPECT_NE(pdev->context, nullptr);
  // No device mode means no copy, so code that reads this field has to allow for null.
  EXPECT_EQ(pdev->devmodeCopy, nullptr);
  EXPECT_EQ(pdev->printer, printer_);
  EXPECT_EQ(pdev->writer.printer, printer_);
  EXPECT_EQ(pdev->writer.pdev, pdev);
  EXPECT_NE(pdev->clipCache, nullptr);
  // 276 is the size of the plain wide OSVERSIONINFOW: five 4-byte fields (20) and 128 two-byte
  // characters (256).
  EXPECT_EQ(pdev->osVersion.dwOSVersionInfoSize, 276u);
  // A reservation before any page lands in the emptied inline chunk.
  EXPECT_EQ(GrReserveCommand(&pdev->writer, 8), pdev->writer.inlineChunk.data);
}

TEST_F(RenderTest, EnableCopiesTheDeviceModeWithItsPrivatePart) {
  // The 40 bytes past the public record stand for the driver's private part. A copy that took only
  // dmSize bytes would lose them.
  std::vector<uint8_t> buffer(sizeof(DEVMODEW) + 40, 0);
  // The bytes step by 7 modulo 256, so neighbours differ and a shifted or short copy shows up. The
  // size fields are written after this fill, because the fill would overwrite them.
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7);
  auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
  devmode->dmSize = sizeof(DEVMODEW);
  devmode->dmDriverExtra = 40;
  auto* pdev = static_cast<GrPdev*>(Enable(printer_, devmode));
  ASSERT_NE(pdev, nullptr) << GetLastError();
  // Handed to the fixture before the remaining checks, so that a failing assertion below still
  // leaves the PDEV to be disabled at teardown.
  pdevs_.push_back(pdev);
  ASSERT_NE(pdev->devmodeCopy, nullptr);
  // The PDEV must hold its own copy, because the caller's buffer may be gone while the PDEV is
  // still in use.
  EXPECT_NE(static_cast<void*>(pdev->devmodeCopy), static_cast<void*>(devmode));
  EXPECT_EQ(std::memcmp(pdev->devmodeCopy, buffer.data(), buffer.size()), 0);
}

TEST_F(RenderTest, EnableRefusesWhatItCannotReadSafely) {
  int32_t contexts = ContextsInUse();
  struct Case {
    const char* name;
    uint16_t dmSize;  // 0: no device mode
    ULONG gdiSize;
    bool withGdi;
  };
  // The first two sizes lie just outside the accepted range. In DEVMODEW the device name takes 64
  // bytes and four two-byte fields follow, ending with dmDriverExtra at byte 72, so 71 bytes cut
  // that field in half. The other limit is one byte more than the whole record.
  const Case cases[] = {
      {"device mode below the oldest size", 71, sizeof(GDIINFO), true},
      {"device mode larger than the record", sizeof(DEVMODEW) + 1, sizeof(GDIINFO), true},
      {"GDIINFO size without a buffer", 0, sizeof(GDIINFO), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DEVMODEW devmode{};
    devmode.dmSize = c.dmSize;
    SetLastError(0);
    // A dmSize of 0 turns into a null device mode, so in the last case the missing GDIINFO buffer
    // is the one thing left to refuse.
    EXPECT_EQ(Enable(printer_, c.dmSize ? &devmode : nullptr, c.gdiSize, c.withGdi), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A refused enable must not keep an environment context, whichever argument was wrong.
    EXPECT_EQ(ContextsInUse(), contexts);
  }
}

TEST_F(RenderTest, EnableFailsWithoutTheLibrarysProcessAttach) {
  EnvProcessDetach();
  SetLastError(0);
  EXPECT_EQ(Enable(printer_, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // The attach state is shared by the whole process, so it is put back for the teardown and the
  // tests after this one. The checks above are EXPECTs and do not return early, so this line is
  // reached even when they fail.
  EnvProcessAttach(reinterpret_cast<HINSTANCE>(&fake_));
}

// Every allocation of the enable path is failed in turn: each failure answers null and leaves
// no context in use (and, under the sanitiser, no memory).
TEST_F(RenderTest, EveryFailedAllocationOfEnableReleasesWhatWasMade) {
  DEVMODEW devmode{};
  devmode.dmSize = sizeof(DEVMODEW);
  int32_t contexts = ContextsInUse();
  int n = 1;
  // Each round arms the failure one allocation later. Once n is past the last allocation of the
  // enable path, the failure is not reached, enable succeeds and the loop ends; the bound of 50
  // stops it if that never happens.
  for (;; ++n) {
    ASSERT_LT(n, 50) << "enable never succeeded";
    GrPoolFailAfter(n);
    DHPDEV pdev = Enable(printer_, &devmode);
    // Disarmed before the result is looked at: in the successful round the failure has not struck
    // yet and would otherwise hit some later, unrelated allocation.
    GrPoolFailAfter(0);
    if (pdev) {
      DrvDisablePDEV(pdev);
      break;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << n;
    EXPECT_EQ(ContextsInUse(), contexts) << n;
  }
  EXPECT_GE(n, 4);  // pool, PDEV, device-mode copy, clip cache at least
}

TEST_F(RenderTest, ContextFailureFailsEnable) {
  int32_t contexts = ContextsInUse();
  // Step 1 arms a failure inside the making of the context, and 0 disarms it again right after the
  // call so that later enables are not affected.
  EnvFailContextStep(1);
  EXPECT_EQ(Enable(printer_, nullptr), nullptr);
  EnvFailContextStep(0);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(ContextsInUse(), contexts);
}

// Holds two enabled PDEVs, the pair a reset works on. The document state is written straight into
// the old one's fields, so these tests depend on the reset alone and not on the document hooks.
class ResetTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    old_ = EnablePdev();
    new_ = EnablePdev();
    ASSERT_TRUE(old_ && new_);
  }
  // A document in progress on the old PDEV: bound writer with 100 bytes pending, a job name,
  // colour handles, a glyph page counter.
  void StartDocument() {
    old_->flags = kGrFlagInDocument;
    old_->pageCount = 3;
    old_->jobId = 7;
    // Seven bytes hold the six letters and the terminator, while jobNameLength counts the letters
    // alone. The block comes from the old PDEV's pool and so goes when that PDEV goes, which is
    // why a reset needs a copy of it.
    auto* name = static_cast<char*>(GrPoolAlloc(old_->pool, 7));
    std::memcpy(name, "Report", 7);
    old_->jobName = name;
    old_->jobNameLength = 6;
    BindFake(old_->writer);
    // Reserving the bytes leaves them pending in the command buffer. Nothing reaches the fake
    // spooler until something flushes, which gives the reset real data to save.
    std::memset(GrReserveCommand(&old_->writer, 100), 0x33, 100);
    old_->glyphPageCounter = 5;
    // The two handles are addresses of fixture members, used as distinct non-null values that the
    // tests can recognise after the move.
    old_->colorTransform = reinterpret_cast<HANDLE>(&transform_);
    old_->colorProfile = reinterpret_cast<HANDLE>(&profile_);
  }
  GrPdev* old_ = nullptr;
  GrPdev* new_ = nullptr;
  int transform_ = 0;
  int profile_ = 0;
};

TEST_F(ResetTest, OutsideADocumentNothingChanges) {
  // The whole record of both PDEVs is compared, so even a flag or counter touched on the way to
  // the TRUE answer would fail the test.
  Bytes old_before = Snapshot(old_);
  Bytes new_before = Snapshot(new_);
  EXPECT_TRUE(DrvResetPDEV(old_, new_));
  EXPECT_EQ(Snapshot(old_), old_before);
  EXPECT_EQ(Snapshot(new_), new_before);
}

TEST_F(ResetTest, InsideADocumentTheJobMovesToTheNewPdev) {
  StartDocument();
  // The raster mode of the new PDEV decides whether the job strings are carried over;
  // AVectorPdevDoesNotTakeTheJobStrings leaves it as enable set it and expects no copy.
  new_->rasterMode = 1;
  // Both arrays are compared in full further down, 9 and 193 bytes, so the zeros after the text
  // have to arrive as well as the text.
  char user_code[9] = "1234";
  char password[193] = "not-a-real-secret";
  ItmSetValue(old_->context, kItmId_vdmUserCode, reinterpret_cast<uintptr_t>(user_code));
  ItmSetValue(old_->context, kItmId_wdmAuthenticationPassword,
              reinterpret_cast<uintptr_t>(password));
  // Counted before the reset so that the check below can show exactly one block was added to the
  // new pool, the copied job name.
  uint32_t new_blocks = GrPoolCountBlocks(new_->pool);

  ASSERT_TRUE(DrvResetPDEV(old_, new_));
  EXPECT_EQ(new_->pageCount, 3);
  EXPECT_EQ(new_->jobId, 7u);
  EXPECT_EQ(new_->flags & (kGrFlagInDocument | kGrFlagContinuedAfterReset),
            kGrFlagInDocument | kGrFlagContinuedAfterReset);
  EXPECT_NE(old_->flags & kGrFlagContinuedAfterReset, 0u);
  // The old buffer was flushed into the job before the binding moved.
  ASSERT_EQ(fake_.Sizes(), (std::vector<size_t>{8, 100}));
  // The 100 pending bytes go out as two writes: an 8-byte record header that carries the payload
  // length, then the payload itself.
  EXPECT_EQ(fake_.calls[0], RecordHeader(0xF5, 100));
  EXPECT_EQ(new_->writer.writeEntry, &FakeSpool::Write);
  EXPECT_NE(new_->writer.spoolLibrary, nullptr);
  EXPECT_NE(new_->writer.spoolHandle, nullptr);
  // The binding is moved and not shared. If both PDEVs kept the library and the handle, disabling
  // each would close the same spool document twice.
  EXPECT_EQ(old_->writer.writeEntry, nullptr);
  EXPECT_EQ(old_->writer.spoolLibrary, nullptr);
  EXPECT_EQ(old_->writer.spoolHandle, nullptr);
  EXPECT_EQ(new_->colorTransform, reinterpret_cast<HANDLE>(&transform_));
  EXPECT_EQ(new_->colorProfile, reinterpret_cast<HANDLE>(&profile_));
  // The colour handles change owner in the same way, so the old PDEV must no longer hold them when
  // it is disabled.
  EXPECT_EQ(old_->colorTransform, nullptr);
  EXPECT_EQ(old_->colorProfile, nullptr);
  ASSERT_NE(new_->jobName, nullptr);
  // The pointers must differ: the name in the old pool is freed with the old PDEV, while the new
  // PDEV goes on using its own.
  EXPECT_NE(new_->jobName, old_->jobName);
  EXPECT_EQ(new_->jobNameLength, 6);
  EXPECT_STREQ(new_->jobName, "Report");
  EXPECT_EQ(GrPoolCountBlocks(new_->pool), new_blocks + 1);
  // The counter is carried over and moved on by one, from 5 to 6, so the new PDEV does not go on
  // under the old PDEV's current value.
  EXPECT_EQ(new_->glyphPageCounter, 6);
  auto item = [](GrPdev* p, uint32_t id) {
    return reinterpret_cast<const void*>(ItmGetValue(p->context, id, nullptr));
  };
  EXPECT_TRUE(std::memcmp(item(new_, kItmId_vdmUserCode), user_code, sizeof user_code) == 0);
  EXPECT_TRUE(std::memcmp(item(new_, kItmId_wdmAuthenticationPassword), password,
                          sizeof password) == 0);
  // A write through the old PDEV no longer reaches the job.
  fake_.calls.clear();
  const uint8_t byte = 1;
  // The old writer has lost its entry point, so the write answers 0 and the fake sees no call, not
  // even for a header.
  EXPECT_EQ(GrWriteSpool(&old_->writer, &byte, 1), 0);
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(ResetTest, AVectorPdevDoesNotTakeTheJobStrings) {
  StartDocument();
  char user_code[9] = "1234";
  ItmSetValue(old_->context, kItmId_vdmUserCode, reinterpret_cast<uintptr_t>(user_code));
  // The reset succeeds all the same: leaving the strings behind is a normal outcome here, not an
  // error.
  ASSERT_TRUE(DrvResetPDEV(old_, new_));
  auto* copied = reinterpret_cast<const void*>(ItmGetValue(new_->context, kItmId_vdmUserCode,
                                                           nullptr));
  EXPECT_FALSE(std::memcmp(copied, user_code, sizeof user_code) == 0);
}

TEST_F(ResetTest, AFailedFlushFailsTheResetAndMarksTheOldJob) {
  StartDocument();
  // The document has 100 bytes pending, so the reset must flush before it can move the binding,
  // and that write is the one made to fail.
  fake_.failAt = 0;
  EXPECT_FALSE(DrvResetPDEV(old_, new_));
  EXPECT_NE(old_->flags & kGrFlagWriteFailed, 0u);
}

TEST_F(ResetTest, AJobThatLostBytesStaysFailedAfterTheReset) {
  StartDocument();
  old_->flags |= kGrFlagWriteFailed;
  // The reset itself succeeds, but the failure flag has to travel with the job. The path hooks
  // answer FALSE at once while it is set, so the new PDEV does not draw on into a job that has
  // already lost data.
  ASSERT_TRUE(DrvResetPDEV(old_, new_));
  EXPECT_NE(new_->flags & kGrFlagWriteFailed, 0u);
}

TEST_F(ResetTest, AnInvalidPdevOnEitherSideIsRefused) {
  // With a document in progress and bytes pending, a reset that flushed or moved anything before
  // checking both arguments would show up in the snapshots.
  StartDocument();
  Bytes old_before = Snapshot(old_);
  Bytes new_before = Snapshot(new_);
  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEV(old_, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvResetPDEV(nullptr, new_));
  EXPECT_EQ(Snapshot(old_), old_before);
  EXPECT_EQ(Snapshot(new_), new_before);
}

// ---- Every hook refuses a bad PDEV before it reads or touches anything ----

// One hook called with a surface whose dhpdev is the PDEV, or the PDEV itself; the result as
// an integer to compare with the hook's failure value.
struct HookCase {
  const char* name;
  // Results of different types are widened to one 64-bit integer, so a single comparison serves
  // hooks that return a BOOL, a pointer or a count. Hooks that return nothing report 0 and are
  // judged by the last error and the untouched PDEV.
  uint64_t failure;
  bool setsError;
  std::function<uint64_t(SURFOBJ*, DHPDEV)> call;
};

// The table is built once, on first use. Apart from the surface or PDEV, the calls pass mostly
// null arguments, so a hook that used one of them before checking the PDEV would be likely to
// crash here.
const std::vector<HookCase>& CheckingHooks() {
  static const std::vector<HookCase> hooks = {
      {"DisablePDEV", 0, true, [](SURFOBJ*, DHPDEV p) { DrvDisablePDEV(p); return uint64_t{0}; }},
      {"CompletePDEV", 0, true,
       [](SURFOBJ*, DHPDEV p) { DrvCompletePDEV(p, reinterpret_cast<HDEV>(8)); return uint64_t{0}; }},
      {"ResetPDEV (old)", FALSE, true, [](SURFOBJ*, DHPDEV p) { return uint64_t(DrvResetPDEV(p, p)); }},
      {"EnableSurface", 0, true,
       [](SURFOBJ*, DHPDEV p) { return reinterpret_cast<uint64_t>(DrvEnableSurface(p)); }},
      {"DisableSurface", 0, false, [](SURFOBJ*, DHPDEV p) { DrvDisableSurface(p); return uint64_t{0}; }},
      {"StartPage", FALSE, true, [](SURFOBJ* s, DHPDEV) { return uint64_t(DrvStartPage(s)); }},
      {"SendPage", FALSE, true, [](SURFOBJ* s, DHPDEV) { return uint64_t(DrvSendPage(s)); }},
      {"StartDoc", FALSE, true, [](SURFOBJ* s, DHPDEV) { return uint64_t(DrvStartDoc(s, nullptr, 1)); }},
      {"EndDoc", FALSE, true, [](SURFOBJ* s, DHPDEV) { return uint64_t(DrvEndDoc(s, 0)); }},
      {"StartBanding", FALSE, true,
       [](SURFOBJ* s, DHPDEV) { POINTL o{}; return uint64_t(DrvStartBanding(s, &o)); }},
      {"NextBand", FALSE, true,
       [](SURFOBJ* s, DHPDEV) { POINTL o{}; return uint64_t(DrvNextBand(s, &o)); }},
      {"BitBlt", FALSE, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(DrvBitBlt(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 0xCCCC));
       }},
      {"StretchBlt", FALSE, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(DrvStretchBlt(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, 0));
       }},
      {"StrokePath", DDI_ERROR, true,
       [](SURFOBJ* s, DHPDEV) {
         // The cast to ULONG comes first because the hook returns a signed value. Widened
         // directly, -1 would become 0xFFFFFFFFFFFFFFFF and not match DDI_ERROR, which is
         // 0xFFFFFFFF; through ULONG it stays 32 bits wide.
         return uint64_t(ULONG(DrvStrokePath(s, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, 0)));
       }},
      {"FillPath", DDI_ERROR, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(ULONG(DrvFillPath(s, nullptr, nullptr, nullptr, nullptr, 0, 0)));
       }},
      {"StrokeAndFillPath", DDI_ERROR, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(ULONG(DrvStrokeAndFillPath(s, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, 0, 0)));
       }},
      {"RealizeBrush", FALSE, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(DrvRealizeBrush(nullptr, s, nullptr, nullptr, nullptr, 0));
       }},
      {"Escape", 0, true,
       [](SURFOBJ* s, DHPDEV) { return uint64_t(DrvEscape(s, 0, 0, nullptr, 0, nullptr)); }},
      {"CopyBits", FALSE, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(DrvCopyBits(s, nullptr, nullptr, nullptr, nullptr, nullptr));
       }},
      {"QueryFont", 0, true,
       [](SURFOBJ*, DHPDEV p) { return reinterpret_cast<uint64_t>(DrvQueryFont(p, 0, 1, nullptr)); }},
      {"QueryFontData", FD_ERROR, true,
       [](SURFOBJ*, DHPDEV p) {
         // The signed result goes through ULONG for the same reason as in the path hooks, so that
         // it compares equal to the 32-bit FD_ERROR.
         return uint64_t(ULONG(DrvQueryFontData(p, nullptr, 0, 0, nullptr, nullptr, 0)));
       }},
      {"QueryFontTree", 0, true,
       [](SURFOBJ*, DHPDEV p) {
         return reinterpret_cast<uint64_t>(DrvQueryFontTree(p, 0, 1, 0, nullptr));
       }},
      {"IcmCreateColorTransform", 0, true,
       [](SURFOBJ*, DHPDEV p) {
         return reinterpret_cast<uint64_t>(DrvIcmCreateColorTransform(
             p, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0));
       }},
      {"IcmDeleteColorTransform", FALSE, true,
       [](SURFOBJ*, DHPDEV p) { return uint64_t(DrvIcmDeleteColorTransform(p, nullptr)); }},
      {"StretchBltROP", FALSE, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(DrvStretchBltROP(s, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0));
       }},
      // The one hook that refuses a bad PDEV without setting a last error.
      {"QueryAdvanceWidths", FALSE, false,
       [](SURFOBJ*, DHPDEV p) {
         return uint64_t(DrvQueryAdvanceWidths(p, nullptr, 0, nullptr, nullptr, 0));
       }},
      {"TextOut", FALSE, true,
       [](SURFOBJ* s, DHPDEV) {
         return uint64_t(DrvTextOut(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, 0));
       }},
  };
  return hooks;
}

TEST_F(RenderTest, EveryHookRefusesABadPdevAndTouchesNothing) {
  // The fixed count makes a hook dropped from the table by accident fail the test. Change it
  // together with the table.
  ASSERT_EQ(CheckingHooks().size(), 27u);
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  GrPdev* gone = EnablePdev();
  ASSERT_NE(gone, nullptr);
  // The fixture must not disable this PDEV a second time. Taking the last entry is right only
  // because gone was enabled after pdev.
  pdevs_.pop_back();
  DrvDisablePDEV(gone);  // its memory is freed: it must be refused without being read

  // kNull is a real surface whose dhpdev is null, and kNullSurface is no surface at all. For hooks
  // that take the PDEV itself, both come down to a null PDEV.
  enum Bad { kNull, kNullSurface, kHead, kTail, kDisabled };
  for (Bad bad : {kNull, kNullSurface, kHead, kTail, kDisabled}) {
    for (const HookCase& hook : CheckingHooks()) {
      SCOPED_TRACE(testing::Message() << hook.name << " bad " << bad);
      // Flipping one bit of a single magic number is enough to make the PDEV bad, and the same
      // flip after the call restores it. Head and tail are damaged in separate rounds, so each
      // must be checked in its own right.
      if (bad == kHead) pdev->headMagic ^= 1;
      if (bad == kTail) pdev->tailMagic ^= 1;
      // Taken after the damage, so the flipped bit is part of the expected state and any other
      // difference was made by the hook.
      Bytes before = Snapshot(pdev);
      DHPDEV target = bad == kNull || bad == kNullSurface ? nullptr
                      : bad == kDisabled                ? static_cast<DHPDEV>(gone)
                                                        : static_cast<DHPDEV>(pdev);
      SURFOBJ surface{};
      surface.dhpdev = target;
      SURFOBJ* s = bad == kNullSurface ? nullptr : &surface;
      // An arbitrary non-zero value tells a hook that leaves the last error alone from one that
      // clears it to 0.
      SetLastError(0x1234);
      EXPECT_EQ(hook.call(s, target), hook.failure);
      EXPECT_EQ(GetLastError(), hook.setsError ? static_cast<DWORD>(ERROR_INVALID_PARAMETER)
                                               : 0x1234u);
      EXPECT_EQ(Snapshot(pdev), before);
      if (bad == kHead) pdev->headMagic ^= 1;
      if (bad == kTail) pdev->tailMagic ^= 1;
    }
  }
  // Every flip has been undone by now, so the fixture can disable this PDEV in the normal way at
  // teardown.
  EXPECT_EQ(GrIsValidPdev(pdev), 1);
}

// A fake spool library installed in the machine; the test keeps its own reference, so the
// library's close count outlives the renderer's FreeLibrary.
class SpoolBindingTest : public ResetTest {
 protected:
  void SetUp() override {
    ResetTest::SetUp();
    // The Windows path is mapped to a host file in the fixture's machine, and the fake library is
    // copied there so that LoadLibraryW finds it under its Windows name.
    std::string to = machine_.Map(kPath);
    ASSERT_FALSE(to.empty());
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/fake_spool_library.so", to,
                               std::filesystem::copy_options::overwrite_existing);
    held_ = LoadLibraryW(kPath);
    ASSERT_NE(held_, nullptr);
    // The export returns how many times the library's close was called and gives the last closed
    // handle through its argument.
    closeCount_ = reinterpret_cast<int (*)(HANDLE*)>(GetProcAddress(held_, "FakeSplCloseCount"));
    ASSERT_NE(closeCount_, nullptr);
  }
  void TearDown() override {
    // The handle is null when SetUp stopped early. A writer that is still bound holds its own
    // reference, so giving up this one does not take the library away from it.
    if (held_) FreeLibrary(held_);
    ResetTest::TearDown();
  }
  // Binds the writer as a document start would: its own reference to the library.
  void Bind(GrJobWriter& w) {
    ASSERT_EQ(GrBindSpoolLibrary(&w, LoadLibraryW(kPath)), 1);
    // The address of a fixture member serves as the document handle, so a test can tell that
    // exactly this handle was closed.
    w.spoolHandle = reinterpret_cast<HANDLE>(&spoolTag_);
  }
  // Disables a PDEV the fixture would otherwise disable at teardown.
  void Disable(GrPdev* pdev) {
    // Removed from the list before it is disabled, so the teardown does not disable it again. The
    // PDEV must be in the list, because erasing at the end position is undefined.
    pdevs_.erase(std::find(pdevs_.begin(), pdevs_.end(), pdev));
    DrvDisablePDEV(pdev);
  }
  int Closes(HANDLE* last = nullptr) {
    HANDLE h = nullptr;
    int n = closeCount_(&h);
    if (last) *last = h;
    return n;
  }
  static constexpr char16_t kPath[] =
      u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\FAKESPL.DLL";
  HMODULE held_ = nullptr;
  int (*closeCount_)(HANDLE*) = nullptr;
  int spoolTag_ = 0;
};

TEST_F(SpoolBindingTest, DisablingAPdevStillBoundClosesItsSpoolDocument) {
  Bind(old_->writer);
  // No end of document comes first: disabling the PDEV must by itself close the document once,
  // with the handle the writer was bound to.
  Disable(old_);
  HANDLE last = nullptr;
  EXPECT_EQ(Closes(&last), 1);
  EXPECT_EQ(last, reinterpret_cast<HANDLE>(&spoolTag_));
}

TEST_F(SpoolBindingTest, AfterAResetOnlyTheNewPdevClosesTheJob) {
  // Without this flag the reset would count as outside a document and leave the binding on the old
  // PDEV.
  old_->flags = kGrFlagInDocument;
  Bind(old_->writer);
  ASSERT_TRUE(DrvResetPDEV(old_, new_));
  Disable(old_);
  // The old PDEV went without closing anything, so the job is still open and the write through the
  // new one is accepted.
  EXPECT_EQ(Closes(), 0);
  const uint8_t byte = 1;
  EXPECT_EQ(GrWriteSpool(&new_->writer, &byte, 1), 1);
  Disable(new_);
  EXPECT_EQ(Closes(), 1);
}

TEST_F(RenderTest, GlyphModeAndDitherColourAnswerWithoutAPdev) {
  // These two hooks are not in the table of checking hooks because their answers are fixed and
  // need no PDEV; a null one is valid input here.
  EXPECT_EQ(DrvGetGlyphMode(nullptr, nullptr), FO_GLYPHBITS);
  EXPECT_EQ(DrvDitherColor(nullptr, 0, 0xFFFFFF, nullptr), DCR_HALFTONE);
}

}  // namespace
}  // namespace vrax_render_test

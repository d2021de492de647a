// The command buffer and the job-stream records, written through a fake spool write entry.
#include <cstring>
#include <vector>

#include "gr64/gr_pdev.h"
#include "gr64/gr_stream.h"
#include "tests/render/render_fixture.h"
#include "vxp/spool.h"

namespace vrax_render_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Each test starts with an enabled device whose writer is bound to the fake, so what the writer
// sends to the spooler can be read back from fake_.calls. The base SetUp has to run first, and the
// device must exist before its writer can be bound.
class StreamTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    w_ = &pdev_->writer;
    BindFake(*w_);
  }
  // Tells the chunk embedded in the writer from one taken from the pool. The end is exclusive, so
  // a pointer just past the inline data does not count.
  bool InInline(const uint8_t* p) const {
    return p >= w_->inlineChunk.data && p < w_->inlineChunk.data + kGrChunkBytes;
  }
  GrPdev* pdev_ = nullptr;
  GrJobWriter* w_ = nullptr;
};

TEST_F(StreamTest, FlushWritesOneRecordPerChunkInPiecesOfAtMost4096) {
  struct Case {
    const char* name;
    std::vector<uint32_t> reservations;
    std::vector<size_t> calls;  // sizes of the writes of the flush
    std::vector<uint32_t> lengths;  // record lengths, in order
  };
  // A reservation joins the current chunk only if at least one byte stays free: 10236 + 3 = 10239
  // fits, 10236 + 4 = 10240 does not. Each chunk becomes an 8-byte header and then its body in
  // pieces, so 10239 bytes give 4096, 4096 and 2047.
  const Case cases[] = {
      {"small", {100}, {8, 100}, {100}},
      // An exact fit opens a new chunk: the inline one goes out empty first.
      {"exact fit", {10240}, {8, 8, 4096, 4096, 2048}, {0, 10240}},
      {"one byte short of full", {10236, 3}, {8, 4096, 4096, 2047}, {10239}},
      {"fills the inline chunk", {10236, 4}, {8, 4096, 4096, 2044, 8, 4}, {10236, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer is shared by the cases, so each relies on the previous flush having returned it
    // to an empty inline chunk; only the record of calls is cleared by hand.
    fake_.calls.clear();
    for (uint32_t n : c.reservations) {
      uint8_t* p = GrReserveCommand(w_, n);
      ASSERT_NE(p, nullptr);
      std::memset(p, 0x5A, n);
    }
    EXPECT_EQ(GrFlushCommandBuffer(w_), 1);
    EXPECT_EQ(w_->pending, 0u);
    // Headers are the 8-byte writes that announce each record's length.
    std::vector<uint32_t> lengths;
    for (const Bytes& call : fake_.calls)
      if (call.size() == 8 && call[0] == kGrRecPageData && call[1] == 0)
        lengths.push_back(call[4] | call[5] << 8 | call[6] << 16 | call[7] << 24);
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(fake_.Sizes(), c.calls);
  }
}

TEST_F(StreamTest, ExactFitGoesToANewChunkAndTheHeadersAreLittleEndian) {
  uint8_t* p = GrReserveCommand(w_, 10240);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(InInline(p));
  std::memset(p, 1, 10240);
  ASSERT_EQ(GrFlushCommandBuffer(w_), 1);
  ASSERT_EQ(fake_.calls.size(), 5u);
  EXPECT_EQ(fake_.calls[0], RecordHeader(0xF5, 0));
  // 10240 is 0x2800, so the length bytes are 00 28 00 00.
  EXPECT_EQ(fake_.calls[1], (Bytes{0xF5, 0, 0, 0, 0x00, 0x28, 0, 0}));
}

TEST_F(StreamTest, AReservationThatWouldFillTheChunkOpensANewOne) {
  uint8_t* a = GrReserveCommand(w_, 10236);
  uint8_t* b = GrReserveCommand(w_, 4);
  EXPECT_TRUE(InInline(a));
  EXPECT_FALSE(InInline(b));
  EXPECT_EQ(w_->pending, 10240u);
  GrFlushCommandBuffer(w_);
  // The flush made the inline chunk current again, and two reservations in one chunk lie next to
  // each other without a gap.
  a = GrReserveCommand(w_, 10236);
  b = GrReserveCommand(w_, 3);
  EXPECT_TRUE(InInline(a));
  EXPECT_EQ(b, a + 10236);
}

TEST_F(StreamTest, ANewChunkHoldsTheWholeReservationInWholeSteps) {
  const struct {
    uint32_t n;
    size_t dataBytes;
  } cases[] = {{10241, 20480}, {20480, 20480}, {20481, 30720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    GrResetCommandBuffer(w_);
    ASSERT_NE(GrReserveCommand(w_, c.n), nullptr);
    ASSERT_NE(w_->last, w_->first);
    EXPECT_EQ(static_cast<size_t>(w_->last->end - w_->last->Data()), c.dataBytes);
    GrFreeCommandChunks(w_);
  }
  // The last pass freed its chunks and no further pass follows to reset the writer.
  GrResetCommandBuffer(w_);
}

TEST_F(StreamTest, EmptyAndOversizedReservationsAreRefused) {
  uint32_t blocks = GrPoolCountBlocks(pdev_->pool);
  EXPECT_EQ(GrReserveCommand(w_, 0), nullptr);
  EXPECT_EQ(GrReserveCommand(w_, kGrMaxReservation + 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // Rounding this size up to a whole step in 32 bits would wrap round to almost nothing, so the
  // limit has to be tested before the rounding.
  EXPECT_EQ(GrReserveCommand(w_, UINT32_MAX), nullptr);
  EXPECT_EQ(w_->pending, 0u);
  EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks);
}

TEST_F(StreamTest, AFailedChunkAllocationFailsTheReservation) {
  GrPoolFailAfter(1);
  // 20000 bytes cannot fit the inline chunk, so the request must go to the pool, where the failure
  // is armed. The writer's chunk list and count must stay as they were.
  EXPECT_EQ(GrReserveCommand(w_, 20000), nullptr);
  GrPoolFailAfter(0);
  EXPECT_EQ(w_->pending, 0u);
  EXPECT_EQ(w_->last, w_->first);
}

TEST_F(StreamTest, MoreThanOneMebibytePendingIsWrittenEarlyWhenANewChunkIsNeeded) {
  // Two reservations of 10,000 do not fit one chunk, so each takes its own. The 105th still sees
  // 1,040,000 bytes pending, below 1,048,576; the 106th sees 1,050,000 and triggers the flush
  // before it is placed.
  for (int k = 1; k <= 105; ++k) ASSERT_NE(GrReserveCommand(w_, 10000), nullptr) << k;
  EXPECT_TRUE(fake_.calls.empty());
  ASSERT_NE(GrReserveCommand(w_, 10000), nullptr);
  // 105 records of 10,000 bytes: each a header and three pieces.
  ASSERT_EQ(fake_.calls.size(), 105u * 4);
  for (size_t r = 0; r < 105; ++r) EXPECT_EQ(fake_.calls[r * 4], RecordHeader(0xF5, 10000));
  EXPECT_EQ(w_->pending, 10000u);
  fake_.calls.clear();
  ASSERT_EQ(GrFlushCommandBuffer(w_), 1);
  ASSERT_GE(fake_.calls.size(), 2u);
  // After the early flush the 106th reservation still went to a new chunk, leaving the inline one
  // empty in front of it.
  EXPECT_EQ(fake_.calls[0], RecordHeader(0xF5, 0));
  EXPECT_EQ(fake_.calls[1], RecordHeader(0xF5, 10000));
}

TEST_F(StreamTest, TrimGivesBackTheTailOfTheLastReservationInWholeWords) {
  uint8_t* p = GrReserveCommand(w_, 40);
  ASSERT_NE(p, nullptr);
  GrTrimCommand(w_, p + 13);
  // The 13 bytes used round up to 16, which is where the next reservation begins.
  EXPECT_EQ(GrReserveCommand(w_, 4), p + 16);
  EXPECT_EQ(w_->pending, 44u);  // not reduced by the trim
}

TEST_F(StreamTest, FlushWithNothingPendingWritesNothing) {
  // The empty inline chunk yields a zero-length record only when something else is pending.
  EXPECT_EQ(GrFlushCommandBuffer(w_), 1);
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(StreamTest, PassThroughFirstPageDiscardsItsCommands) {
  pdev_->passThroughMode = 1;
  pdev_->pageCount = 1;
  ASSERT_NE(GrReserveCommand(w_, 100), nullptr);
  EXPECT_EQ(GrFlushCommandBuffer(w_), 1);
  EXPECT_TRUE(fake_.calls.empty());
  EXPECT_EQ(w_->pending, 0u);
  // The page count is read at the flush. Only the second 100 bytes appear, so the first page's
  // commands were dropped, not kept back.
  pdev_->pageCount = 2;
  ASSERT_NE(GrReserveCommand(w_, 100), nullptr);
  EXPECT_EQ(GrFlushCommandBuffer(w_), 1);
  EXPECT_EQ(fake_.Sizes(), (std::vector<size_t>{8, 100}));
}

TEST_F(StreamTest, AFailedOrShortWriteMarksTheJobAndTheNextWriteIsStillTried) {
  const Bytes data(10, 7);
  for (bool shortWrite : {false, true}) {
    SCOPED_TRACE(shortWrite ? "short" : "false");
    // The failure flag stays set once raised, so each pass clears it to prove that its own fault
    // sets it.
    pdev_->flags = 0;
    fake_.calls.clear();
    fake_.failAt = shortWrite ? -1 : 0;
    fake_.shortAt = shortWrite ? 0 : -1;
    EXPECT_EQ(GrWriteSpool(w_, data.data(), 10), 0);
    EXPECT_NE(pdev_->flags & kGrFlagWriteFailed, 0u);
    EXPECT_EQ(GrWriteSpool(w_, data.data(), 10), 1);
    // The failed call is recorded as well, so two calls show that the flag did not stop the second
    // write.
    EXPECT_EQ(fake_.calls.size(), 2u);
  }
}

TEST_F(StreamTest, WritingWithoutASpoolLibraryFailsWithoutMarkingTheJob) {
  Unbind(*w_);
  const Bytes data(10, 7);
  // Clears any older error, so the code checked below must come from this write.
  SetLastError(0);
  EXPECT_EQ(GrWriteSpool(w_, data.data(), 10), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  EXPECT_EQ(pdev_->flags & kGrFlagWriteFailed, 0u);
  EXPECT_TRUE(fake_.calls.empty());
  EXPECT_EQ(GrWriteSpool(w_, data.data(), 0), 1);  // nothing to write
}

// A generator of a body of g_body_length bytes that can fail either pass or lie about its length.
enum class GenFault { kNone, kMeasure, kWrite, kLength };
uint32_t g_body_length = 0;
GenFault g_fault = GenFault::kNone;

// Works in two passes: a null buffer asks for the length and returns 0, then a second call fills
// the buffer and returns 1. The terminator goes to buffer[size], so the caller must provide size +
// 1 bytes.
int32_t TestGenerator(DriverContext*, uint32_t size, char* buffer, uint32_t* out_length) {
  if (!buffer) {
    *out_length = g_body_length;
    return g_fault == GenFault::kMeasure ? -1 : 0;
  }
  if (g_fault == GenFault::kWrite) return -1;
  // One byte fewer than was measured, so the two passes disagree although neither reports an
  // error.
  uint32_t n = g_fault == GenFault::kLength ? size - 1 : size;
  for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<char>('A' + i % 26);
  buffer[n] = '\0';
  *out_length = n;
  return 1;
}

TEST_F(StreamTest, ATextRecordGoesOutInOneWriteWithItsHeader) {
  g_body_length = 10000;
  g_fault = GenFault::kNone;
  ASSERT_EQ(GrWriteTextRecord(w_, pdev_->context, kGrRecJobHeader, TestGenerator), 1);
  // Header and body share one buffer: 8 + 10000 = 10008 bytes, cut into 4096, 4096 and 1816.
  EXPECT_EQ(fake_.Sizes(), (std::vector<size_t>{4096, 4096, 1816}));
  EXPECT_EQ(Bytes(fake_.calls[0].begin(), fake_.calls[0].begin() + 8),
            (Bytes{0xF3, 0, 0, 0, 0x10, 0x27, 0, 0}));
  EXPECT_EQ(fake_.calls[0][8], 'A');
  // The last byte sent is a letter of the body, so the generator's terminator is not part of the
  // record.
  EXPECT_EQ(fake_.calls[2].back(), static_cast<uint8_t>('A' + 9999 % 26));
}

TEST_F(StreamTest, AFailingGeneratorWritesNothingAndLeavesNoBlock) {
  g_body_length = 50;
  for (GenFault fault : {GenFault::kMeasure, GenFault::kWrite, GenFault::kLength}) {
    SCOPED_TRACE(static_cast<int>(fault));
    g_fault = fault;
    // Counted anew for each fault, so a leaked text buffer is pinned to the pass that caused it.
    uint32_t blocks = GrPoolCountBlocks(pdev_->pool);
    EXPECT_EQ(GrWriteTextRecord(w_, pdev_->context, kGrRecPageTrailer, TestGenerator), 0);
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(GrPoolCountBlocks(pdev_->pool), blocks);
  }
  // The fault is a global that outlives this test.
  g_fault = GenFault::kNone;
}

TEST_F(StreamTest, PageHeaderIsFollowedByItsEmptyEndRecord) {
  ASSERT_EQ(GrWritePageHeaderRecord(w_, pdev_->context), 1);
  ASSERT_EQ(fake_.calls.size(), 2u);
  EXPECT_EQ(fake_.calls[0][0], kGrRecPageHeader);
  // The end record is a bare header with length 0, written separately after the page header.
  EXPECT_EQ(fake_.calls[1], RecordHeader(0xF0, 0));
}

}  // namespace
}  // namespace vrax_render_test

// Document and page hooks against a recording spool library installed as the printer's
// spool library: the call order, the records of the job stream, failures and PATH.
#include "gr64/gr_document.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/itm_table.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "gr64/gr_encode.h"
#include "gr64/gr_escape.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_text.h"
#include "tests/render/render_fixture.h"
#include "tests/support/build_paths.h"
#include "tools/jobdecode/jd_reader.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/machine.h"
#include "vxp/spool.h"
#include "vxp/spl.h"
#include "vxp/system.h"

namespace vrax_render_test {
namespace {

// One framed record of the job stream: the first byte of its 8-byte header and the bytes after
// that header. The body is a std::string because it may hold zero bytes and is compared directly
// with literals.
struct Record {
  uint8_t type;
  std::string body;
};

// Splits the bytes the library received into records; a stream that does not frame is
// reported as one record of type 0 holding the rest.
std::vector<Record> Records(const unsigned char* p, size_t n) {
  std::vector<Record> out;
  size_t at = 0;
  while (at < n) {
    // Fewer than 8 bytes cannot hold a record header, so the tail is reported instead of being
    // read as one.
    if (n - at < 8) {
      out.push_back({0, std::string(reinterpret_cast<const char*>(p + at), n - at)});
      break;
    }
    // The length is little-endian in bytes 4 to 7; the bytes 1D 00 00 00 mean a body of 29 bytes.
    // The top byte is cast first because shifting an int by 24 would overflow from 0x80 on.
    uint32_t length = p[at + 4] | p[at + 5] << 8 | p[at + 6] << 16 | uint32_t(p[at + 7]) << 24;
    // At least 8 bytes remain here, so the subtraction cannot wrap. A length equal to what remains
    // is accepted and ends the loop.
    if (length > n - at - 8) {
      out.push_back({0, std::string(reinterpret_cast<const char*>(p + at), n - at)});
      break;
    }
    out.push_back({p[at], std::string(reinterpret_cast<const char*>(p + at + 8), length)});
    // The header is counted too, so a record with an empty body still moves the position on by 8
    // and the loop ends.
    at += 8 + length;
  }
  return out;
}

std::vector<int> Types(const std::vector<Record>& records) {
  std::vector<int> types;
  for (const auto& r : records) types.push_back(r.type);
  return types;
}

size_t Count(const std::string& log, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so a plain substring is counted: "startdoc"
  // also finds "startdocex".
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size is compared first. Without that test a short text would make the subtraction wrap and
  // compare() would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Fixture that puts a fake spool library where the driver looks for one and drives the document
// hooks through a single surface. The fake keeps a log of its calls and the bytes it was given; a
// test runs the hooks and then reads both through Log() and Written().
class DocumentTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    library_ = vrax_test::SampleDriverDirectory() + u"\\QX19C124.DLL";
    Install("fake_spl.so");
    // The fake's file must be in place before this load, and the load must precede the hooks, so
    // that test and driver share one loaded module and one log.
    Hold();
    // A failed ASSERT inside Install() or Hold() only returns from that function, so SetUp has to
    // stop by itself.
    if (HasFatalFailure()) return;
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    // These three values come back in the begin-page command, where the tests compare them with
    // kBeginEnd600.
    pdev_->printableDots[0] = 4763;
    pdev_->printableDots[1] = 6818;
    pdev_->resolution = 600;
    surface_.dhpdev = pdev_;
  }
  void TearDown() override {
    for (GrPdev* pdev : pdevs_) {
      // DrvEndDoc finds its device through dhpdev, so a zeroed surface with that one field is
      // enough. The result is ignored because the test may have ended its document already.
      SURFOBJ s{};
      s.dhpdev = pdev;
      DrvEndDoc(&s, 0);  // frees the renderer's reference before the fixture unbinds
    }
    // Null when a test gave the reference up itself or when the load failed.
    if (held_) FreeLibrary(held_);
    RenderTest::TearDown();
  }
  // Replaces the installed library by another fake; the held reference follows it.
  void Reinstall(const char* fake) {
    // The old module is let go before its file is overwritten. If it stayed loaded, the next load
    // of the same path would return the old module and not the new fake.
    FreeLibrary(held_);
    held_ = nullptr;
    Install(fake);
    Hold();
  }
  // The test's own reference to the installed fake, and its test-side entries.
  void Hold() {
    held_ = LoadLibraryW(library_.c_str());
    ASSERT_NE(held_, nullptr);
    // The three entries point into the loaded module and are valid only while it stays loaded, so
    // each Hold() looks them up again.
    reset_ = reinterpret_cast<void (*)(int)>(GetProcAddress(held_, "FakeSplReset"));
    log_ = reinterpret_cast<const char* (*)()>(GetProcAddress(held_, "FakeSplLog"));
    bytes_ = reinterpret_cast<const unsigned char* (*)(size_t*)>(
        GetProcAddress(held_, "FakeSplBytes"));
    ASSERT_TRUE(reset_ && log_ && bytes_);
    // An argument of 0 starts with an empty log and working writes; 1, used by the failure test,
    // makes the writes fail.
    reset_(0);
  }
  void Install(const char* fake) {
    // The library path is a path of the emulated machine; Map() gives the host file that
    // std::filesystem can copy to.
    std::string to = machine_.Map(library_.c_str());
    ASSERT_FALSE(to.empty());
    std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/" + fake, to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string Log() const { return log_(); }
  // Splits everything received since the last reset_, so a test that wants one job alone must
  // reset first.
  std::vector<Record> Written() const {
    size_t n = 0;
    const unsigned char* p = bytes_(&n);
    return Records(p, n);
  }
  bool Page(SURFOBJ* s = nullptr) {
    s = s ? s : &surface_;
    // The && keeps a page whose start failed from being sent, so a false result may come from
    // either hook.
    return DrvStartPage(s) && DrvSendPage(s);
  }

  std::u16string library_;
  HMODULE held_ = nullptr;
  void (*reset_)(int) = nullptr;
  const char* (*log_)() = nullptr;
  const unsigned char* (*bytes_)(size_t*) = nullptr;
  GrPdev* pdev_ = nullptr;
  SURFOBJ surface_{};
};

// The begin-page command (16 bytes) followed by the end-page command (4). 9B 12 is 0x129B = 4763,
// A2 1A is 0x1AA2 = 6818 and 58 02 is 600, given twice. The explicit length 20 is needed because
// the first zero byte would otherwise end the string.
const std::string kBeginEnd600 = std::string(
    "\x60\x00\x00\x00\x9B\x12\x00\x00\xA2\x1A\x00\x00\x58\x02\x58\x02\x61\x00\x00\x00", 20);

TEST_F(DocumentTest, ATwoPageJobFramesEachPageAndEndsTheSpoolDocument) {
  ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"Report"), 7));
  EXPECT_TRUE(pdev_->flags & kGrFlagInDocument);
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));

  std::vector<Record> records = Written();
  // The two 243 records belong to the job and come once; each page then adds 244, 240, 245 and
  // 241. Index 3 is therefore the first page's 240 record, and 4 and 8 are the two 245 records
  // with the page commands.
  ASSERT_EQ(Types(records),
            (std::vector<int>{243, 243, 244, 240, 245, 241, 244, 240, 245, 241}));
  // The job-name line: its own record, no blank before CR LF.
  EXPECT_EQ(records[1].body, "@PJL SET JOBNAME = \"Report\"\r\n");
  EXPECT_EQ(records[3].body, "");
  EXPECT_EQ(records[4].body, kBeginEnd600);
  EXPECT_EQ(records[8].body, kBeginEnd600);
  EXPECT_EQ(pdev_->pageCount, 2);
  EXPECT_FALSE(pdev_->flags & kGrFlagInDocument);
  // Ending the document must clear the library and its entry from the writer, otherwise the device
  // would keep pointers into a library it has released.
  EXPECT_EQ(pdev_->writer.spoolLibrary, nullptr);
  EXPECT_EQ(pdev_->writer.writeEntry, nullptr);

  // The page's end is announced before its data and trailer are written.
  std::string log = Log();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(log.rfind("startdocex 7", 0), 0u) << log;
  EXPECT_EQ(Count(log, "startpage"), 2u);
  EXPECT_EQ(Count(log, "endpage"), 2u);
  size_t first_end = log.find("endpage");
  // The inner find gives the first page's start; searching from one character further on gives the
  // second.
  size_t second_start = log.find("startpage", log.find("startpage") + 1);
  EXPECT_LT(first_end, second_start);
  EXPECT_NE(log.find("write", first_end), std::string::npos);
  EXPECT_TRUE(EndsWith(log, "; enddoc; close")) << log;
}

TEST_F(DocumentTest, WithoutADocumentNameNoJobNameRecordIsWritten) {
  // The casts give both elements the same type, which a braced list in a range-for needs to deduce
  // its element type.
  for (const char16_t* name : {static_cast<const char16_t*>(u""),
                               static_cast<const char16_t*>(nullptr)}) {
    SCOPED_TRACE(name ? "empty" : "null");
    // Each round needs an empty stream, because Written() returns all bytes since the last reset.
    reset_(0);
    ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(name), 7));
    ASSERT_TRUE(Page());
    ASSERT_TRUE(DrvEndDoc(&surface_, 0));
    // One 243 record fewer than in a named job: the job header stays and only the name record is
    // left out.
    EXPECT_EQ(Types(Written()), (std::vector<int>{243, 244, 240, 245, 241}));
  }
}

TEST_F(DocumentTest, StartingAPageTwiceWritesItsHeaderOnce) {
  ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"R"), 7));
  ASSERT_TRUE(DrvStartPage(&surface_));
  ASSERT_TRUE(DrvStartPage(&surface_));
  ASSERT_TRUE(DrvSendPage(&surface_));
  EXPECT_EQ(Types(Written()), (std::vector<int>{243, 243, 244, 240, 245, 241}));
  // Both starts reach the spool library, but the stream above holds a single 244 record and the
  // page is counted once.
  EXPECT_EQ(Count(Log(), "startpage"), 2u);
  EXPECT_EQ(pdev_->pageCount, 1);
}

TEST_F(DocumentTest, AFailedWriteFailsTheNextPageAtOnceButSendStillTries) {
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 7));
  ASSERT_TRUE(DrvStartPage(&surface_));
  // From the page data's first write on, the library fails.
  reset_(1);
  EXPECT_FALSE(DrvSendPage(&surface_));
  EXPECT_TRUE(pdev_->flags & kGrFlagWriteFailed);
  // The second reset empties the log while writes go on failing, so the exact comparison below
  // sees only the calls of the next page.
  reset_(1);
  EXPECT_FALSE(DrvStartPage(&surface_));
  // The start is passed to the library, but no write follows: the failure flag left by the earlier
  // page is enough to refuse this one.
  EXPECT_EQ(Log(), "startpage");
  EXPECT_FALSE(DrvSendPage(&surface_));
  EXPECT_NE(Log().find("write"), std::string::npos) << Log();
}

TEST_F(DocumentTest, WithoutTheSpoolLibraryNoDocumentStarts) {
  // The test's own reference and the file both have to go. A module still loaded could satisfy the
  // driver's load even without its file.
  FreeLibrary(held_);
  held_ = nullptr;
  std::filesystem::remove(machine_.Map(library_.c_str()));
  EXPECT_FALSE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"R"), 7));
  EXPECT_FALSE(pdev_->flags & kGrFlagInDocument);
  EXPECT_EQ(pdev_->writer.spoolLibrary, nullptr);
}

TEST_F(DocumentTest, ASecondStartEndsTheFirstSpoolDocument) {
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 7));
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 8));
  // The whole log is compared, so it also shows the order, with the first document closed before
  // the second opens, and that starting a document writes nothing yet.
  EXPECT_EQ(Log(), "startdocex 7; enddoc; close; startdocex 8");
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  EXPECT_EQ(Log(), "startdocex 7; enddoc; close; startdocex 8; enddoc; close");
}

TEST_F(DocumentTest, AnAbortedDocumentIsClosedWithoutEndingIt) {
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 7));
  ASSERT_TRUE(Page());
  ASSERT_TRUE(DrvEndDoc(&surface_, ED_ABORTDOC));
  std::string log = Log();
  // Only the close may remain: ED_ABORTDOC must skip the enddoc call but still release the handle
  // and the library.
  EXPECT_EQ(Count(log, "enddoc"), 0u) << log;
  EXPECT_TRUE(EndsWith(log, "; close")) << log;
  EXPECT_EQ(pdev_->writer.spoolLibrary, nullptr);
}

TEST_F(DocumentTest, ALibraryWithoutTheExtendedStartUsesThePlainOne) {
  Reinstall("fake_spl_plain.so");
  // Reinstall() returns normally even when an ASSERT inside it failed, so the test must check
  // before it uses the new entries.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 7));
  // The log names the plain entry with the same job number, so the driver falls back to it when
  // the extended one is absent.
  EXPECT_EQ(Log(), "startdoc 7");
  EXPECT_NE(pdev_->writer.spoolHandle, nullptr);
}

TEST_F(DocumentTest, WithEmfSpoolingTheJobsDocumentNameIsTheJobName) {
  HANDLE spooler = Open(kPrinter);
  ASSERT_NE(spooler, nullptr);
  DOC_INFO_1W info{};
  info.pDocName = const_cast<LPWSTR>(u"FromJob");
  // A job made in the emulated spooler supplies the name; its number is what DrvStartDoc receives
  // below.
  DWORD job = StartDocPrinterW(spooler, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);
  pdev_->emfSpoolSwitch = 1;
  // The two names differ, so the record shows which was used: "FromJob" is found through the job
  // number, while the "Other" passed here must be ignored.
  ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"Other"), job));
  ASSERT_TRUE(Page());
  EndDocPrinter(spooler);
  std::vector<Record> records = Written();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[1].body, "@PJL SET JOBNAME = \"FromJob\"\r\n");
}

TEST_F(DocumentTest, EndDocDiscardsCommandsAfterTheLastPage) {
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 7));
  ASSERT_TRUE(Page());
  size_t before = Written().size();
  // Leaves 32 reserved bytes waiting in the command buffer. If DrvEndDoc flushed them, the stream
  // would gain a record and the count below would differ.
  ASSERT_NE(GrReserveCommand(&pdev_->writer, 32), nullptr);
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  EXPECT_EQ(Written().size(), before);
}

TEST_F(DocumentTest, PassThroughJobsWriteNoPageFramingOnPageOne) {
  pdev_->passThroughMode = 1;
  ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"R"), 7));
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  // Two pages were sent but only one set of page records appears, so the first page adds no
  // framing and the second is framed as usual.
  EXPECT_EQ(Types(Written()), (std::vector<int>{243, 243, 244, 240, 245, 241}));
}

TEST_F(DocumentTest, PassThroughBytesOfPageOneReachTheJobUnchanged) {
  pdev_->passThroughMode = 1;
  // Every byte value, so record types, zeros and line ends are among them.
  std::string raw;
  for (int i = 0; i < 256; ++i) raw += static_cast<char>(i);
  // PASSTHROUGH input is a 16-bit byte count followed by the data: here 2 + 256 = 258 bytes. The
  // escape returns the count of data bytes, 256, not the input size.
  std::vector<uint8_t> in(2 + raw.size());
  const uint16_t count = static_cast<uint16_t>(raw.size());
  std::memcpy(in.data(), &count, 2);
  std::memcpy(in.data() + 2, raw.data(), raw.size());
  ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"R"), 7));
  ASSERT_TRUE(DrvStartPage(&surface_));
  // Two calls show that the data of several escapes is joined without a gap, giving 512 raw bytes.
  for (int call = 0; call < 2; ++call)
    ASSERT_EQ(DrvEscape(&surface_, PASSTHROUGH, static_cast<ULONG>(in.size()), in.data(), 0,
                        nullptr),
              count);
  ASSERT_TRUE(DrvSendPage(&surface_));
  ASSERT_TRUE(Page());
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));

  size_t n = 0;
  const unsigned char* job = bytes_(&n);
  JdOptions options;
  // The raw bytes include values such as 243 that look like record types, so the decoder is told
  // to expect raw data after the job header instead of framing it.
  options.raw_after_header = true;
  JdResult decoded;
  ASSERT_TRUE(JdDecode(job, n, &decoded, options)) << decoded.error_reason;
  std::vector<int> types;
  for (const JdRecord& r : decoded.records) types.push_back(r.type);
  EXPECT_EQ(types, (std::vector<int>{243, 243, 244, 240, 245, 241}));
  ASSERT_EQ(decoded.raw_length, 2 * raw.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(job) + decoded.raw_offset,
                        decoded.raw_length),
            raw + raw);
  // The raw bytes follow the job header and job name records directly.
  EXPECT_EQ(decoded.raw_offset, decoded.records[1].offset + 8 + decoded.records[1].length);
}

TEST_F(DocumentTest, AfterAResetTheJobHeaderIsWrittenAgainWithoutTheJobName) {
  ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"Report"), 7));
  ASSERT_TRUE(Page());
  GrPdev* next = EnablePdev();
  ASSERT_NE(next, nullptr);
  next->printableDots[0] = 4763;
  next->printableDots[1] = 6818;
  next->resolution = 600;
  // The open document passes from the old device to the new one, so the next DrvStartDoc continues
  // the same spool job.
  ASSERT_TRUE(DrvResetPDEV(pdev_, next));
  SURFOBJ s{};
  // Later calls must use a surface on the new device; surface_ still refers to the old one.
  s.dhpdev = next;
  ASSERT_TRUE(DrvStartDoc(&s, const_cast<LPWSTR>(u"Report"), 7));
  ASSERT_TRUE(Page(&s));
  // After the first page the stream continues with one 243 record, the repeated header, and a
  // framed page; a second 243 record would be the repeated name.
  EXPECT_EQ(Types(Written()),
            (std::vector<int>{243, 243, 244, 240, 245, 241, 243, 244, 240, 245, 241}));
  // The count also matches "startdocex", so neither form of the start was called a second time.
  EXPECT_EQ(Count(Log(), "startdoc"), 1u);
}

TEST_F(DocumentTest, ADocumentNameCannotAddALineToTheJobHeader) {
  ASSERT_TRUE(DrvStartDoc(&surface_, const_cast<LPWSTR>(u"A\"B\r\n@PJL SET X=1"), 7));
  ASSERT_TRUE(Page());
  std::vector<Record> records = Written();
  ASSERT_GE(records.size(), 2u);
  // The quote, the CR and the LF each turn into one blank, so B is followed by two. The injected
  // text stays inside the quotes of a single line.
  EXPECT_EQ(records[1].body, "@PJL SET JOBNAME = \"A B  @PJL SET X=1\"\r\n");
}

TEST_F(DocumentTest, ALongDocumentNameIsCutSoItsLengthDoesNotWrap) {
  // 40000 characters are 80000 bytes, more than a 16-bit field can count.
  std::u16string name(40000, u'a');
  ASSERT_TRUE(DrvStartDoc(&surface_, name.data(), 7));
  EXPECT_EQ(pdev_->jobNameLength, kGrMaxJobNameChars);
}

// A module that counts the events the context raises, by code.
std::map<uint32_t, int> g_events;
int CountEvent(DriverContext*, uint32_t code, void*, void*) {
  ++g_events[code];
  return 0;
}
int NoFunc(DriverContext*, uint16_t, void*) { return 0; }
const UcfModule kEventCounter[1] = {{0, nullptr, NoFunc, PgNoControlHandler, CountEvent}};

TEST_F(DocumentTest, TheSettingsAreMergedAgainWhenThePrintMethodChanged) {
  DriverContext* ctx = pdev_->context;
  // The device's own modules are ended before the counting module takes their place; the same call
  // at the end of the test ends the counter.
  UiTermUcfModules(ctx);
  UiInitUcfModulesFrom(ctx, kEventCounter, 1);
  const uint64_t stored = ItmGetValue(ctx, kItmId_vdmPrnMethod, nullptr);
  // The job's device mode carries a print method other than the one the settings file holds,
  // one the sample offers (normal 0, locked 2).
  ItmSetValue(ctx, kItmId_vdmPrnMethod, stored == 2 ? 0 : 2);
  const uint32_t size = DmGetDevmodeSize();
  auto* changed = static_cast<DEVMODEW*>(GrPoolAlloc(pdev_->pool, size));
  ASSERT_NE(changed, nullptr);
  // The device mode is copied while the item holds the other method, and the item is then put
  // back. Only the copy carries the change.
  std::memcpy(changed, DmGetDevmode(ctx), size);
  ItmSetValue(ctx, kItmId_vdmPrnMethod, stored);
  struct Case {
    const char* name;
    DEVMODEW* devmode;
    int merges;
  };
  // Without a device mode copy one merge is enough. With the changed method the start has to merge
  // a second time.
  for (const Case& c : {Case{"same method", nullptr, 1}, Case{"method changed", changed, 2}}) {
    SCOPED_TRACE(c.name);
    pdev_->devmodeCopy = c.devmode;
    g_events.clear();
    ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 7));
    EXPECT_EQ(g_events[kUcfEvMergeDone], c.merges);
    // Ends the document so that the next case starts from a device without an open one.
    ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  }
  UiTermUcfModules(ctx);
}

TEST_F(DocumentTest, JobStringsSetByEscapeOutliveTheReloadOfTheSettings) {
  DriverContext* ctx = pdev_->context;
  // The application's device mode, which the start merges again, holds other strings.
  ItmSetItemText(ctx, ItmFindById(ctx, kItmId_vdmUserCode), u"FROMDM");
  ItmSetItemText(ctx, ItmFindById(ctx, kItmId_vdmTelNo), u"999");
  const uint32_t size = DmGetDevmodeSize();
  pdev_->devmodeCopy = static_cast<DEVMODEW*>(GrPoolAlloc(pdev_->pool, size));
  ASSERT_NE(pdev_->devmodeCopy, nullptr);
  // The snapshot is taken before the escapes, so it holds FROMDM and 999, the values the reload
  // would bring back.
  std::memcpy(pdev_->devmodeCopy, DmGetDevmode(ctx), size);
  // The lengths include the closing zero: "U12" is 4 bytes and "0123" is 5.
  ASSERT_EQ(DrvEscape(&surface_, kGrEscUserCode, 4, const_cast<char*>("U12"), 0, nullptr), 1u);
  ASSERT_EQ(DrvEscape(&surface_, kGrEscTelNo, 5, const_cast<char*>("0123"), 0, nullptr), 1u);
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 7));
  auto text = [&](uint32_t id) {
    // For these text items the value is the address of their characters, hence the cast from an
    // integer to a pointer.
    return std::string(reinterpret_cast<const char*>(ItmGetValue(ctx, id, nullptr)));
  };
  EXPECT_EQ(text(kItmId_vdmUserCode), "U12");
  EXPECT_EQ(text(kItmId_vdmTelNo), "0123");
}

// The real spool library: the job lands in the printer's store and decodes cleanly.
TEST_F(RenderTest, AnEmptyTwoPageJobReachesTheStoreFramedAndClean) {
  // The job header carries date and time, so the clock and the time zone are fixed to make its
  // lines comparable.
  ASSERT_TRUE(VxpSetMachineValue("FixedTime", "2026-12-14 10:20:30"));
  ASSERT_TRUE(VxpSetMachineValue("TimeZoneBias", "0"));
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  pdev->printableDots[0] = 4763;
  pdev->printableDots[1] = 6818;
  pdev->resolution = 600;
  SURFOBJ s{};
  s.dhpdev = pdev;
  ASSERT_TRUE(DrvStartDoc(&s, const_cast<LPWSTR>(u"Report"), 0));
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(DrvStartPage(&s));
    ASSERT_TRUE(DrvSendPage(&s));
  }
  ASSERT_TRUE(DrvEndDoc(&s, 0));

  // The library opened a store job of its own: the newest one of the printer.
  DWORD newest = 0, needed = 0;
  for (DWORD id = 1; id < 100; ++id) {
    GetJobW(printer_, id, 1, nullptr, 0, &needed);
    // Asked without a buffer, GetJobW reports ERROR_INSUFFICIENT_BUFFER for a job that exists. Any
    // other error ends the walk, which therefore relies on job numbers running from 1 without a
    // gap.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    newest = id;
  }
  ASSERT_NE(newest, 0u);
  char path[4096];
  ASSERT_GT(VxpGetJobDataPath(printer_, newest, path, sizeof path), 0u);
  std::string job = vrax_test::TestMachine::ReadFile(path);
  const auto* data = reinterpret_cast<const uint8_t*>(job.data());
  JdResult decoded;
  ASSERT_TRUE(JdDecode(data, job.size(), &decoded))
      << decoded.error_reason << "\n" << JdListText(data, job.size(), decoded);
  EXPECT_TRUE(decoded.notes.empty()) << JdListText(data, job.size(), decoded);
  EXPECT_EQ(decoded.pages, 2);
  std::vector<int> types;
  for (const JdRecord& r : decoded.records) types.push_back(r.type);
  EXPECT_EQ(types, (std::vector<int>{243, 243, 244, 240, 245, 241, 244, 240, 245, 241}));
  // The stream is split a second time by the test's own reader, because the comparisons below need
  // the bodies and not only the types.
  std::vector<Record> records = Records(data, job.size());
  ASSERT_EQ(records.size(), 10u);
  EXPECT_EQ(records[1].body, "@PJL SET JOBNAME = \"Report\"\r\n");
  EXPECT_EQ(records[4].body, kBeginEnd600);
  EXPECT_EQ(records[8].body, kBeginEnd600);
  // The job header's lines come from the model's job-start group through the expander.
  for (const char* line :
       {"@PJL SET DATE = \"2026/12/14\" \r\n", "@PJL SET TIME = \"10:20:30\" \r\n",
        "@PJL SET VRAXDRIVERNAME = \"NORVANE VX-C4500 VRAX\" \r\n",
        "@PJL SET PRINTERNAME = \"Sample\" \r\n",
        "@PJL SET DEVFONTID = \"1+Courier/2+Helvetica/3+Times/4+Symbol\" \r\n"})
    EXPECT_NE(records[0].body.find(line), std::string::npos) << line << "\n" << records[0].body;
}

TEST_F(RenderTest, TheSpoolLibrarySitsBesideTheDriver) {
  struct Case {
    size_t directoryChars;  // the driver path is directory + "\" + file name
    bool backslash;
    int result;
  };
  for (const Case& c : {Case{227, true, 1}, Case{228, true, 0}, Case{10, false, 0}}) {
    // 227 + 1 + 12 = 240 characters fit; one more does not.
    std::u16string dir = u"C:" + std::u16string(c.directoryChars - 2, u'd');
    std::u16string driver = dir + (c.backslash ? u"\\" : u"") + u"VRAXGR64.DLL";
    WCHAR path[kGrPathCapacity] = {};
    WCHAR directory[kGrPathCapacity] = {};
    SCOPED_TRACE(driver.size());
    ASSERT_EQ(GrSpoolLibraryPath(driver.c_str(), u"QX19C124.DLL", path, directory), c.result);
    if (c.result) {
      EXPECT_EQ(std::u16string(directory), dir);
      EXPECT_EQ(std::u16string(path), dir + u"\\QX19C124.DLL");
    }
  }
}

std::u16string PathVariable() {
  WCHAR buffer[8192] = {};
  DWORD n = GetEnvironmentVariableW(u"PATH", buffer, 8192);
  // With too small a buffer the call returns the size needed, which is not a length of valid text;
  // such a value is reported as empty.
  return std::u16string(buffer, n < 8192 ? n : 0);
}

TEST_F(RenderTest, TheDriverDirectoryIsAddedToPathOnce) {
  struct Case {
    const char16_t* before;  // null: no PATH
    const char16_t* after;
  };
  // The existing entry is recognised despite other letter case and a closing backslash, while
  // C:\drv\3x merely begins with the directory and does not count as it.
  const Case cases[] = {
      {nullptr, u"C:\\drv\\3"},
      {u"", u"C:\\drv\\3"},
      {u"C:\\bin", u"C:\\bin;C:\\drv\\3"},
      {u"C:\\bin;C:\\drv\\3", u"C:\\bin;C:\\drv\\3"},
      {u"c:\\DRV\\3\\;C:\\bin", u"c:\\DRV\\3\\;C:\\bin"},
      {u"C:\\drv\\3x", u"C:\\drv\\3x;C:\\drv\\3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? std::string(c.before, c.before + std::char_traits<char16_t>::length(c.before)) : "none");
    SetEnvironmentVariableW(u"PATH", c.before);
    ASSERT_EQ(GrAddToPath(u"C:\\drv\\3"), 1);
    // The second call must find the entry the first one added and leave PATH as it is.
    ASSERT_EQ(GrAddToPath(u"C:\\drv\\3"), 1);
    EXPECT_TRUE(PathVariable() == c.after);
  }
}

TEST_F(RenderTest, ThreadsAddingDirectoriesToPathLoseNone) {
  SetEnvironmentVariableW(u"PATH", u"C:\\bin");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i] {
      std::u16string dir = u"C:\\drv\\" + std::u16string(1, char16_t(u'a' + i));
      // Repeated calls from eight threads make their read and write of PATH overlap. Without a
      // lock around both steps one thread would overwrite another's entry.
      for (int k = 0; k < 20; ++k) GrAddToPath(dir.c_str());
    });
  }
  for (auto& t : threads) t.join();
  // Semicolons at both ends let the first and last entries be searched in the same form as those
  // between.
  std::u16string path = u";" + PathVariable() + u";";
  for (int i = 0; i < 8; ++i) {
    std::u16string entry = u";C:\\drv\\" + std::u16string(1, char16_t(u'a' + i)) + u";";
    size_t first = path.find(entry);
    EXPECT_NE(first, std::u16string::npos) << i;
    EXPECT_EQ(path.find(entry, first + 1), std::u16string::npos) << i;
  }
}

TEST_F(RenderTest, CollationFollowsTheDeviceModeAtPrintTime) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  DriverContext* ctx = pdev->context;
  DEVMODEW* dm = DmGetDevmode(ctx);
  struct Case {
    bool collateField;
    int16_t collate;
    uint64_t before;
    uint64_t after;
  };
  // Without DM_COLLATE the setting is cleared whatever dmCollate says. With it, dmCollate 1
  // switches sorting on, and 0 leaves the earlier value alone, both 1 and 0.
  for (const Case& c : {Case{false, 1, 1, 0}, Case{true, 1, 0, 1}, Case{true, 0, 1, 1},
                        Case{true, 0, 0, 0}}) {
    ItmSetValue(ctx, kItmId_vdmFuncSelectSort, c.before);
    dm->dmFields = c.collateField ? (dm->dmFields | DM_COLLATE) : (dm->dmFields & ~DM_COLLATE);
    dm->dmCollate = c.collate;
    GrApplyPrintTimeRules(ctx);
    EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmFuncSelectSort, nullptr), c.after)
        << c.collateField << " " << c.collate << " " << c.before;
  }
  GrApplyPrintTimeRules(nullptr);  // nothing without a context
}

// The fit rules save the output settings they would change into the work block's two fit
// records. This build's fit-paper list is empty, so no paper is ever "listed" and the output fit
// is never needed: the rules only mark and save the records here.
TEST_F(RenderTest, FitRulesMarkTheirRecordsOnlyForTheFitOutputPapers) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  DriverContext* ctx = pdev->context;
  UiTermUcfModules(ctx);
  UiInitUcfModulesFrom(ctx, kEventCounter, 1);
  // A mark the rules do not write in these cases, so a record they left alone can be told from one
  // marked 0 or 1.
  const uint32_t kUntouched = 0xEEEE;
  struct Case {
    uint64_t front;
    uint64_t outPaper;
    uint32_t outputFit;  // applied mark of the first record afterwards
    uint32_t listedFit;  // applied mark of the second record afterwards
  };
  // Bit 0x08 marks the first record with 0 and bit 0x20 the second with 1, each only when the
  // output paper qualifies; 0x28 marks both. The papers 1023 and 1029 lie just outside the
  // accepted values tried here.
  const Case cases[] = {
      {0x00, 1024, kUntouched, kUntouched},
      {0x08, 1024, 0, kUntouched},  // output fit asked for but not needed
      {0x08, 1028, 0, kUntouched},
      {0x08, 1029, kUntouched, kUntouched},  // not a fit output paper
      {0x08, 9, kUntouched, kUntouched},
      {0x20, 1024, kUntouched, 1},  // listed-paper fit: the settings saved first
      {0x20, 1023, kUntouched, kUntouched},
      {0x28, 1026, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "front " << c.front << " out paper " << c.outPaper);
    ItmSetValue(ctx, kItmId_vdmFrontFunc, c.front);
    ItmSetValue(ctx, kItmId_vdmOutPaperSize, c.outPaper);
    ItmSetValue(ctx, kItmId_vdmFuncSelectScale, 1);
    ItmSetValue(ctx, kItmId_vdmScaleType, 3);
    // Both records are refilled for each case, or a mark from the previous case would pass as a
    // new one.
    for (DmOutputFitRecord& fit : ctx->work->outputFit) fit = {kUntouched, 0, 0, 0};
    g_events.clear();
    GrApplyPrintTimeRules(ctx);
    EXPECT_EQ(ctx->work->outputFit[0].applied, c.outputFit);
    EXPECT_EQ(ctx->work->outputFit[1].applied, c.listedFit);
    if (c.listedFit == 1) {
      EXPECT_EQ(ctx->work->outputFit[1].outPaperSize, c.outPaper);
      EXPECT_EQ(ctx->work->outputFit[1].funcSelectScale, 1u);
      EXPECT_EQ(ctx->work->outputFit[1].scaleType, 3u);
    }
    // No paper is listed: the output settings stay.
    EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmOutPaperSize, nullptr), c.outPaper);
    EXPECT_EQ(ItmGetValue(ctx, kItmId_vdmScaleType, nullptr), 3u);
    EXPECT_EQ(g_events[37], 1);  // the print-time event, whatever the rules did
  }
  UiTermUcfModules(ctx);
}

TEST_F(RenderTest, TheSystemKindFollowsTheRunningVersion) {
  GrPdev* pdev = EnablePdev();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    const char* platform;
    const char* major;
    const char* minor;
    uint64_t kind;
  };
  for (const Case& c : {Case{"2", "5", "0", 2}, Case{"2", "6", "1", 2}, Case{"2", "4", "0", 1},
                        Case{"1", "4", "10", 3}, Case{"1", "4", "0", 0}}) {
    ASSERT_TRUE(VxpSetMachineValue("PlatformId", c.platform));
    ASSERT_TRUE(VxpSetMachineValue("OSMajorVersion", c.major));
    ASSERT_TRUE(VxpSetMachineValue("OSMinorVersion", c.minor));
    // 9 is none of the expected results, so a call that stored nothing would be noticed.
    ItmSetValue(pdev->context, kItmId_vdmOSKind, 9);
    ApiSetVdmOSKind(pdev->context);
    EXPECT_EQ(ItmGetValue(pdev->context, kItmId_vdmOSKind, nullptr), c.kind)
        << c.platform << " " << c.major << "." << c.minor;
  }
}

TEST(GrEncodeTest, BeginAndEndPageCommands) {
  GrJobWriter w{};
  // The zeroed writer has to be reset before the first reservation so that it points at its inline
  // chunk.
  GrResetCommandBuffer(&w);
  uint8_t* begin = GrEncodeBeginPage(&w, 4763, 6818, 600, 600);
  ASSERT_NE(begin, nullptr);
  uint8_t* end = GrEncodeEndPage(&w);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(begin), 16), kBeginEnd600.substr(0, 16));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(end), 4), kBeginEnd600.substr(16));
  // No device owns this writer, so the test frees its chunks itself.
  GrFreeCommandChunks(&w);
}

TEST_F(RenderTest, WideToShiftJisNeverWritesPastItsCapacity) {
  const char16_t text[] = u"Ab\u0080c";
  char out[8];
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(GrWideToShiftJis(out, 3, text, 8, 0x80), 3u);
  EXPECT_EQ(std::string(out, 3), "Ab\x80");
  // The byte after the capacity keeps its fill value, so neither a fourth character nor a closing
  // zero was written.
  EXPECT_EQ(out[3], 0x55);
  EXPECT_EQ(GrWideToShiftJis(out, sizeof out, text, 8, 0x80), 4u);
  // The literal is split because "c" is a hex digit and would otherwise be read as part of the
  // \x80 escape.
  EXPECT_EQ(std::string(out, 4), "Ab\x80" "c");
}

}  // namespace
}  // namespace vrax_render_test

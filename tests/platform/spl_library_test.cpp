// The spool library as the renderer meets it: loaded by path from the driver folder, its
// seven entries resolved by name, and the spooler delivering each job to the printer's port.
// Network tests listen on 127.0.0.1 only, and every wait is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tools/install/vrax_install.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/module.h"
#include "vxp/spl.h"
#include "vxp/spool.h"

namespace {

using vrax_test::TestMachine;

// A TCP listener on 127.0.0.1 with a port the kernel picks. One connection is read to its end
// on a thread; every wait gives up after the time given.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  unsigned port() const { return port_; }
  // Closes the socket without listening: the port is then known to refuse connections.
  void CloseUnused() {
    ::close(fd_);
    fd_ = -1;
  }
  // Takes connections into the backlog and never reads: a printer that stopped taking data.
  void ListenWithoutReading() {
    int small = 4096;  // a small window, so the sender blocks early
    ASSERT_EQ(::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    ASSERT_EQ(::listen(fd_, 1), 0);
  }
  void Listen(int wait_ms = 10000) {
    ASSERT_EQ(::listen(fd_, 1), 0);
    reader_ = std::thread([this, wait_ms] { Read(wait_ms); });
  }
  // Waits for the reader; the bytes received and whether anyone connected.
  const std::string& Received() {
    if (reader_.joinable()) reader_.join();
    return got_;
  }
  bool connected() {
    Received();
    return connected_;
  }

 private:
  void Read(int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) != 1) return;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    connected_ = true;
    char buf[65536];
    for (;;) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 10000) != 1) break;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      got_.append(buf, static_cast<size_t>(n));
    }
    ::close(c);
  }
  int fd_ = -1;
  unsigned port_ = 0;
  std::thread reader_;
  std::string got_;
  bool connected_ = false;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((7 * i + 3) % 251);
  return s;
}

struct Entries {
  PFN_DrvSplStartDocEx start_doc_ex = nullptr;
  PFN_DrvSplStartDoc start_doc = nullptr;
  PFN_DrvSplStartPage start_page = nullptr;
  PFN_DrvSplWritePrinter write = nullptr;
  PFN_DrvSplEndPage end_page = nullptr;
  PFN_DrvSplEndDoc end_doc = nullptr;
  PFN_DrvSplClose close = nullptr;
};

class SplLibraryTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_TRUE(VxpSetMachineValue("PortTimeout", "2000"));
    std::u16string path = vrax_test::SampleDriverDirectory() + u"\\" +
                          vrax_install::kSpoolLibraryFile;
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    auto get = [&](const char* name) {
      FARPROC p = GetProcAddress(module_, name);
      EXPECT_NE(p, nullptr) << name;
      return p;
    };
    e_.start_doc_ex = reinterpret_cast<PFN_DrvSplStartDocEx>(get("DrvSplStartDocEx"));
    e_.start_doc = reinterpret_cast<PFN_DrvSplStartDoc>(get("DrvSplStartDoc"));
    e_.start_page = reinterpret_cast<PFN_DrvSplStartPage>(get("DrvSplStartPage"));
    e_.write = reinterpret_cast<PFN_DrvSplWritePrinter>(get("DrvSplWritePrinter"));
    e_.end_page = reinterpret_cast<PFN_DrvSplEndPage>(get("DrvSplEndPage"));
    e_.end_doc = reinterpret_cast<PFN_DrvSplEndDoc>(get("DrvSplEndDoc"));
    e_.close = reinterpret_cast<PFN_DrvSplClose>(get("DrvSplClose"));
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    SamplePrinterTest::TearDown();
  }

  void SetPort(const std::u16string& port) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), needed, &needed)) << GetLastError();
    std::u16string copy = port;
    reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pPortName = copy.data();
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0)) << GetLastError();
  }

  // One page of bytes in pieces of 4096, as the renderer writes a page; the document is ended
  // when `end` is set. Returns the spool handle (closed by the caller).
  HANDLE Spool(const std::string& bytes, bool end, DWORD source_job = 1) {
    HANDLE s = e_.start_doc_ex(printer_, source_job);
    EXPECT_NE(s, nullptr) << GetLastError();
    if (!s) return nullptr;
    EXPECT_TRUE(e_.start_page(s));
    for (size_t at = 0; at < bytes.size(); at += 4096) {
      DWORD n = static_cast<DWORD>(std::min<size_t>(4096, bytes.size() - at));
      DWORD written = 0;
      EXPECT_TRUE(e_.write(s, const_cast<char*>(bytes.data() + at), n, &written));
      EXPECT_EQ(written, n);
    }
    EXPECT_TRUE(e_.end_page(s));
    if (end) {
      EXPECT_TRUE(e_.end_doc(s)) << GetLastError();
    }
    return s;
  }

  // The newest job of the printer (jobs are numbered from 1 in a fresh machine).
  DWORD NewestJob() {
    DWORD last = 0, needed = 0;
    for (DWORD id = 1; id < 100; ++id) {
      GetJobW(printer_, id, 1, nullptr, 0, &needed);
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
      last = id;
    }
    return last;
  }

  struct JobView {
    DWORD status = 0, pages = 0, size = 0;
    std::u16string status_text, document;
    std::string stored;
  };
  JobView Job(DWORD id) {
    JobView v;
    DWORD needed = 0;
    GetJobW(printer_, id, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1);
    EXPECT_TRUE(GetJobW(printer_, id, 2, buf.data(), needed, &needed)) << GetLastError();
    const auto* j = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
    v.status = j->Status;
    v.pages = j->TotalPages;
    v.size = j->Size;
    if (j->pStatus) v.status_text = j->pStatus;
    if (j->pDocument) v.document = j->pDocument;
    char path[4096];
    if (VxpGetJobDataPath(printer_, id, path, sizeof path)) v.stored = TestMachine::ReadFile(path);
    return v;
  }

  static bool Has(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
  }

  HMODULE module_ = nullptr;
  Entries e_;
};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST_F(SplLibraryTest, JobReachesLoopbackListenerByteForByte) {
  Listener l;
  ASSERT_NE(l.port(), 0u);
  l.Listen();
  std::u16string port = u"IP_127.0.0.1:" + Wide(std::to_string(l.port()));
  SetPort(port);
  std::string bytes = Pattern(100000);
  HANDLE s = Spool(bytes, true);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(e_.close(s));

  EXPECT_TRUE(l.Received() == bytes) << "received " << l.Received().size() << " bytes";
  JobView j = Job(NewestJob());
  EXPECT_TRUE(j.status & JOB_STATUS_PRINTED);
  EXPECT_FALSE(j.status & JOB_STATUS_ERROR);
  EXPECT_EQ(j.pages, 1u);
  EXPECT_EQ(j.size, 100000u);
  EXPECT_TRUE(j.stored == bytes);
  EXPECT_TRUE(Has(j.status_text, u"sent to " + port + u", 100000 bytes"));
}

// Each port kind and what the job record keeps when delivery fails: the bytes always stay.
TEST_F(SplLibraryTest, PortsDeliverOrFailWithTheErrorKept) {
  Listener closed;
  ASSERT_NE(closed.port(), 0u);
  closed.CloseUnused();
  ASSERT_TRUE(::mkdir(machine_.Map(u"C:\\out").c_str(), 0755) == 0);
  struct Case {
    std::u16string port;
    DWORD error;                // 0: delivered
    const char16_t* file;       // where a delivered job must be, or null
    const char16_t* text;       // part of the status text
  } cases[] = {
      {u"IP_127.0.0.1:" + Wide(std::to_string(closed.port())), ERROR_CONNECTION_REFUSED, nullptr,
       u"(error 1225)"},
      {u"C:\\out\\job.prn", 0, u"C:\\out\\job.prn", u"sent to"},
      {u"C:\\missing\\job.prn", ERROR_PATH_NOT_FOUND, nullptr, u"(error 3)"},
      {u"NUL:", 0, nullptr, u"discarded"},
      {u"LPT1:", 0, u"C:\\WINDOWS\\system32\\spool\\PORTS\\LPT1.prn", u"sent to"},
      // Names that would leave the PORTS folder are no device names.
      {u"..\\..\\evil", ERROR_UNKNOWN_PORT, nullptr, u"(error 1796)"},
      {u"COM1:/x", ERROR_UNKNOWN_PORT, nullptr, u"(error 1796)"},
      {u"IP_", ERROR_BAD_NET_NAME, nullptr, u"(error 67)"},
      {u"IP_127.0.0.1:99999", ERROR_BAD_NET_NAME, nullptr, u"(error 67)"},
  };
  std::string bytes = Pattern(5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port.begin(), c.port.end()));
    SetPort(c.port);
    HANDLE s = Spool(bytes, true);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(e_.close(s));
    JobView j = Job(NewestJob());
    EXPECT_EQ((j.status & JOB_STATUS_ERROR) != 0, c.error != 0);
    EXPECT_EQ((j.status & JOB_STATUS_PRINTED) != 0, c.error == 0);
    EXPECT_TRUE(Has(j.status_text, c.text)) << std::string(j.status_text.begin(),
                                                           j.status_text.end());
    EXPECT_TRUE(j.stored == bytes);
    if (c.file) {
      EXPECT_TRUE(TestMachine::ReadFile(machine_.Map(c.file)) == bytes);
    }
  }
  // Nothing escaped the machine's folders through the refused names.
  EXPECT_FALSE(TestMachine::ReadFile(machine_.Map(u"C:\\WINDOWS\\system32\\evil.prn")).size());
}

// A peer that connects but stops reading fails the job after the port timeout (2 s here),
// instead of holding EndDoc for ever.
TEST_F(SplLibraryTest, PeerThatStopsReadingTimesOut) {
  Listener l;
  ASSERT_NE(l.port(), 0u);
  l.ListenWithoutReading();
  SetPort(u"IP_127.0.0.1:" + Wide(std::to_string(l.port())));
  std::string bytes = Pattern(16u << 20);  // far beyond what the socket buffers hold
  HANDLE s = e_.start_doc_ex(printer_, 1);
  ASSERT_NE(s, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(e_.write(s, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(e_.end_doc(s));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(e_.close(s));
  EXPECT_LT(took, std::chrono::seconds(20));
  JobView j = Job(NewestJob());
  EXPECT_TRUE(j.status & JOB_STATUS_ERROR);
  EXPECT_TRUE(Has(j.status_text, u"(error 121)"));
  EXPECT_EQ(j.size, bytes.size());
}

TEST_F(SplLibraryTest, CloseWithoutEndDocKeepsTheJobCancelledAndUnsent) {
  Listener l;
  ASSERT_NE(l.port(), 0u);
  l.Listen(1000);
  SetPort(u"IP_127.0.0.1:" + Wide(std::to_string(l.port())));
  std::string bytes = Pattern(9000);
  HANDLE s = Spool(bytes, false);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(e_.close(s));
  EXPECT_FALSE(l.connected());
  JobView j = Job(NewestJob());
  EXPECT_TRUE(j.status & JOB_STATUS_ERROR);
  EXPECT_FALSE(j.status & JOB_STATUS_PRINTED);
  EXPECT_TRUE(Has(j.status_text, u"(error 63)"));
  EXPECT_TRUE(j.stored == bytes);
}

// The application's own document stays open on the caller's handle while the library spools.
TEST_F(SplLibraryTest, CallerHandleWithAnOpenDocument) {
  SetPort(u"NUL:");
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Letter"), nullptr, nullptr};
  DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u) << GetLastError();
  HANDLE s = Spool("abc", true, job);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(e_.close(s));
  DWORD spooled = NewestJob();
  EXPECT_NE(spooled, job);
  EXPECT_EQ(Job(spooled).document, u"Letter");
  EXPECT_TRUE(EndDocPrinter(printer_));

  // DrvSplStartDoc does the same when the renderer finds no Ex form.
  HANDLE plain = e_.start_doc(printer_, 999);
  ASSERT_NE(plain, nullptr) << GetLastError();
  EXPECT_TRUE(e_.end_doc(plain));
  EXPECT_TRUE(e_.close(plain));
  EXPECT_EQ(Job(NewestJob()).document, u"");
}

TEST_F(SplLibraryTest, BadHandlesAndArgumentsAreRefused) {
  int foreign = 0;
  HANDLE stale = e_.start_doc_ex(printer_, 1);
  ASSERT_NE(stale, nullptr);
  ASSERT_TRUE(e_.close(stale));
  char byte = 'x';
  for (HANDLE h : {static_cast<HANDLE>(nullptr), static_cast<HANDLE>(&foreign), stale}) {
    DWORD written = 7;
    SetLastError(0);
    EXPECT_FALSE(e_.start_page(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(e_.write(h, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(written, 0u);
    for (PFN_DrvSplEndPage f : {e_.end_page, e_.end_doc, e_.close}) {
      SetLastError(0);
      EXPECT_FALSE(f(h));
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
  }
  EXPECT_EQ(e_.start_doc_ex(nullptr, 1), nullptr);
  EXPECT_EQ(e_.start_doc(reinterpret_cast<HANDLE>(&foreign), 1), nullptr);

  HANDLE s = e_.start_doc_ex(printer_, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(e_.write(s, &byte, 1, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  DWORD written = 0;
  EXPECT_FALSE(e_.write(s, nullptr, 1, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(e_.write(s, nullptr, 0, &written));
  EXPECT_TRUE(e_.end_doc(s));
  EXPECT_FALSE(e_.end_doc(s));  // once
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  EXPECT_TRUE(e_.close(s));
}

// A store that takes only part of a write: the count says how much, never the whole.
TEST_F(SplLibraryTest, ShortWriteIsReportedShort) {
  SetPort(u"NUL:");
  int rc = vrax_test::RunInChild([&]() -> int {
    HANDLE s = e_.start_doc_ex(printer_, 1);
    if (!s) return 10;
    std::string first = Pattern(1000), second = Pattern(4096);
    DWORD written = 0;
    if (!e_.write(s, first.data(), 1000, &written) || written != 1000) return 11;
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{1100, 1100};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 12;
    if (e_.write(s, second.data(), 4096, &written)) return 13;
    if (written != 100) return 14;
    return GetLastError() == ERROR_WRITE_FAULT ? 0 : 15;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

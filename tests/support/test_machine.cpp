#include "tests/support/test_machine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "vxp/machine.h"

namespace vrax_test {
namespace {

// The tests change stored files from other processes all the time: the read scope's change
// watch is on from a process's first stat (and in the programs they start), not only once a
// process has lived long enough for it to pay.
const bool g_change_watch_on = setenv("VRAX_CHANGE_WATCH", "on", 0) == 0;

}  // namespace

TestMachine::TestMachine() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vraxm.XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  root_ = made;
  if (!VxpCreateMachine(root_.c_str())) throw std::runtime_error("VxpCreateMachine failed");
  VxpSetMachineRoot(root_.c_str());
}

TestMachine::~TestMachine() {
  VxpSetMachineRoot(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string TestMachine::Map(const char16_t* windows_path) const {
  char buf[4096];
  DWORD n = VxpMapPath(windows_path, buf, sizeof buf);
  return n ? std::string(buf) : std::string();
}

void TestMachine::WriteFile(const std::string& linux_path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(linux_path).parent_path());
  std::ofstream out(linux_path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

// The whole file in one read into a buffer of its size: tests read jobs and pages of megabytes,
// and a buffer grown block by block was copied again at each step.
template <class Buffer>
Buffer ReadWhole(const std::string& linux_path) {
  Buffer bytes;
  std::ifstream in(linux_path, std::ios::binary | std::ios::ate);
  if (!in) return bytes;
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<size_t>(in.gcount()));  // shorter if it shrank meanwhile
  }
  // What was added meanwhile, or all of a file that tells no size (/proc).
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    bytes.insert(bytes.end(), block, block + in.gcount());
  return bytes;
}

}  // namespace

std::string TestMachine::ReadFile(const std::string& linux_path) {
  return ReadWhole<std::string>(linux_path);
}

std::vector<uint8_t> TestMachine::ReadBytes(const std::string& linux_path) {
  return ReadWhole<std::vector<uint8_t>>(linux_path);
}

FileView::FileView(const std::string& linux_path) {
  const int fd = open(linux_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st{};
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      data_ = static_cast<uint8_t*>(map);
      size_ = static_cast<size_t>(st.st_size);
    }
  }
  close(fd);
}

FileView::~FileView() {
  if (data_) munmap(data_, size_);
}

int RunInChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vrax_test

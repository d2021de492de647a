// The host program run as a child process on a fresh temporary machine folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "tests/support/build_paths.h"

namespace host_test {

namespace fs = std::filesystem;

struct HostRun {
  int status;
  std::string out;
};

// Runs the host with the given arguments (shell-quoted by the caller), stdout and stderr joined.
inline HostRun Host(const std::string& args) {
  std::string cmd = std::string(VRAX_HOST_EXE) + " " + args + " 2>&1";
  HostRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vraxhost.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    root_ = dir_ + "/machine";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string M() const { return "--machine '" + root_ + "' "; }
  // Makes the machine in root_ and adds the printer: the add's run, or the init's when it failed.
  HostRun MachineWithPrinter(const std::string& name) {
    HostRun init = Host("machine init '" + root_ + "'");
    EXPECT_EQ(init.status, 0) << init.out;
    if (init.status != 0) return init;
    HostRun add = Host(M() + "printer add '" + name + "'");
    EXPECT_EQ(add.status, 0) << add.out;
    return add;
  }
  std::string dir_, root_;
};

}  // namespace host_test

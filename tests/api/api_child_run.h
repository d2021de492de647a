// Running a program of the build as its own process, as an application would, for the tests of
// the interface's command-line tools; and the driver ini's interface level those tools read.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/sample_printer.h"
#include "vxp/profile.h"

namespace api_test {

struct ChildRun {
  int status;       // exit status, -1 when the program did not run or end normally
  std::string out;  // standard output and error
};

// Runs a shell command line; its output with standard error folded in.
inline ChildRun RunChild(const std::string& command) {
  ChildRun r{-1, ""};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// "VRAXAPIVer" of the sample driver's ini; null removes it.
inline void SetSampleIniLevel(const char16_t* value) {
  const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", value, ini.c_str()));
}

// 1 when out holds line as a whole line.
inline bool OutputHas(const std::string& out, const std::string& line) {
  return out.find(line + "\n") != std::string::npos;
}

}  // namespace api_test

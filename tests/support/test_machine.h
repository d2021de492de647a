// A fresh stand-in machine per test: a temporary root made with VxpCreateMachine and chosen
// for the process, removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "vxp/types.h"

namespace vrax_test {

class TestMachine {
 public:
  TestMachine();
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::string& root() const { return root_; }
  // The Linux path of a Windows path of this machine.
  std::string Map(const char16_t* windows_path) const;
  // Writes a Linux file (bytes as given), making its folders.
  static void WriteFile(const std::string& linux_path, const std::string& bytes);
  static std::string ReadFile(const std::string& linux_path);
  // The same bytes as a vector (empty when the file cannot be read).
  static std::vector<uint8_t> ReadBytes(const std::string& linux_path);

 private:
  std::string root_;
};

// Base fixture for tests that need a machine.
class MachineTest : public ::testing::Test {
 protected:
  TestMachine machine_;
};

// A file's bytes mapped read-only, for jobs and pages of hundreds of megabytes that a test only
// reads: no copy into a buffer of its own (empty when the file cannot be read or is empty).
class FileView {
 public:
  explicit FileView(const std::string& linux_path);
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Runs fn in a child process and returns its exit status (or -1 when it did not exit).
int RunInChild(const std::function<int()>& fn);

// Sets an environment variable (or, for null, removes it) until the object goes.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() { unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

}  // namespace vrax_test

/*
 * Settings tests run on real files in a temporary directory, created before the test body and
 * deleted after it.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace kb {

// A fresh program directory per test.
class ProgramDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/kb_settings_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  void Write(const std::string& name, const std::string& text) {
    // A failed ASSERT leaves only this helper; the calling test continues.
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/" + name, text));
  }
  std::string Read(const std::string& name) {
    return ReadWholeFile(dir_ + "/" + name).value_or("<missing>");
  }
  std::string dir_;
};

}  // namespace kb

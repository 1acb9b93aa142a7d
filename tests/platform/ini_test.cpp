#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace kb {
namespace {

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kb_ini_XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/test.ini";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  void Write(const std::string& text) { ASSERT_TRUE(WriteFileAtomic(path_, text)); }
  std::string Read() { return ReadWholeFile(path_).value_or("<missing>"); }

  std::string dir_, path_;
};

TEST_F(IniTest, IntReadingRules) {
  Write(
      "[options]\r\nFramerate=60\r\nPlain = 42 \r\nText=abc\r\nLead=12ab\r\nNeg=-7\r\n"
      "Empty=\r\nBig=99999999999\r\n  Spaced Key  =5\r\nSign=+3\r\n[other]\r\nOnly=1\r\n");
  struct Case {
    const char* key;
    int expected;
  } cases[] = {
      {"Framerate", 60}, {"framerate", 60},   {"FRAMERATE", 60}, {"Plain", 42},
      {"Text", 0},       {"Lead", 12},        {"Neg", -7},       {"Empty", 99},  // empty = absent
      {"Missing", 99},   {"Big", 2147483647}, {"Spaced Key", 5}, {" Spaced Key ", 5},
      {"Sign", 3},       {"Only", 99},  // other section
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileInt("options", c.key, 99, path_), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("OPTIONS", "Framerate", 99, path_), 60);
  EXPECT_EQ(GetPrivateProfileInt("other", "Only", 99, path_), 1);
  EXPECT_EQ(GetPrivateProfileInt("options", "Framerate", 99, dir_ + "/none.ini"), 99);
}

TEST_F(IniTest, StringReadingRules) {
  Write(
      "[language]\nAppName= Korinbo Dx "
      "\nGenreMark=\x81\xa1\x81\xa1\nEmpty=\nDup=first\nDup=second\n");
  EXPECT_EQ(GetPrivateProfileString("language", "AppName", "def", 128, path_), "Korinbo Dx");
  EXPECT_EQ(GetPrivateProfileString("language", "Missing", "def", 128, path_), "def");
  EXPECT_EQ(GetPrivateProfileString("language", "Empty", "def", 128, path_), "");
  EXPECT_EQ(GetPrivateProfileString("language", "Dup", "", 128, path_), "first");
  // Cut to buffer size - 1 bytes, bytes untouched.
  EXPECT_EQ(GetPrivateProfileString("language", "GenreMark", "", 4, path_), "\x81\xa1\x81");
  EXPECT_EQ(GetPrivateProfileString("language", "AppName", "", 1, path_), "");
  EXPECT_EQ(GetPrivateProfileString("language", "Missing", "long default", 5, path_), "long");
}

TEST_F(IniTest, WriteCreatesFileSectionAndKeyAndReplacesValues) {
  ASSERT_TRUE(WritePrivateProfileString("options", "Framerate", "120", path_));
  EXPECT_EQ(Read(), "[options]\r\nFramerate=120\r\n");
  ASSERT_TRUE(WritePrivateProfileString("options", "Playmode", "1", path_));
  ASSERT_TRUE(WritePrivateProfileString("OPTIONS", "framerate", "60", path_));
  ASSERT_TRUE(WritePrivateProfileString("KeyAssignment", "L_KaP1", "68", path_));
  EXPECT_EQ(Read(), "[options]\r\nframerate=60\r\nPlaymode=1\r\n[KeyAssignment]\r\nL_KaP1=68\r\n");
  EXPECT_EQ(GetPrivateProfileInt("options", "Framerate", 0, path_), 60);
}

TEST_F(IniTest, WriteKeepsOtherLinesAndAddsAfterLastKeyOfSection) {
  Write("; comment\n[a]\nx=1\n\n[b]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileString("a", "z", "3", path_));
  EXPECT_EQ(Read(), "; comment\r\n[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
  // A key written with a trailing blank is found by its bare name.
  ASSERT_TRUE(WritePrivateProfileString("b", "Result ", "7", path_));
  EXPECT_EQ(GetPrivateProfileInt("b", "Result", 0, path_), 7);
  ASSERT_TRUE(WritePrivateProfileString("b", "Result", "8", path_));
  EXPECT_EQ(GetPrivateProfileInt("b", "Result ", 0, path_), 8);
}

TEST_F(IniTest, SectionWriteKeepsOrder) {
  IniEntry entries[] = {{"B", "2"}, {"A", "1"}, {"C", ""}};
  ASSERT_TRUE(WritePrivateProfileSection("s", entries, 3, path_));
  EXPECT_EQ(Read(), "[s]\r\nB=2\r\nA=1\r\nC=\r\n");
}

// Sections written together are one replacement of the file; a file that would come out as it
// is keeps its inode and time (a start that changes nothing writes nothing).
TEST_F(IniTest, SectionsAreOneReplacementAndAnUnchangedFileIsLeftAlone) {
  const IniSection sections[] = {{"a", {{"K", "1"}, {"L", "2"}}}, {"b", {{"M", "3"}}}};
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    uint64_t replaces;
  };
  for (const Case& c : {Case{"a new file", nullptr, 1}, Case{"a key to add", "[a]\r\nK=1\r\n", 1},
                        Case{"a value to change", "[a]\r\nK=9\r\nL=2\r\n[b]\r\nM=3\r\n", 1},
                        Case{"bare line ends are made whole", "[a]\nK=1\nL=2\n[b]\nM=3\n", 1},
                        Case{"already as written", "[a]\r\nK=1\r\nL=2\r\n[b]\r\nM=3\r\n", 0}}) {
    SCOPED_TRACE(c.name);
    std::remove(path_.c_str());
    if (c.before) Write(c.before);
    struct stat old {};
    stat(path_.c_str(), &old);
    const uint64_t before = AtomicReplaceCount();
    ASSERT_TRUE(WritePrivateProfileSections(sections, 2, path_));
    EXPECT_EQ(AtomicReplaceCount() - before, c.replaces);
    EXPECT_EQ(Read(), "[a]\r\nK=1\r\nL=2\r\n[b]\r\nM=3\r\n");
    struct stat now {};
    stat(path_.c_str(), &now);
    if (c.replaces == 0) {
      EXPECT_EQ(now.st_ino, old.st_ino) << "the file was replaced";
    }
    // Written again with the same keys: nothing to do.
    const uint64_t again = AtomicReplaceCount();
    ASSERT_TRUE(WritePrivateProfileSections(sections, 2, path_));
    IniEntry k{"K", "1"};
    ASSERT_TRUE(WritePrivateProfileSection("a", &k, 1, path_));
    ASSERT_TRUE(WritePrivateProfileString("b", "M", "3", path_));
    EXPECT_EQ(AtomicReplaceCount(), again);
    struct stat last {};
    stat(path_.c_str(), &last);
    EXPECT_EQ(last.st_ino, now.st_ino);
    EXPECT_EQ(last.st_mtim.tv_nsec, now.st_mtim.tv_nsec);
  }
}

// A section written over a file that holds it twice, a key twice in either case, a key line
// without "=" and a key before any section: only the first such section takes the keys, a key
// it holds keeps its first line, the new ones follow its last key in the given order, and a
// key given twice keeps its last value. Reading finds the first value in the file's order.
TEST_F(IniTest, SectionWriteOverAMessyFile) {
  struct Case {
    const char* name;
    const char* before;
    IniSection section;
    const char* after;
  };
  for (const Case& c :
       {Case{"the section twice",
             "k=0\r\n[a]\r\nx=1\r\nnoequals\r\nX = 2\r\n\r\n[b]\r\ny=1\r\n[A]\r\nz=1\r\n",
             {"a", {{"x", "9"}, {"new", "1"}, {"z", "5"}, {"new", "2"}}},
             "k=0\r\n[a]\r\nx=9\r\nnoequals\r\nX = 2\r\nnew=2\r\nz=5\r\n\r\n[b]\r\ny=1\r\n"
             "[A]\r\nz=1\r\n"},
        Case{"a new section with a key given twice",
             "[b]\r\ny=1\r\n",
             {"c", {{"p", "1"}, {"P", "2"}}},
             "[b]\r\ny=1\r\n[c]\r\nP=2\r\n"}}) {
    SCOPED_TRACE(c.name);
    Write(c.before);
    ASSERT_TRUE(WritePrivateProfileSections(&c.section, 1, path_));
    EXPECT_EQ(Read(), c.after);
  }
  Write("k=0\r\n[a]\r\nx=1\r\nX=2\r\n[b]\r\nx=3\r\n[A]\r\ny=4\r\nx=5\r\ny]z=6\r\n");
  struct Lookup {
    const char* section;
    const char* key;
    int value;
  };
  for (const Lookup& l :
       {Lookup{"a", "X", 1}, Lookup{"b", "x", 3}, Lookup{"a", "y", 4}, Lookup{"", "k", -1},
        Lookup{"a", "k", -1}, Lookup{"a", "y]z", 6}, Lookup{"a]y", "z", -1}})
    EXPECT_EQ(GetPrivateProfileInt(l.section, l.key, -1, path_), l.value)
        << l.section << "/" << l.key;
}

// A file read once answers every lookup as the key-by-key readers do, and a missing file
// gives every default.
TEST_F(IniTest, AFileReadOnceAnswersAsTheKeyReaders) {
  Write(
      "k=0\r\n[options]\r\nFramerate=60\r\nPlain = 42 \r\nText=abc\r\nNeg=-7\r\nEmpty=\r\n"
      "Big=99999999999\r\n  Spaced Key  =5\r\nDup=first\r\n[other]\r\nOnly=1\r\n"
      "[OPTIONS]\r\nDup=second\r\nLate=3\r\n");
  const IniFile file(path_);
  const IniFile missing(dir_ + "/none.ini");
  for (const char* section : {"options", " OPTIONS ", "other", "none", "", "options]Dup"}) {
    for (const char* key : {"Framerate", "plain", "Text", "Neg", "Empty", "Big", "Spaced Key",
                            "Dup", "Only", "Late", "k", "Missing"}) {
      SCOPED_TRACE(std::string(section) + "/" + key);
      EXPECT_EQ(file.GetInt(section, key, 99), GetPrivateProfileInt(section, key, 99, path_));
      EXPECT_EQ(file.GetString(section, key, "def", 4),
                GetPrivateProfileString(section, key, "def", 4, path_));
      EXPECT_EQ(missing.GetInt(section, key, 99), 99);
      EXPECT_EQ(missing.GetString(section, key, "def", 128), "def");
    }
  }
  EXPECT_EQ(file.GetInt("options", "Late", 0), 3) << "a section given twice is read whole";
  EXPECT_EQ(file.GetString("options", "Dup", "", 128), "first");
}

TEST_F(IniTest, GarbageAndNulBytesDoNotCrash) {
  std::string garbage = "\x00\xff[options\n=\n==\n[]\n\x00Framerate=5\n";
  garbage += std::string(1 << 20, 'x');
  garbage[3] = '\0';
  Write(garbage);
  EXPECT_EQ(GetPrivateProfileInt("options", "Framerate", 120, path_), 120);
  ASSERT_TRUE(WritePrivateProfileString("options", "Framerate", "60", path_));
  EXPECT_EQ(GetPrivateProfileInt("options", "Framerate", 120, path_), 60);
}

TEST_F(IniTest, UnwritableTargetReportsFailure) {
  EXPECT_FALSE(WritePrivateProfileString("a", "x", "1", dir_ + "/no/such/folder.ini"));
  EXPECT_FALSE(FileExists(dir_ + "/no/such/folder.ini"));
}

// Caps the size of the files this process writes while it lives. Unlike folder permissions
// the cap holds for root too; a write past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = old_;
    cap.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~FileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

// The new file fails part-way through; the old one must come through whole.
TEST_F(IniTest, FailedWriteLeavesFileAndReportsFailure) {
  Write("[a]\nx=1\n");
  bool written;
  {
    FileSizeCap cap(4);
    written = WritePrivateProfileString("a", "x", "2", path_);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(GetPrivateProfileInt("a", "x", 0, path_), 1);
  EXPECT_EQ(Read(), "[a]\nx=1\n");
}

}  // namespace
}  // namespace kb

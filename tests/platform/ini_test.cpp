#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Sections as views of the keys they hold, for the writer that takes them so.
struct Views {
  explicit Views(const std::vector<IniSection>& from) {
    keys.resize(from.size());
    for (size_t s = 0; s < from.size(); ++s) {
      for (const IniEntry& e : from[s].entries) keys[s].push_back({e.key, e.value});
      sections.push_back({from[s].name, keys[s].data(), keys[s].size()});
    }
  }
  std::vector<std::vector<IniKeyValue>> keys;
  std::vector<IniSectionView> sections;
};

// File texts and the texts a write of sections leaves, pinned across the writer's inner
// workings: line ends, blank and foreign lines, sections found, added or given twice, keys
// given twice, holding '=' or reading as a section line, and ASCII-only case folding at and
// past eight bytes.
TEST_F(IniTest, SectionWritesLeaveTheseTexts) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    std::vector<IniSection> sections;
    const char* after;
  };
  const Case cases[] = {
      {"no file",
       nullptr,
       {{"A", {{"x", "1"}}}, {"B", {{"y", "2"}}}},
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"an empty file", "", {{"A", {{"x", "1"}}}}, "[A]\r\nx=1\r\n"},
      {"one bare line end", "\n", {{"A", {{"x", "1"}}}}, "\r\n[A]\r\nx=1\r\n"},
      {"a last line without an end",
       "[A]\nx=0",
       {{"A", {{"x", "1"}, {"z", "3"}}}},
       "[A]\r\nx=1\r\nz=3\r\n"},
      {"blank lines and comments kept",
       "; c\r\n\r\n[A]\r\n\r\nx=0\r\n\r\n[B]\r\n",
       {{"A", {{"X", "1"}, {"n", ""}}}},
       "; c\r\n\r\n[A]\r\n\r\nX=1\r\nn=\r\n\r\n[B]\r\n"},
      {"the second section added after the first",
       "junk\n",
       {{"Single", {{"K", "1"}}}, {"Result", {{"R ", "2"}}}},
       "junk\r\n[Single]\r\nK=1\r\n[Result]\r\nR =2\r\n"},
      {"both sections present",
       "[result]\nr=9\n[single]\nk=0\n",
       {{"Single", {{"K", "1"}}}, {"Result", {{"R ", "2"}, {"S", "3"}}}},
       "[result]\r\nR =2\r\nS=3\r\n[single]\r\nK=1\r\n"},
      {"the same section twice in one write",
       "",
       {{"A", {{"x", "1"}}}, {" a ", {{"X", "2"}, {"y", "3"}}}},
       "[A]\r\nX=2\r\ny=3\r\n"},
      {"a key that starts a section",
       "[B]\nq=1\n",
       {{"A", {{" [B]", "v"}}}, {"B", {{"q", "2"}}}},
       "[B]\r\nq=2\r\n[A]\r\n [B]=v\r\n"},
      {"a key line that reads as a section line",
       "x\n",
       {{"A", {{" [B]", "v"}}}, {"B", {{"q", "2"}}}},
       "x\r\n[A]\r\n [B]=v\r\nq=2\r\n"},
      {"a key holding '='",
       "[A]\nk=1\nk=v=2\n",
       {{"A", {{"k=v", "3"}}}, {"A", {{"k", "4"}}}},
       "[A]\r\nk=4\r\nk=v=2\r\nk=v=3\r\n"},
      {"keys across word boundaries in other cases",
       "[Layout]\r\nplayercharacterballoonp1x=1\r\nRESULTSONGSUBTITLEY=2\r\n",
       {{"LAYOUT",
         {{"PlayerCharacterBalloonP1X", "10"},
          {"ResultSongSubTitleY ", "20"},
          {"PlayerCharacterBalloonP1Y", "30"}}}},
       "[Layout]\r\nPlayerCharacterBalloonP1X=10\r\nResultSongSubTitleY =20\r\n"
       "PlayerCharacterBalloonP1Y=30\r\n"},
      {"bytes next to the letters do not fold",
       "[S]\n@bcdefghijklmnop=1\n`BCDEFGHIJKLMNOP=2\n\xc1\xe1=3\nabcdefgh[=4\n",
       {{"s",
         {{"`bcdefghijklmnop", "5"},
          {"@BCDEFGHIJKLMNOP", "6"},
          {"\xe1\xe1", "7"},
          {"ABCDEFGH{", "8"},
          {"ABCDEFGH[", "9"}}}},
       "[S]\r\n@BCDEFGHIJKLMNOP=6\r\n`bcdefghijklmnop=5\r\n\xc1\xe1=3\r\nABCDEFGH[=9\r\n"
       "\xe1\xe1=7\r\nABCDEFGH{=8\r\n"},
      {"a key given three times",
       "[A]\nk=0\n",
       {{"A", {{"n", "1"}, {"K", "2"}, {"N", "3"}, {"k", "4"}, {"n ", "5"}}}},
       "[A]\r\nk=4\r\nn =5\r\n"},
      {"a section with no entries", "[A]\nx=1\n", {{"B", {}}, {"A", {}}}, "[A]\r\nx=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path_.c_str());
    if (c.before) Write(c.before);
    ASSERT_TRUE(WritePrivateProfileSections(c.sections.data(), c.sections.size(), path_));
    EXPECT_EQ(Read(), c.after);
    // Written after a read of the same file: the text read stands in for a second read.
    std::remove(path_.c_str());
    if (c.before) Write(c.before);
    const IniFile read(path_);
    const Views views(c.sections);
    ASSERT_TRUE(
        WritePrivateProfileSections(views.sections.data(), views.sections.size(), path_, read));
    EXPECT_EQ(Read(), c.after);
  }
}

// Lookups fold ASCII letters only, at any place in a key: a byte next to the letters, or one
// of another code page, is itself.
TEST_F(IniTest, LookupsFoldOnlyAsciiLetters) {
  Write(
      "[LongSectionName]\r\nPlayerCharacterBalloonP1X=1\r\n@bcdefghijklmnop=2\r\n"
      "\xc1\xe1=3\r\nabcdefgh[=4\r\n");
  const IniFile file(path_);
  struct Case {
    const char* section;
    const char* key;
    int expected;
  } cases[] = {
      {"longsectionname", "playercharacterballoonp1x", 1},
      {"LONGSECTIONNAME", "PLAYERCHARACTERBALLOONP1X", 1},
      {"LongSectionName", "PlayerCharacterBalloonP1Y", -1},
      {"LongSectionName", "@BCDEFGHIJKLMNOP", 2},
      {"LongSectionName", "`bcdefghijklmnop", -1},
      {"LongSectionName", "\xc1\xe1", 3},
      {"LongSectionName", "\xe1\xe1", -1},
      {"LongSectionName", "ABCDEFGH[", 4},
      {"LongSectionName", "ABCDEFGH{", -1},
      {"LongSectionNam", "PlayerCharacterBalloonP1X", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.GetInt(c.section, c.key, -1), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, -1, path_), c.expected)
        << c.section << "/" << c.key;
  }
}

// A write after a read takes the file as it is then: one replaced or rewritten since the read
// is read again, so nothing written in between is lost.
TEST_F(IniTest, AWriteAfterAReadSeesTheFileChangedSinceTheRead) {
  const IniKeyValue x{"x", "1"};
  const IniSectionView section{"a", &x, 1};
  struct Case {
    const char* name;
    bool inPlace;  // rewritten through the same inode, else replaced
    const char* between;
  };
  for (const Case& c : {Case{"replaced", false, "[b]\r\ny=2\r\n"},
                        Case{"rewritten in place", true, "[b]\r\ny=22\r\n"}}) {
    SCOPED_TRACE(c.name);
    Write("[a]\r\nx=0\r\n");
    const IniFile read(path_);
    if (c.inPlace) {
      FILE* f = std::fopen(path_.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs(c.between, f);
      std::fclose(f);
    } else {
      Write(c.between);
    }
    ASSERT_TRUE(WritePrivateProfileSections(&section, 1, path_, read));
    EXPECT_EQ(Read(), std::string(c.between) + "[a]\r\nx=1\r\n");
  }
  // Read from another path: that file is not this one's text.
  Write("[a]\r\nx=0\r\n");
  const IniFile other(dir_ + "/none.ini");
  ASSERT_TRUE(WritePrivateProfileSections(&section, 1, path_, other));
  EXPECT_EQ(Read(), "[a]\r\nx=1\r\n");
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

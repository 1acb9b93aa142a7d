/*
 * Checks LoadLanguage, which fills a LanguageTexts from the named .ini file in the lang folder and
 * uses built-in texts for what that file doesn't give. One test has no lang folder; the other
 * writes a file with normal, empty and overlong values.
 */
#include "settings/language.h"

#include <sys/stat.h>

#include "settings_fixture.h"

namespace kb {
namespace {

class LanguageTest : public ProgramDirTest {
 protected:
  void WriteLang(const std::string& text) {
    mkdir((dir_ + "/lang").c_str(), 0755);
    Write("lang/test.ini", text);
  }
  LanguageTexts texts_;
};

TEST_F(LanguageTest, NoLanguageFolderGivesEveryDefault) {
  LoadLanguage(dir_, "japanese", texts_);
  EXPECT_EQ(texts_.AppName, "Korinbo");
  EXPECT_EQ(texts_.CourseName_Easy, "\x82\xa9\x82\xf1\x82\xbd\x82\xf1");
  EXPECT_EQ(texts_.CourseName_Oni, "\x82\xa8\x82\xc9");
  EXPECT_EQ(texts_.CourseName_Edit, "\x82\xa8\x82\xc9");
  EXPECT_EQ(texts_.CourseName_Tower, "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40");
  EXPECT_EQ(texts_.HasBranch, "\x95\x88\x96\xca\x95\xaa\x8a\xf2");
  EXPECT_EQ(texts_.GenreMark, "\x81\xa1");
  EXPECT_EQ(texts_.LevelStar_f, "\x81\x9a");
  EXPECT_EQ(texts_.LevelStar_v, "\x81\x99");
  EXPECT_EQ(texts_.CourseName(4), texts_.CourseName_Edit);
}

TEST_F(LanguageTest, FileValuesDefaultsAndCutOffs) {
  // The cuts count bytes and differ by key: GenreMark keeps 3 of 4, AppName 127 of 200.
  // CourseName_Hard is given 8 two-byte characters, 16 bytes, so 15 leaves seven whole ones and
  // the first byte of the eighth.
  WriteLang("[language]\nCourseName_Oni=Oni\nHasBranch=\nGenreMark=>>>>\nAppName=" +
            std::string(200, 'A') +
            "\nCourseName_Hard=\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0"
            "\x82\xa0\x82\xa0\n");
  LoadLanguage(dir_, "test", texts_);
  EXPECT_EQ(texts_.CourseName_Oni, "Oni");
  EXPECT_EQ(texts_.CourseName_Edit, "\x82\xa8\x82\xc9");            // still the default
  EXPECT_EQ(texts_.HasBranch, "\x95\x88\x96\xca\x95\xaa\x8a\xf2");  // empty counts as missing
  EXPECT_EQ(texts_.GenreMark, ">>>");
  EXPECT_EQ(texts_.AppName, std::string(127, 'A'));
  EXPECT_EQ(texts_.CourseName_Hard.size(), 15u);  // a byte cut, as the profile function does
}

}  // namespace
}  // namespace kb

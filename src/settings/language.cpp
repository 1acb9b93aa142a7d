/*
 * Fills LanguageTexts from lang/<language>.ini, driven by one table that ties each ini key to its
 * member, size limit and fallback. A text still empty after the read takes its fallback, so an
 * unreadable file, an absent key and a blank value all end the same way and no text stays empty.
 */
#include "settings/language.h"

#include "platform/files.h"
#include "platform/ini.h"

namespace kb {
namespace {

// A new text needs a member in LanguageTexts and a row here. bufferSize counts the terminating
// NUL: 16 leaves 15 bytes, room for seven double-byte characters.
struct Text {
  const char* key;
  std::string LanguageTexts::*field;
  size_t bufferSize;
  const char* defaultCp932;
};

// File order; the defaults are CP932 bytes.
constexpr Text kTexts[] = {
    {"AppName", &LanguageTexts::AppName, 128, "Korinbo"},
    {"CourseName_Easy", &LanguageTexts::CourseName_Easy, 16, "\x82\xa9\x82\xf1\x82\xbd\x82\xf1"},
    {"CourseName_Normal", &LanguageTexts::CourseName_Normal, 16, "\x82\xd3\x82\xc2\x82\xa4"},
    {"CourseName_Hard", &LanguageTexts::CourseName_Hard, 16,
     "\x82\xde\x82\xb8\x82\xa9\x82\xb5\x82\xa2"},
    {"CourseName_Oni", &LanguageTexts::CourseName_Oni, 16, "\x82\xa8\x82\xc9"},
    {"CourseName_Edit", &LanguageTexts::CourseName_Edit, 16, "\x82\xa8\x82\xc9"},
    {"CourseName_Tower", &LanguageTexts::CourseName_Tower, 16,
     "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40"},
    {"HasBranch", &LanguageTexts::HasBranch, 32, "\x95\x88\x96\xca\x95\xaa\x8a\xf2"},
    {"GenreMark", &LanguageTexts::GenreMark, 4, "\x81\xa1"},
    {"LevelStar_f", &LanguageTexts::LevelStar_f, 4, "\x81\x9a"},
    {"LevelStar_v", &LanguageTexts::LevelStar_v, 4, "\x81\x99"},
};

}  // namespace

// Index 5 and anything out of range, negatives included, share the default branch, so a valid
// reference always comes back.
const std::string& LanguageTexts::CourseName(int course) const {
  switch (course) {
    case 0:
      return CourseName_Easy;
    case 1:
      return CourseName_Normal;
    case 2:
      return CourseName_Hard;
    case 3:
      return CourseName_Oni;
    case 4:
      return CourseName_Edit;
    default:
      return CourseName_Tower;
  }
}

void LoadLanguage(const std::string& programDirectory, const std::string& language,
                  LanguageTexts& texts) {
  texts = LanguageTexts{};
  const std::string path = programDirectory + "/lang/" + language + ".ini";
  // Only the success of this read matters; its contents are dropped and each key is looked up
  // through the path.
  if (ReadWholeFile(path, 1 << 20)) {
    for (const Text& t : kTexts)
      texts.*t.field = GetPrivateProfileString("language", t.key, "", t.bufferSize, path);
  }
  for (const Text& t : kTexts) {
    if ((texts.*t.field).empty()) texts.*t.field = t.defaultCp932;
  }
}

}  // namespace kb

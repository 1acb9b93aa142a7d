// Texts that differ by language, from lang/<Language>.ini with built-in Japanese defaults.
#pragma once

#include <string>

namespace kb {

// Lifetime: the whole run. Each text is CP932 bytes no longer than its buffer size - 1.
struct LanguageTexts {
  std::string AppName;            // 128
  std::string CourseName_Easy;    // 16
  std::string CourseName_Normal;  // 16
  std::string CourseName_Hard;    // 16
  std::string CourseName_Oni;     // 16
  std::string CourseName_Edit;    // 16
  std::string CourseName_Tower;   // 16
  std::string HasBranch;          // 32
  std::string GenreMark;          // 4
  std::string LevelStar_f;        // 4
  std::string LevelStar_v;        // 4

  // Course names by course index 0..5.
  const std::string& CourseName(int course) const;
};

void LoadLanguage(const std::string& programDirectory, const std::string& language,
                  LanguageTexts& texts);

}  // namespace kb

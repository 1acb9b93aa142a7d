/*
 * Checks how LoadImageSettings fills an ImageSettings from imgdet.ini and completes that file on
 * disk. Each test sets up its own program and song folders, loads, then compares the struct in
 * memory with the text left in the file, which Value reads back. The two can differ on purpose, as
 * with the stretch rate, which is written as 1.20 but held as 0.2. Two sets of defaults are at
 * work: one for when no file exists and another for keys absent from a file that does.
 */
#include "skin/image_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/ini.h"
#include "skin_files.h"

namespace kb {
namespace {

using test::SkinFolders;

// Reads the file on disk, not the loaded struct. The fallback text tells a key that is missing
// from one that is there but empty.
std::string Value(const SkinFolders& f, const char* file, const char* key) {
  return GetPrivateProfileString("ImageSettings", key, "<absent>", 256, f.Path(file));
}

TEST(LoadImageSettings, NoFileAnywhereWritesTheMissingFileDefaults) {
  SkinFolders f("imgnone");
  ImageSettings s;
  // A value no default uses, to show that loading overwrites what the struct held before.
  s.songTitleSize = 99;
  LoadImageSettings(f.paths, s);
  const char* file = "prog/img/imgdet.ini";
  ASSERT_TRUE(f.Exists(file));
  EXPECT_FALSE(f.Exists("song/img/imgdet.ini"));
  // The texts are compared as strings, so they also fix the format: whole numbers bare, rates with
  // two decimals, colours with three.
  struct Expect {
    const char* key;
    const char* text;
  } cases[] = {{"GoGoSplashFrames", "6"},
               {"SongTitleSize", "28"},
               {"NoteBoundHeight", "50"},
               {"BackGroundScrollSpeed", "1"},
               {"ResultSongTitleSize", "28"},
               {"ExplosionColorGreat", "1.000,0.920,0.220"},
               {"ComboStretchRate", "1.20"},
               {"ComboNumberSpacing_l", "1.00"},
               {"BarLineColor", "1.000,1.000,1.000"},
               {"ExplosionFramesLower", "0"},
               {"ComboBalloonNumberColorP2", "1.000,1.200,2.000"}};
  for (const auto& c : cases) EXPECT_EQ(Value(f, file, c.key), c.text) << c.key;
  EXPECT_EQ(s.songTitleSize, 28);
  EXPECT_EQ(s.goGoSplashFrames, 6);
  EXPECT_DOUBLE_EQ(s.explosionColorGreat.green, 0.92);
  // Memory holds only the part above 1: the file's 1.20 becomes 0.2.
  EXPECT_NEAR(s.comboStretchRate, 0.2, 1e-12);
  const std::string text = f.Read(file);
  // Finding one key before the other fixes the order in which keys are written.
  EXPECT_LT(text.find("NoteFrames="), text.find("BarLineColor="));
  EXPECT_LT(text.find("SoulExplosionInterval="), text.find("ResultSongTitleSize="));
}

TEST(LoadImageSettings, AReadOnlyProgramDirectoryIsNeverWritten) {
  SkinFolders f("imgreadonly");
  f.paths.programDirectoryReadOnly = true;
  ImageSettings s;
  LoadImageSettings(f.paths, s);
  EXPECT_FALSE(f.Exists("prog/img/imgdet.ini"));
  EXPECT_EQ(s.songTitleSize, 28) << "the missing file's defaults still apply";
  // The read-only flag covers the program directory alone; a song folder's file is still read and
  // completed in place.
  f.Write("song/img/imgdet.ini", "[ImageSettings]\r\nSongTitleSize=30\r\n");
  LoadImageSettings(f.paths, s);
  EXPECT_EQ(s.songTitleSize, 30);
  EXPECT_NE(Value(f, "song/img/imgdet.ini", "GoGoSplashFrames"), "<absent>") << "completed there";
}

TEST(LoadImageSettings, ReadDefaultsLimitsAndFollowingKeys) {
  struct Case {
    const char* name;
    std::string body;
    // Looks at the values in memory; the pairs in written are what the file must hold after the
    // same load.
    std::function<void(const ImageSettings&)> check;
    std::vector<std::pair<const char*, const char*>> written;
  } cases[] = {
      {"read defaults differ from the missing-file ones",
       "NoteFrames=2\r\n",
       [](const ImageSettings& s) {
         EXPECT_EQ(s.noteFrames, 2);
         // With a file present but the key absent the size is 24, while with no file at all it is
         // 28; the three values below differ in the same way (8 against 6, 20 against 50, 0
         // against 1).
         EXPECT_EQ(s.songTitleSize, 24);
         EXPECT_EQ(s.goGoSplashFrames, 8);
         EXPECT_EQ(s.noteBoundHeight, 20);
         EXPECT_EQ(s.backGroundScrollSpeed, 0);
       },
       {{"SongTitleSize", "24"}, {"GoGoSplashFrames", "8"}}},
      {"loop width above the frame",
       "BackGroundLoopWidth=1000\r\n",
       [](const ImageSettings& s) { EXPECT_EQ(s.backGroundLoopWidth, 512); },
       {{"BackGroundLoopWidth", "512"}}},
      {"loop width below half",
       "BackGroundLoopWidth=100\r\n",
       [](const ImageSettings& s) { EXPECT_EQ(s.backGroundLoopWidth, 256); },
       {{"BackGroundLoopWidth", "256"}}},
      {"stretch rate below 1",
       "ComboStretchRate=0.80\r\n",
       [](const ImageSettings& s) { EXPECT_EQ(s.comboStretchRate, 0.0); },
       {{"ComboStretchRate", "0.80"}}},
      {"stretch rate above 1",
       "ComboStretchRate=1.5\r\n",
       [](const ImageSettings& s) { EXPECT_DOUBLE_EQ(s.comboStretchRate, 0.5); },
       {{"ComboStretchRate", "1.50"}}},
      {"spacing _l follows spacing",
       "ComboNumberSpacing=1.5\r\nExplosionFrames=5\r\n",
       [](const ImageSettings& s) {
         EXPECT_DOUBLE_EQ(s.comboNumberSpacing, 1.5);
         EXPECT_DOUBLE_EQ(s.comboNumberSpacing_l, 1.5);
         // The lower count takes over ExplosionFrames when its own key is absent, so 5 here,
         // though it is 0 when there is no file.
         EXPECT_EQ(s.explosionFramesLower, 5);
       },
       {{"ComboNumberSpacing_l", "1.50"}, {"ExplosionFramesLower", "5"}}},
      {"own _l value",
       "ComboNumberSpacing=1.5\r\nComboNumberSpacing_l=0.7\r\n",
       [](const ImageSettings& s) { EXPECT_DOUBLE_EQ(s.comboNumberSpacing_l, 0.7); },
       {{"ComboNumberSpacing_l", "0.70"}}},
      {"unparsable parts keep the read default",
       "AddScoreColorP1=0.25,x,0.75\r\nRollNumberSpacing=nan\r\nBarLineColor=junk\r\n",
       [](const ImageSettings& s) {
         // Parts before the bad one count, and the rest keep their defaults: "0.25,x,0.75" gives
         // 0.25, 0.5, 0.4, and the valid 0.75 is never reached.
         EXPECT_DOUBLE_EQ(s.addScoreColorP1.red, 0.25);
         EXPECT_DOUBLE_EQ(s.addScoreColorP1.green, 0.5);  // scanning stops at the x
         EXPECT_DOUBLE_EQ(s.addScoreColorP1.blue, 0.4);
         EXPECT_DOUBLE_EQ(s.rollNumberSpacing, 1.0);
         EXPECT_DOUBLE_EQ(s.barLineColor.green, 1.0);
       },
       {{"AddScoreColorP1", "0.250,0.500,0.400"}, {"RollNumberSpacing", "1.00"}}},
      {"huge values are written in full",
       "ComboNumberSpacing=1e300\r\n",
       [](const ImageSettings& s) { EXPECT_DOUBLE_EQ(s.comboNumberSpacing, 1e300); },
       {}},
  };
  for (const auto& c : cases) {
    // New folders for each case, so that keys completed by one load can't feed the next.
    SkinFolders f("imgread");
    f.Write("prog/img/imgdet.ini", "[ImageSettings]\r\n" + c.body);
    ImageSettings s;
    LoadImageSettings(f.paths, s);
    SCOPED_TRACE(c.name);
    c.check(s);
    // Only the huge value has an empty list. Its 301 digits exceed the 256 that Value asks for, so
    // the start of the number is looked for in the raw file text.
    if (c.written.empty()) {
      EXPECT_NE(
          f.Read("prog/img/imgdet.ini").find("ComboNumberSpacing=1000000000000000052504760255204"),
          std::string::npos);
    }
    for (const auto& [key, text] : c.written) EXPECT_EQ(Value(f, "prog/img/imgdet.ini", key), text);
    // No case sets this key, so finding it shows that the file was completed each time.
    EXPECT_EQ(Value(f, "prog/img/imgdet.ini", "ResultSongTitleSize"), "28");
  }
}

// Completed once; every later read finds nothing to change and leaves the file as it is.
TEST(LoadImageSettings, WrittenOnlyWhenItChanges) {
  SkinFolders f("imgonce");
  const std::string file = f.Path("prog/img/imgdet.ini");
  ImageSettings s;
  // Only differences of this counter are compared, since earlier loads may have raised it.
  uint64_t before = AtomicReplaceCount();
  LoadImageSettings(f.paths, s);
  EXPECT_EQ(AtomicReplaceCount() - before, 1u);
  struct stat first {};
  ASSERT_EQ(stat(file.c_str(), &first), 0);
  before = AtomicReplaceCount();
  for (int i = 0; i < 3; ++i) LoadImageSettings(f.paths, s);
  EXPECT_EQ(AtomicReplaceCount(), before);
  struct stat now {};
  ASSERT_EQ(stat(file.c_str(), &now), 0);
  // The same inode shows that the file was not swapped for a new one with equal contents.
  EXPECT_EQ(now.st_ino, first.st_ino);
  EXPECT_NEAR(s.comboStretchRate, 0.2, 1e-12) << "still read whole";
}

TEST(LoadImageSettings, TheSongFoldersFileWinsAndIsRewrittenThere) {
  SkinFolders f("imgsong");
  const std::string program = "[ImageSettings]\r\nFireFrames=9\r\n";
  f.Write("prog/img/imgdet.ini", program);
  f.Write("song/img/imgdet.ini", "[ImageSettings]\r\nFireFrames=3\r\n");
  ImageSettings s;
  LoadImageSettings(f.paths, s);
  EXPECT_EQ(s.fireFrames, 3);
  // A key neither file had: the default is added to the song folder's file, not the program's.
  EXPECT_EQ(Value(f, "song/img/imgdet.ini", "SoulFrames"), "4");
  EXPECT_EQ(f.Read("prog/img/imgdet.ini"), program);
  // A second read starts again from the file: nothing accumulates.
  LoadImageSettings(f.paths, s);
  // The 1.20 written by the first load is read back as 0.2. Writing the memory value instead would
  // leave 0.20 in the file, which the next load would take as a rate below 1.
  EXPECT_NEAR(s.comboStretchRate, 0.2, 1e-12);
  EXPECT_EQ(Value(f, "song/img/imgdet.ini", "ComboStretchRate"), "1.20");
}

}  // namespace
}  // namespace kb

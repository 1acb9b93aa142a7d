/*
 * Fills an ImageSettings from the first img/imgdet.ini found along the search folders, or from a
 * second set of defaults when there is none. One table drives it all: each row names a key, the
 * field it fills and its defaults, and the same rows serve reading, defaulting and writing. Rows
 * are handled in table order, because two of them take their default from a field read earlier.
 * Where write-back is allowed, the whole section is written with its limited values, and only then
 * is the combo stretch rate turned into the form kept in memory.
 */
#include "skin/image_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"

namespace kb {

namespace {

constexpr char kSection[] = "ImageSettings";
constexpr int kFrameWidth = 512;

// One key: its reader and writer over the record, and its missing-file default.
struct Entry {
  const char* key;
  enum Kind { Int, Real, Rgb } kind;
  // Just the pointer that matches kind is set; the other two stay null and must not be used.
  int32_t ImageSettings::*integer = nullptr;
  double ImageSettings::*real = nullptr;
  Colour ImageSettings::*colour = nullptr;
  int readInt = 0;                 // the read default of an integer
  const char* readText = nullptr;  // the read default of a real or colour
  // Integers and reals use the first element, colours all three. A double holds every int32_t
  // exactly, so integers lose nothing on the way.
  double missing[3] = {0, 0, 0};
};

Entry I(const char* key, int32_t ImageSettings::*f, int read, int missing) {
  Entry e{key, Entry::Int};
  e.integer = f;
  e.readInt = read;
  e.missing[0] = missing;
  return e;
}
// A null read text marks the row whose default is the combo number spacing already in the record.
Entry R(const char* key, double ImageSettings::*f, const char* read, double missing) {
  Entry e{key, Entry::Real};
  e.real = f;
  e.readText = read;
  e.missing[0] = missing;
  return e;
}
Entry C(const char* key, Colour ImageSettings::*f, const char* read, double r, double g, double b) {
  Entry e{key, Entry::Rgb};
  e.colour = f;
  e.readText = read;
  e.missing[0] = r;
  e.missing[1] = g;
  e.missing[2] = b;
  return e;
}

using S = ImageSettings;
// Each row has two defaults: the first for a key absent from an existing file, the last for no
// file at all. They can differ: GoGoSplashFrames is 8 in the one case and 6 in the other.
// ComboNumberSpacing must stay ahead of ComboNumberSpacing_l, and ExplosionFrames ahead of
// ExplosionFramesLower, or the followers would pick up values not yet read.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      I("NoteFrames", &S::noteFrames, 1, 1),
      C("BarLineColor", &S::barLineColor, "1.0,1.0,1.0", 1, 1, 1),
      R("ComboStretchRate", &S::comboStretchRate, "1.20", 1.2),
      R("ComboNumberSpacing", &S::comboNumberSpacing, "1.00", 1),
      R("ComboNumberSpacing_l", &S::comboNumberSpacing_l, nullptr, 1),  // follows the above
      I("FireFrames", &S::fireFrames, 4, 4),
      I("FireInterval", &S::fireInterval, 50, 50),
      I("SoulFrames", &S::soulFrames, 4, 4),
      I("SoulInterval", &S::soulInterval, 50, 50),
      I("NormaGaugeUnitWidth", &S::normaGaugeUnitWidth, 16, 16),
      I("NormaGaugeInterval", &S::normaGaugeInterval, 100, 100),
      I("NormaGaugeGlowWidth", &S::normaGaugeGlowWidth, 1, 1),
      C("AddScoreColorP1", &S::addScoreColorP1, "1.0,0.5,0.4", 1, 0.5, 0.4),
      C("AddScoreColorP2", &S::addScoreColorP2, "0.4,0.5,1.0", 0.4, 0.5, 1),
      C("ExplosionColorGreat", &S::explosionColorGreat, "1.0,0.92,0.22", 1, 0.92, 0.22),
      C("ExplosionColorGood", &S::explosionColorGood, "1.0,1.0,1.0", 1, 1, 1),
      I("ExplosionFrames", &S::explosionFrames, 0, 0),
      I("ExplosionFramesLower", &S::explosionFramesLower, -1, 0),  // follows the above
      I("ExplosionInterval", &S::explosionInterval, 200, 200),
      I("GoGoSplashFrames", &S::goGoSplashFrames, 8, 6),
      I("GoGoSplashInterval", &S::goGoSplashInterval, 50, 50),
      I("PlayerCharacterJumpHeight", &S::playerCharacterJumpHeight, 16, 16),
      I("DancerFrames", &S::dancerFrames, 8, 8),
      I("DancerLoopBeats", &S::dancerLoopBeats, 2, 2),
      I("MobFrames", &S::mobFrames, 1, 1),
      I("MobJumpHeight", &S::mobJumpHeight, 60, 60),
      C("ComboBalloonNumberColorP1", &S::comboBalloonNumberColorP1, "2.0,1.2,1.0", 2, 1.2, 1),
      C("ComboBalloonNumberColorP2", &S::comboBalloonNumberColorP2, "1.0,1.2,2.0", 1, 1.2, 2),
      I("BackGroundScrollSpeed", &S::backGroundScrollSpeed, 0, 1),
      I("SongTitleSize", &S::songTitleSize, 24, 28),
      I("BackGroundLoopWidth", &S::backGroundLoopWidth, 512, 512),
      R("RollNumberSpacing", &S::rollNumberSpacing, "1.00", 1),
      I("NoteBoundHeight", &S::noteBoundHeight, 20, 50),
      I("SoulExplosionFrames", &S::soulExplosionFrames, 6, 6),
      I("SoulExplosionInterval", &S::soulExplosionInterval, 50, 50),
      I("ResultSongTitleSize", &S::resultSongTitleSize, 28, 28),
  };
  return entries;
}

// Parses up to count doubles separated by commas; fields that do not parse keep their value.
void ParseReals(const std::string& text, double* out, int count) {
  // Parsing goes into a copy because sscanf's %lf also accepts "inf" and "nan", which must not
  // reach out. With 1.0,0.5,0.4 in place, the text "0.7,x" changes the first value only.
  double v[3] = {out[0], count > 1 ? out[1] : 0, count > 2 ? out[2] : 0};
  const int got = count == 1 ? std::sscanf(text.c_str(), "%lf", &v[0])
                             : std::sscanf(text.c_str(), "%lf,%lf,%lf", &v[0], &v[1], &v[2]);
  // sscanf returns EOF, a negative number, for empty text; max turns that into no fields.
  for (int i = 0; i < std::max(got, 0) && i < count; ++i) {
    if (std::isfinite(v[i])) out[i] = v[i];
  }
}

void ReadEntry(const Entry& e, ImageSettings& s, const IniFile& file) {
  switch (e.kind) {
    case Entry::Int: {
      // With ExplosionFrames=5 and no ExplosionFramesLower in the file, the lower one becomes 5
      // too.
      const int def = e.integer == &S::explosionFramesLower ? s.explosionFrames : e.readInt;
      s.*e.integer = file.GetInt(kSection, e.key, def);
      break;
    }
    case Entry::Real: {
      // The followed spacing passes through two-decimal text, so 1.257 is taken over as 1.26.
      const std::string def =
          e.readText ? e.readText : FormatIniValue("%3.2lf", s.comboNumberSpacing);  // _l follows
      double v[1] = {0};
      ParseReals(def, v, 1);
      // A value that is the default text parses as it did: the parse is not done twice.
      if (const std::string text = file.GetString(kSection, e.key, def, 256); text != def)
        ParseReals(text, v, 1);
      s.*e.real = v[0];
      break;
    }
    case Entry::Rgb: {
      double v[3] = {0, 0, 0};
      // The default is parsed first and the file's text over it, so a colour with fewer than three
      // numbers is completed from the default.
      ParseReals(e.readText, v, 3);
      if (const std::string text = file.GetString(kSection, e.key, e.readText, 256);
          text != e.readText)
        ParseReals(text, v, 3);
      s.*e.colour = Colour{v[0], v[1], v[2]};
      break;
    }
  }
}

// Nothing follows another key here: ExplosionFramesLower gets its own 0 from the table.
void SetMissing(const Entry& e, ImageSettings& s) {
  switch (e.kind) {
    case Entry::Int:
      s.*e.integer = static_cast<int32_t>(e.missing[0]);
      break;
    case Entry::Real:
      s.*e.real = e.missing[0];
      break;
    case Entry::Rgb:
      s.*e.colour = Colour{e.missing[0], e.missing[1], e.missing[2]};
      break;
  }
}

// Reals are rounded to two decimals and colours to three in the text only. The record keeps its
// full values for this run; a later start reads the rounded ones.
std::string Written(const Entry& e, const ImageSettings& s) {
  switch (e.kind) {
    case Entry::Int:
      return std::to_string(s.*e.integer);
    case Entry::Real:
      return FormatIniValue("%3.2lf", s.*e.real);
    case Entry::Rgb: {
      const Colour& c = s.*e.colour;
      return FormatIniValue("%4.3lf,%4.3lf,%4.3lf", c.red, c.green, c.blue);
    }
  }
  return {};
}

// An empty folder gives a relative path, and a trailing '/' isn't doubled.
std::string ImgFile(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder + "img/imgdet.ini";
  return folder + "/img/imgdet.ini";
}

}  // namespace

void LoadImageSettings(const SearchPaths& paths, ImageSettings& settings) {
  // A fresh record keeps values of an earlier load from staying behind.
  settings = ImageSettings{};
  std::string path;
  bool found = false;
  int used = kSearchCourseFolder;
  for (int kind = kSearchCourseFolder; kind <= kSearchProgramDirectory && !found;) {
    std::string folder;
    used = ResolveSearchFolder(paths, kind, folder);
    // ResolveSearchFolder may answer with another kind than the one asked for, so the search goes
    // on after the kind it used. If no folder has the file, path and used are left at the last one
    // tried, and a write-back goes there.
    kind = used + 1;
    path = ImgFile(folder);
    found = FileExists(path);
  }
  // With nothing found, no entry is read from this object; it is just handed on to the writer.
  const IniFile file(found ? path : std::string());
  for (const Entry& e : Entries()) {
    if (found) {
      ReadEntry(e, settings, file);
    } else {
      SetMissing(e, settings);
    }
  }
  // Held to 256..512 before the write-back, so the file gets the limited value as well: 1000
  // becomes 512.
  settings.backGroundLoopWidth =
      std::clamp(settings.backGroundLoopWidth, kFrameWidth / 2, kFrameWidth);
  if (MayWriteBack(paths, used)) {
    // The values are made first: the entries point into them.
    std::vector<std::string> values;
    values.reserve(Entries().size());
    for (const Entry& e : Entries()) values.push_back(Written(e, settings));
    std::vector<IniKeyValue> entries;
    entries.reserve(values.size());
    // values must not grow from here on, since moving its strings would leave the entries pointing
    // at old memory. Index i means the same row in both lists.
    for (size_t i = 0; i < values.size(); ++i) entries.push_back({Entries()[i].key, values[i]});
    const IniSectionView section{kSection, entries.data(), entries.size()};
    WritePrivateProfileSections(&section, 1, path, file);
  }
  // The file holds the full scale and memory the part above 1: 1.20 becomes 0.20, and anything
  // below 1 becomes 0. Done before the write-back, this would store 0.20 and shrink the setting at
  // the next start.
  settings.comboStretchRate = std::max(0.0, settings.comboStretchRate - 1.0);
}

}  // namespace kb

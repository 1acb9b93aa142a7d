/*
 * Writes small PNG and BMP files into a temporary folder tree and checks the return code, pixels,
 * sizes and message boxes that come back. LoadImageByName is run for the folder and extension
 * search and for the finished sprite; LoadBmp and DecodePng are also called directly, to see what
 * each reader hands over before the loader works on it. The fixture shares one tree, one
 * SearchPaths and one fake platform among the cases of a test, so cases that reuse a file name
 * either overwrite it or rebuild the tree first.
 */
#include "gfx/image_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image_files.h"
#include "platform/fake/fake_platform.h"

namespace kb {
namespace {

namespace fs = std::filesystem;
using test::MakeBmp;
using test::Put32;
using test::WriteBytes;
using test::WritePng;

// Kept as byte escapes because the tests compare the message text byte for byte, whatever encoding
// the source file is read in.
const std::string kCannotOpen =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
const std::string kOnly24Or8 =
    "24 or 8 \x83\x72\x83\x62\x83\x67\x42\x4d\x50\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xb5\x82\xa9"
    "\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";

// Three img folders stand under root: prog is the program directory's, song lies beside the chart
// and course beside the course file. SetUp leaves the course path unset, so a test that wants that
// folder searched sets both courseFilePath and courseMode.
class ImageTest : public ::testing::Test {
 public:
  // Besides the call the framework makes before each test, the search test calls this again before
  // each case, so it must work on a tree and paths already in use. It doesn't touch platform,
  // whose message boxes add up until a test clears them.
  void SetUp() override {
    // The test's name is part of the folder name, so two tests of this fixture running at once
    // don't delete each other's files.
    root = fs::path(::testing::TempDir()) /
           ("kb_gfx_images_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier case, or a run that never reached TearDown, left behind.
    fs::remove_all(root);
    for (const char* sub : {"prog/img", "song/img", "course/img"})
      fs::create_directories(root / sub);
    // A fresh value drops the course mode and course path that an earlier case may have set.
    paths = SearchPaths{};
    paths.programDirectory = (root / "prog").string();
    // No file is written at this path; the tests only put images into the img folder beside it.
    paths.currentChartPath = (root / "song" / "chart.kba").string();
  }
  void TearDown() override { fs::remove_all(root); }
  std::string Img(const char* folder, const char* file) {
    return (root / folder / "img" / file).string();
  }

  // A 1 x 1 RGB PNG of one colour.
  void Png(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    WritePng(path, 1, 1, PNG_COLOR_TYPE_RGB, 8, {{r, g, b}});
  }
  void Bmp(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    // MakeBmp takes 24-bit pixels as blue, green, red, hence the swapped order.
    WriteBytes(path, MakeBmp(1, 24, {{b, g, r}}));
  }

  fs::path root;
  SearchPaths paths;
  FakePlatform platform;
};

TEST_F(ImageTest, FoldersBeforeExtensionsAndPngBeforeBmp) {
  struct Case {
    const char* name;
    // Runs after SetUp, so it starts from empty folders and default paths and may change both.
    std::function<void(ImageTest&)> setup;
    // 0 can stand for "nothing" because the images that load here are opaque, with 0xFF in the top
    // byte.
    uint32_t expected;  // the pixel loaded; 0 = nothing found
    int result;
  } cases[] = {
      {"png before bmp in one folder",
       [](ImageTest& t) {
         t.Png(t.Img("prog", "pic.png"), 1, 2, 3);
         t.Bmp(t.Img("prog", "pic.bmp"), 9, 9, 9);
       },
       0xFF010203, 0},
      {"chart folder's bmp before the program's png",
       [](ImageTest& t) {
         t.Bmp(t.Img("song", "pic.bmp"), 4, 5, 6);
         t.Png(t.Img("prog", "pic.png"), 1, 2, 3);
       },
       0xFF040506, 0},
      {"course folder first in course mode",
       [](ImageTest& t) {
         t.paths.courseMode = true;
         t.paths.courseFilePath = (t.root / "course" / "run.kbc").string();
         t.Png(t.Img("course", "pic.png"), 7, 7, 7);
         t.Png(t.Img("song", "pic.png"), 8, 8, 8);
       },
       0xFF070707, 0},
      {"course folder ignored outside course mode",
       [](ImageTest& t) {
         t.paths.courseFilePath = (t.root / "course" / "run.kbc").string();
         t.Png(t.Img("course", "pic.png"), 7, 7, 7);
       },
       0, -1},
      {"program directory last", [](ImageTest& t) { t.Png(t.Img("prog", "pic.png"), 1, 1, 1); },
       0xFF010101, 0},
      {"no chart: program directory only",
       [](ImageTest& t) {
         t.paths.currentChartPath.clear();
         t.Png(t.Img("song", "pic.png"), 5, 5, 5);
         t.Png(t.Img("prog", "pic.png"), 6, 6, 6);
       },
       0xFF060606, 0},
      {"a plain file of the bare name stops the search",
       [](ImageTest& t) {
         WriteBytes(t.Img("song", "pic"), {1});
         t.Png(t.Img("song", "pic.png"), 1, 1, 1);
         t.Png(t.Img("prog", "pic.png"), 1, 1, 1);
       },
       0, -1},
      {"a folder of the bare name does not",
       [](ImageTest& t) {
         fs::create_directories(t.Img("song", "pic"));
         t.Png(t.Img("song", "pic.png"), 2, 2, 2);
       },
       0xFF020202, 0},
      {"nothing anywhere", [](ImageTest&) {}, 0, -1},
  };
  for (const auto& c : cases) {
    // Without a fresh tree, the pic.png an earlier case put under prog would still be found, and
    // the case with the course folder outside course mode would return 0 instead of -1.
    SetUp();
    c.setup(*this);
    Sprite sprite = MakeSprite(3, 3);  // held pixels are released first
    // Neither 0 nor 1, so the checks below fail if the loader leaves the sizes unwritten.
    int w = 99, h = 99;
    EXPECT_EQ(LoadImageByName(paths, platform, "pic", sprite, w, h), c.result) << c.name;
    if (c.expected) {
      ASSERT_TRUE(sprite.pixels) << c.name;
      EXPECT_EQ(sprite.pixels[0], c.expected) << c.name;
      EXPECT_EQ(w, 1);
      EXPECT_EQ(sprite.width, 1);
    } else {
      EXPECT_FALSE(sprite.pixels) << c.name;
      EXPECT_EQ(w, 0) << c.name;
      EXPECT_EQ(h, 0) << c.name;
    }
  }
  // A search that finds nothing is silent: none of the cases above may have raised a message.
  EXPECT_TRUE(platform.messageBoxes.empty());
}

TEST_F(ImageTest, BmpColoursRowsPaletteAndHeader) {
  // 24-bit, 2 x 2: top row (0,0,1) and black; bottom row white and (1,2,3).
  WriteBytes(Img("prog", "bmp24.bmp"),
             MakeBmp(2, 24, {{1, 0, 0, 0, 0, 0}, {255, 255, 255, 3, 2, 1}}));
  // The file stores the bottom row first, yet pixels[0] must be the top left one. Each row is 6
  // bytes of colour padded to 8, so a reader that ignored the padding would go wrong from the
  // second stored row on.
  Sprite s;
  int w = 0, h = 0;
  ASSERT_EQ(LoadImageByName(paths, platform, "bmp24", s, w, h), 0);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(s.pixels[0], 0xFF000001u);  // blue 1: opaque
  EXPECT_EQ(s.pixels[1], 0x00000000u);  // black: clear
  EXPECT_EQ(s.pixels[2], 0xFFFFFFFFu);
  EXPECT_EQ(s.pixels[3], 0xFF010203u);
  EXPECT_EQ(s.header.header.biHeight, 2);  // stays positive
  EXPECT_EQ(s.header.header.biWidth, 2);
  EXPECT_EQ(s.header.header.biBitCount, 32);

  // 8-bit, 3 wide: rows of 4 bytes in the file, the fourth byte skipped.
  std::vector<uint32_t> palette = {0x000000, 0x00102030, 0x00FFFFFF};
  auto bytes = MakeBmp(3, 8, {{1, 2, 0}, {2, 1, 1}}, palette);
  // Pixel data starts at 54 + 12 = 66, after three palette entries, and the bottom row is stored
  // first. Its indices lie at 66 to 68 and its padding at 69; index 2 there would show up as a
  // stray 0xFFFFFF.
  bytes[54 + 12 + 3] = 2;  // padding of the bottom row: must not become a pixel
  std::shared_ptr<uint32_t[]> pixels;
  BitmapInfo header;
  WriteBytes(Img("prog", "bmp8.bmp"), bytes);
  ASSERT_EQ(LoadBmp(platform, Img("prog", "bmp8.bmp"), pixels, header, w, h), 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  const uint32_t expected[] = {0x102030, 0xFFFFFF, 0, 0xFFFFFF, 0x102030, 0x102030};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;  // alpha left 0
  EXPECT_TRUE(platform.messageBoxes.empty());
}

// Files whose every pixel byte and colour entry lies in the file are read, tidy or not.
TEST_F(ImageTest, BmpPixelsAndColoursInsideTheFileAreRead) {
  // 54 header bytes and two rows of 8 make 70. The top row is stored last, at 62 to 69, and its
  // colours end at 67, so cutting 2 bytes loses only padding. The refusal test cuts 3 and so loses
  // a colour byte.
  const auto good = MakeBmp(2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  auto good8 = MakeBmp(2, 8, {{0, 1}, {1, 0}}, {0x0, 0xFFFFFF});
  test::Put32(good8, 46, 1);  // says one colour is used; index 1 still has its entry
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> pixels;  // top row first, alpha 0 as the reader leaves it
  } cases[] = {
      {"last row without its padding",
       std::vector<uint8_t>(good.begin(), good.end() - 2),
       {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
      {"index beyond the colours said to be used", good8, {0, 0xFFFFFF, 0xFFFFFF, 0}},
  };
  for (const auto& c : cases) {
    const std::string path = Img("prog", "odd.bmp");
    WriteBytes(path, c.bytes);
    std::shared_ptr<uint32_t[]> pixels;
    BitmapInfo header;
    int w = 0, h = 0;
    ASSERT_EQ(LoadBmp(platform, path, pixels, header, w, h), 0) << c.name;
    ASSERT_EQ(w * h, 4) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i], c.pixels[i]) << c.name << " " << i;
  }
  EXPECT_TRUE(platform.messageBoxes.empty());
}

TEST_F(ImageTest, BmpHeadersThatDoNotFitAreRefusedWithTheMessage) {
  const auto good = MakeBmp(2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  const auto good8 = MakeBmp(2, 8, {{0, 1}, {1, 0}}, {0x0, 0xFFFFFF});
  // Takes the bytes by value, so good stays intact for the next case and calls can be nested to
  // change two fields. It writes four bytes, little-endian: 0x4142 at 0 gives "BA", and a value at
  // 28 also sets the two bytes at 30.
  auto with = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
  };
  // Several cases sit just past a limit. Height 3 needs 24 bytes of rows where the file has 16.
  // The offset 0xFFFFFFF0 plus those 16 bytes is exactly 2^32, which would wrap to 0 in 32-bit
  // arithmetic and seem to fit.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"not BM", with(good, 0, 0x00004142)},
      {"16 bits", with(good, 28, 16)},
      {"32 bits", with(good, 28, 32)},
      {"compressed", with(good, 30, 1)},
      {"info header too small", with(good, 14, 12)},
      {"zero width", with(good, 18, 0)},
      {"negative height", with(good, 22, static_cast<uint32_t>(-2))},
      {"wider than 16384", with(good, 18, 16385)},
      {"huge both ways", with(with(good, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF)},
      {"rows beyond the file", with(good, 22, 3)},
      {"pixel offset beyond the file", with(good, 10, 1000)},
      {"pixel offset wraps", with(good, 10, 0xFFFFFFF0)},
      {"palette entry of an index beyond the file",
       [&] {
         auto b = good8;
         b[62] = 255;  // entry 255 would lie at 54 + 1020, past the file's 70 bytes
         return b;
       }()},
      {"palette beyond the file", with(good8, 14, 0xFFFFFF00)},
      {"pixel data cut", std::vector<uint8_t>(good.begin(), good.end() - 3)},
  };
  for (const auto& c : cases) {
    const std::string path = Img("prog", "bad.bmp");
    WriteBytes(path, c.bytes);
    // Each case must raise exactly one message from LoadBmp; the loader call at the end of the
    // previous case may have added its own.
    platform.messageBoxes.clear();
    std::shared_ptr<uint32_t[]> pixels;
    BitmapInfo header;
    int w = 5, h = 5;
    EXPECT_EQ(LoadBmp(platform, path, pixels, header, w, h), -2) << c.name;
    EXPECT_FALSE(pixels) << c.name;
    EXPECT_EQ(w, 0);
    ASSERT_EQ(platform.messageBoxes.size(), 1u) << c.name;
    EXPECT_EQ(platform.messageBoxes[0].text, kOnly24Or8);
    EXPECT_EQ(platform.messageBoxes[0].caption, path);

    // Through the loader: found, so 0, but no pixels and 0 x 0.
    Sprite sprite;
    // The return value only tells that a file was found, so a caller has to look at the pixels to
    // know whether it could be read.
    EXPECT_EQ(LoadImageByName(paths, platform, "bad", sprite, w, h), 0) << c.name;
    EXPECT_FALSE(sprite.pixels);
    EXPECT_EQ(h, 0);
  }
  platform.messageBoxes.clear();
  std::shared_ptr<uint32_t[]> pixels;
  BitmapInfo header;
  int w = 0, h = 0;
  // A file that can't be opened gives -1 and its own message, apart from the -2 for contents that
  // are refused.
  EXPECT_EQ(LoadBmp(platform, Img("prog", "missing.bmp"), pixels, header, w, h), -1);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, kCannotOpen);
}

TEST_F(ImageTest, PngLayoutsAreConvertedToArgb) {
  std::vector<uint8_t> rgba, rgb;
  for (int x = 0; x < 10; ++x) {
    // Alpha rises by 20 per pixel, up to 180 at x = 9. Pixel 1 is (1, 20, 30) with alpha 20, so
    // 0x1401141E; pixel 0 has alpha 0 and must still keep its colours, 0x0000141E.
    rgba.insert(rgba.end(), {static_cast<uint8_t>(x), 20, 30, static_cast<uint8_t>(x * 20)});
    rgb.insert(rgb.end(), {static_cast<uint8_t>(x), 20, 30});
  }
  struct Case {
    const char* name;
    int w, h, colourType, depth;
    // Samples are packed as PNG stores them. The 2-bit row 0b00011000 holds indices 0, 1 and 2
    // from the high bits down, and its last two bits are filler. Of each 16-bit sample the high
    // byte is expected: 0x1234 gives 0x12.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint32_t> expected;  // leading pixels
  } cases[] = {
      {"rgba rows of 40 bytes",
       10,
       1,
       PNG_COLOR_TYPE_RGBA,
       8,
       {rgba},
       {},
       {0x0000141E, 0x1401141E, 0x2802141E}},
      {"rgb rows of 30 bytes: opaque",
       10,
       1,
       PNG_COLOR_TYPE_RGB,
       8,
       {rgb},
       {},
       {0xFF00141E, 0xFF01141E, 0xFF02141E}},
      {"grey", 2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0x10, 0xF0}}, {}, {0xFF101010, 0xFFF0F0F0}},
      {"grey with alpha", 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x40, 0x80}}, {}, {0x80404040}},
      {"16-bit rgb",
       1,
       1,
       PNG_COLOR_TYPE_RGB,
       16,
       {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
       {},
       {0xFF12569A}},
      {"palette, 2 bits",
       3,
       1,
       PNG_COLOR_TYPE_PALETTE,
       2,
       {{0b00011000}},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
       {0xFF010203, 0xFF040506, 0xFF070809}},
      {"two rows top first",
       1,
       2,
       PNG_COLOR_TYPE_RGB,
       8,
       {{1, 1, 1}, {2, 2, 2}},
       {},
       {0xFF010101, 0xFF020202}},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file, so no new tree is needed.
    WritePng(Img("song", "p.png"), c.w, c.h, c.colourType, c.depth, c.rows, c.palette);
    Sprite s;
    int w = 0, h = 0;
    ASSERT_EQ(LoadImageByName(paths, platform, "p", s, w, h), 0) << c.name;
    ASSERT_TRUE(s.pixels) << c.name;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(s.header.header.biHeight, -c.h) << c.name;  // negative: top-down
    EXPECT_EQ(s.header.header.biWidth, c.w);
    EXPECT_EQ(s.header.header.biBitCount, 32);
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(s.pixels[i], c.expected[i]) << c.name << " " << i;
  }
}

TEST_F(ImageTest, BrokenPngsFailQuietly) {
  const std::string path = Img("prog", "broken.png");
  WritePng(path, 4, 4, PNG_COLOR_TYPE_RGB, 8,
           std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 7)));
  std::string bytes;
  {
    // The whole file is read into memory and closed here, because the loop below writes each
    // variant over the same path.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The first 33 bytes are the 8-byte signature and the 25-byte header chunk, so the text chunk is
  // spliced in right behind them. Its length, 0x7E000025, is still below the 2^31 - 1 that PNG
  // allows. The explicit 12 keeps the zero bytes in the string.
  std::vector<std::string> variants = {
      bytes.substr(0, bytes.size() / 2),  // cut in the image data
      bytes.substr(0, 8),                 // signature only
      "not a png at all",
  };
  // A text chunk after the header that claims 2 GB: refused before any allocation follows it.
  variants.push_back(bytes.substr(0, 33) + std::string("\x7e\x00\x00\x25tEXtdate", 12) +
                     bytes.substr(33));
  std::string corrupt = bytes;
  // After 8 bytes of signature, 4 of length, 4 of type and 4 of width, byte 20 is the top byte of
  // the height.
  corrupt[20] ^= 0x55;  // inside the header chunk: its checksum fails
  variants.push_back(corrupt);
  for (const auto& v : variants) {
    WriteBytes(path, std::vector<uint8_t>(v.begin(), v.end()));
    std::shared_ptr<uint32_t[]> pixels;
    int w = 3, h = 3;
    EXPECT_EQ(DecodePng(path, pixels, w, h), -1) << v.size();
    EXPECT_FALSE(pixels);
    EXPECT_EQ(w, 0);
    Sprite s;
    // The broken file still counts as found, so the result is 0 as with a refused BMP, but no
    // message may appear.
    EXPECT_EQ(LoadImageByName(paths, platform, "broken", s, w, h), 0);
    EXPECT_FALSE(s.pixels);
  }
  std::shared_ptr<uint32_t[]> pixels;
  int w = 0, h = 0;
  // DecodePng gives the same -1 for a missing file as for a broken one.
  EXPECT_EQ(DecodePng(Img("prog", "none.png"), pixels, w, h), -1);
  EXPECT_TRUE(platform.messageBoxes.empty());
}

}  // namespace
}  // namespace kb

// The skin load of a two-player stage with the default skin: it runs at every stage start.
// LoadSkinSteps breaks the same work into the load's steps (counters in milliseconds);
// DecodeSkinPngs is the yardstick: libpng alone decoding every picture of the skin once.
#include "skin/skin_load.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "skin/skin.h"

namespace {

namespace fs = std::filesystem;

// A copy of the program's pictures: the load writes its settings files back. The folder is
// this process's own (and goes with it), so benchmarks of other builds running at the same
// time keep theirs.
struct SkinCopy {
  fs::path root = fs::temp_directory_path() / ("kb_bench_skin_" + std::to_string(getpid()));
  SkinCopy() {
    fs::remove_all(root);
    fs::create_directories(root / "img");
    for (const auto& e : fs::directory_iterator(fs::path(KB_PROGRAM_DIR) / "img"))
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), root / "img" / e.path().filename());
  }
  ~SkinCopy() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

std::string SkinFolder() {
  static const SkinCopy copy;
  return copy.root.string();
}

struct Stage {
  kb::FakePlatform platform;
  kb::FontLibrary fonts;
  kb::Options options;
  kb::SkinInputs in;
  kb::FrameBuffer frame;
  kb::Layout layout;
  kb::LaneViewports lanes{};
  kb::ImageSettings settings;
  kb::Skin skin;
  Stage() {
    options.Windowmode = 2;
    options.Showscore = 1;
    options.Notedist = 1;
    in.paths.programDirectory = SkinFolder();
    in.playerCount = 2;
    for (kb::LaneViewport& lane : lanes) {
      lane.left = 51;
      lane.width = 461;
    }
  }
};

void LoadSkinTwoPlayers(benchmark::State& state) {
  Stage s;
  for (auto _ : state) {
    kb::LoadSkin(s.platform, s.fonts, s.options, s.in, {s.frame, s.layout, s.lanes, s.settings},
                 s.skin);
    benchmark::DoNotOptimize(s.skin.scrollFieldCache.pixels.get());
  }
}
BENCHMARK(LoadSkinTwoPlayers)->Unit(benchmark::kMillisecond);

void LoadSkinSteps(benchmark::State& state) {
  Stage s;
  using Clock = std::chrono::steady_clock;
  double ms[9] = {};
  for (auto _ : state) {
    auto t = Clock::now();
    const auto lap = [&](int i) {
      const auto now = Clock::now();
      ms[i] += std::chrono::duration<double, std::milli>(now - t).count();
      t = now;
    };
    kb::LoadLayout(s.in.paths, 2, s.options, s.frame, s.layout, s.lanes);
    kb::LoadImageSettings(s.in.paths, s.settings);
    lap(0);
    kb::skin::BufferPool pool;
    kb::skin::KeepRebuiltBuffers(s.skin, pool);
    kb::FreeSkin(s.skin, 0);
    kb::skin::Loader l{s.platform, s.in.paths, s.options, s.in, s.settings, s.layout, s.lanes};
    l.pool = &pool;
    kb::skin::MakeObjects(s.skin, s.fonts, s.options, s.settings, s.in, 384, s.frame);
    lap(1);
    kb::skin::LoadPicturesUpToEffects(l, s.skin);
    lap(2);
    kb::skin::LoadBranchLayers(l, s.skin);
    lap(3);
    kb::skin::BuildBackgrounds(l, s.skin, 384, s.frame, s.layout, s.lanes);
    lap(4);
    kb::skin::LoadCharacters(l, s.skin);
    lap(5);
    kb::skin::BuildFieldCaches(l, s.skin, s.frame);
    lap(6);
    kb::skin::LoadResultPictures(l, s.skin);
    lap(7);
  }
  const char* names[] = {"settings",    "objects",    "pictures",    "branchLayers",
                         "backgrounds", "characters", "fieldCaches", "results"};
  for (int i = 0; i < 8; ++i)
    state.counters[names[i]] = benchmark::Counter(ms[i], benchmark::Counter::kAvgIterations);
}
BENCHMARK(LoadSkinSteps)->Unit(benchmark::kMillisecond);

// libpng's own reader, file to a fresh picture of 32-bit words (8-bit blue, green, red, alpha).
// No C++ objects live in this frame: libpng's errors jump back into it.
uint32_t* LibpngDecode(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  uint32_t* volatile pixels = nullptr;
  png_bytepp volatile rows = nullptr;
  bool volatile ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
    rows = static_cast<png_bytepp>(std::malloc(h * sizeof(png_bytep)));
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels + y * w);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  std::free(rows);
  if (ok) return pixels;
  std::free(pixels);
  return nullptr;
}

void DecodeSkinPngs(benchmark::State& state) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(fs::path(SkinFolder()) / "img"))
    if (e.path().extension() == ".png") files.push_back(e.path().string());
  for (auto _ : state) {
    for (const std::string& file : files) {
      uint32_t* pixels = LibpngDecode(file.c_str());
      if (!pixels) {
        state.SkipWithError(("libpng cannot read " + file).c_str());
        return;
      }
      benchmark::DoNotOptimize(pixels);
      std::free(pixels);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(DecodeSkinPngs)->Unit(benchmark::kMillisecond);

}  // namespace

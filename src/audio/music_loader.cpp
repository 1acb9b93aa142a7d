#include "audio/music_loader.h"

#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>

#include "audio/messages.h"
#include "audio/sounds.h"
#include "audio/vorbis_pcm.h"
#include "audio/wav_loader.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace kb {

namespace {

std::string StripControl(std::string path) {
  if (!path.empty() && static_cast<unsigned char>(path.back()) < 0x20) path.pop_back();
  return path;
}

// The song as its presence test opened it, with its size (0 unless a regular file). Shared
// only because the job handed to the decode thread must be copyable: one owner at a time.
struct OpenedSong {
  std::shared_ptr<std::FILE> file;
  uint64_t bytes = 0;
};

// Opens the song for reading; no file for a path that does not open or names a directory.
OpenedSong OpenSong(const std::string& path) {
  OpenedSong song;
  if (path.empty()) return song;
  std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  struct stat st;
  if (!file || fstat(fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)) return song;
  song.bytes = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  song.file = std::move(file);
  return song;
}

// The decoder on the song file already open; the file stays the caller's to close.
OggVorbis_File* OpenVorbis(std::FILE* file) {
  if (!file) return nullptr;
  auto* vf = new OggVorbis_File;
  if (ov_open_callbacks(file, vf, nullptr, 0, OV_CALLBACKS_NOCLOSE) != 0) {
    delete vf;
    return nullptr;
  }
  return vf;
}

// The decode thread: the whole Ogg song into decodedBytes at the music format.
void DecodeOgg(AudioState* audio, OpenedSong song, double factor) {
  int result = 0;
  OggVorbis_File* vf = OpenVorbis(song.file.get());
  if (!vf) {
    result = -1;
  } else {
    vorbis_info* vi = ov_info(vf, -1);
    const int64_t total = std::max<int64_t>(0, ov_pcm_total(vf, -1));
    PcmFormat& f = audio->decodedFormat;
    f = PcmFormat{};
    f.formatTag = kWaveFormatPcm;
    const int fileChannels = vi ? vi->channels : 0;
    f.channels = PlayedChannels(fileChannels);
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(f.channels * 2);
    f.samplesPerSec = RateForSpeed(vi ? vi->rate : 0, factor);
    f.avgBytesPerSec = RateForSpeed(static_cast<double>(f.samplesPerSec) * f.blockAlign, 1.0);
    std::vector<uint8_t>& out = audio->decodedBytes;
    // The last page only claims the length: the claim is read up to one frame past the heap
    // limit (enough for the refusal), and memory is reserved for at most 64 times the file.
    const uint64_t align = std::max<uint64_t>(1, f.blockAlign);
    const uint64_t want = std::min({static_cast<uint64_t>(total),
                                    audio->heap.limitBytes / align + 1, UINT64_MAX / align}) *
                          align;
    size_t filled = 0;
    int holes = 0;
    std::vector<int16_t> scratch;
    try {
      out.clear();
      out.reserve(static_cast<size_t>(std::min(want, song.bytes * 64)));
      while (filled < want) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(kDecodePiece, want - filled));
        out.resize(filled + piece);
        long n = ReadPlayedPcm(vf, fileChannels, out.data() + filled, static_cast<int32_t>(piece),
                               scratch);
        // A damaged page is a hole the decoder reads past; the end, or another error, ends
        // the song here.
        if (n == OV_HOLE && ++holes < kHolesInARow) continue;
        if (n <= 0) break;
        holes = 0;
        filled += static_cast<size_t>(n);
      }
      out.resize(filled);
      out.shrink_to_fit();
    } catch (const std::exception&) {
      result = -2;
    }
    ov_clear(vf);
    delete vf;
  }
  song.file.reset();  // closed before the end is told, as the decode's last use of it
  audio->decodeResult.store(result, std::memory_order_relaxed);
  audio->decodeEnded.store(true, std::memory_order_release);
}

void DecodeMp3(AudioState* audio, std::vector<std::string> argv) {
  std::optional<int> rc = RunProcess(argv);
  audio->decodeResult.store(rc ? 0 : -3, std::memory_order_relaxed);
  audio->decodeEnded.store(true, std::memory_order_release);
}

void StartDecode(AudioState& audio, std::function<void()> decode) {
  audio.decoder.Wait();  // a decode left running ends before its state is reset
  audio.decodeEnded.store(false);
  audio.decodeResult.store(0);
  audio.decodePending = true;
  audio.decoder.Run(std::move(decode));
}

// A silent 8-bit mono track lasting until 2 s after the last note (longer for a negative
// offset). -1 when the heap cannot give it.
int MakeSilence(Platform& platform, AudioState& audio, const AudioInputs& in) {
  PcmFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = 1;
  f.bitsPerSample = 8;
  f.blockAlign = 1;
  f.samplesPerSec = f.avgBytesPerSec = static_cast<uint32_t>(22050 / in.factor);
  const double o = in.offsetMs + in.timingAdjust;
  const double seconds = std::max(0.0, -(o / 1000.0)) + in.lastNoteTime / 1000.0 + 2.0;
  const double length = std::max(0.0, in.factor * seconds * f.avgBytesPerSec);
  std::vector<uint8_t> bytes;
  if (!HeapTake(audio.heap, bytes, static_cast<uint64_t>(length))) {
    platform.ShowMessageBox(audio_text::kNoMemory, Utf8ToCp932(audio.musicPath));
    return -1;
  }
  AttachBytes(audio.music, std::move(bytes), kOwnsDevice);
  audio.music.format = f;
  scaleSamples(audio.music, 0, 0, 1);  // gain 0 leaves the 8-bit silence value everywhere
  return 0;
}

// Takes the decode thread's song into the music buffer.
int AdoptDecoded(Platform& platform, AudioState& audio) {
  std::vector<uint8_t> bytes = std::move(audio.decodedBytes);
  audio.decodedBytes.clear();
  if (audio.decodeResult.load() == -2 ||
      bytes.size() >
          audio.heap.limitBytes - std::min(audio.heap.limitBytes, audio.heap.usedBytes.load())) {
    platform.ShowMessageBox(audio_text::kNoMemory, Utf8ToCp932(audio.musicPath));
    return -1;
  }
  audio.heap.usedBytes += bytes.size();
  AttachBytes(audio.music, std::move(bytes), kOwnsDevice);
  audio.music.format = audio.decodedFormat;
  return 0;
}

// What a song the game cannot play tells the user: the WAV loader's words for a WAV it cannot
// use, or that the Ogg song cannot be played. The caption names the file.
void ShowCannotPlay(Platform& platform, const AudioState& audio) {
  const std::string path = audio.musicKind == kMusicMp3 ? audio.decodedWavPath : audio.musicPath;
  const std::string caption = Utf8ToCp932(path);
  if (audio.musicKind == kMusicOgg) {
    platform.ShowMessageBox(audio_text::kCannotPlayMusic, caption);
  } else {
    platform.ShowMessageBox(caption + audio_text::kUnsupportedAfterPath, caption);
  }
}

// The music device for the music buffer's format, with the buffer prepared on it. The open's
// result, or -1 when it ran out of memory (its message shown).
int OpenMusicDevice(Platform& platform, AudioState& audio) {
  PcmSound& music = audio.music;
  int open = audio.waveOut
                 ? audio.waveOut->Open(audio.musicDevice, music.format, WaveNotify::Window)
                 : kWaveBadDevice;
  if (open == kWaveNoMemory) {
    platform.ShowMessageBox(audio_text::kDeviceOpenFailed, Utf8ToCp932(audio.musicPath));
    return -1;
  }
  if (open == kWaveOk) audio.waveOut->Prepare(audio.musicDevice, music.header);
  music.header.user = kOwnsDevice;
  return open;
}

// The decoder takes the file and finds samples in it.
bool OggHoldsSamples(std::FILE* file) {
  OggVorbis_File* vf = OpenVorbis(file);
  if (!vf) return false;
  const bool holds = ov_pcm_total(vf, -1) > 0;
  ov_clear(vf);
  delete vf;
  return holds;
}

bool HoldsNoFrame(const PcmSound& music) {
  return music.header.bufferLength < std::max<uint32_t>(1, music.format.blockAlign);
}

// The song into the music buffer: 0, -1 when the heap cannot give it (its message shown), 1
// when there is no song to play (no WAVE: file, a WAV the loader or the decoder could not give:
// they have said why). unplayable: the song is there but cannot be played (not said yet).
int LoadSongBytes(Platform& platform, AudioState& audio, const AudioInputs& in, bool& unplayable) {
  if (audio.musicPath.empty()) return 1;
  if (audio.musicKind == kMusicOgg) {
    unplayable = audio.decodeResult.load() == -1;  // the decoder refused the file
    return unplayable ? 1 : AdoptDecoded(platform, audio);
  }
  const std::string path = audio.musicKind == kMusicMp3 ? audio.decodedWavPath : audio.musicPath;
  if (audio.musicKind == kMusicMp3 && audio.decodeResult.load() == -3) {
    platform.ShowMessageBox(audio_text::kDecoderStartFailed, Utf8ToCp932(audio.decoderCommand));
    return 1;
  }
  const int rc = loadWav(platform, audio.heap, in.factor, path, audio.music);
  if (audio.musicKind == kMusicMp3) RemoveFile(path);
  if (rc == kWavNoMemory) return -1;
  return rc == kWavOk ? 0 : 1;
}

int SilenceInstead(Platform& platform, AudioState& audio, const AudioInputs& in) {
  releaseSound(audio.waveOut, audio.heap, audio.music, audio.musicDevice);
  return MakeSilence(platform, audio, in);
}

// Once the song is decoded: the song into the music buffer, then the music device. Music that
// cannot be played (not loaded or decoded, without a sample, in a format the output refuses)
// becomes the silent track of a chart without music, so the chart plays to its end as then.
int LoadWholeSong(Platform& platform, AudioState& audio, const AudioInputs& in) {
  PcmSound& music = audio.music;
  releaseSound(audio.waveOut, audio.heap, music, audio.musicDevice);
  audio.musicCacheMatch.clear();
  audio.decodedSongPath.clear();
  bool unplayable = false;
  const int rc = LoadSongBytes(platform, audio, in, unplayable);
  if (rc < 0) return -1;
  if (rc == 0 && HoldsNoFrame(music)) unplayable = true;
  if (unplayable) ShowCannotPlay(platform, audio);
  const bool silent = rc != 0 || unplayable;
  if (silent && SilenceInstead(platform, audio, in) != 0) return -1;
  // A decoded Ogg song (or the silence in its place) is kept for a reload with the other
  // player count.
  if (audio.musicKind == kMusicOgg) audio.decodedSongPath = audio.musicPath;
  // Every song takes SONGVOL:; a silent track stays silent at any gain.
  scaleSamples(music, in.songVolume, 0, 1);
  const int open = OpenMusicDevice(platform, audio);
  if (open < 0) return -1;
  if (open != kWaveBadFormat || silent) return 0;
  // The output refuses the song's format. (Without an output, or with every voice taken, the
  // silent track would fail alike: the clock then follows the timer through the chart.)
  ShowCannotPlay(platform, audio);
  if (SilenceInstead(platform, audio, in) != 0) return -1;
  return OpenMusicDevice(platform, audio) < 0 ? -1 : 0;
}

}  // namespace

bool MusicFileReadable(const std::string& path) {
  return OpenSong(path).file != nullptr;
}

std::string FindMp3Decoder(const std::string& programDirectory) {
  const std::string own = programDirectory + "/snd/lame";
  if (FileExists(own)) return own;
  if (ProgramOnPath("lame")) return "lame";
  return {};
}

int loadMusic(Platform& platform, AudioState& audio, const AudioInputs& in, bool soundsOnly) {
  if (loadSounds(platform, audio, in) != 0) return -1;
  if (soundsOnly) return 0;
  if (audio.decodePending) {  // the second call: the background decode has ended
    WaitForBackgroundDecode(audio);
    audio.decodePending = false;
    return LoadWholeSong(platform, audio, in);
  }
  audio.streaming = false;
  audio.musicPath = StripControl(in.musicPath);
  // The presence test opens the song once: an Ogg decoder reads that same open file.
  OpenedSong song = OpenSong(audio.musicPath);
  if (!song.file) audio.musicPath.clear();
  audio.musicKind = kMusicWav;
  const std::string& path = audio.musicPath;
  const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  if (ext == ".ogg") {
    audio.musicKind = kMusicOgg;
  } else if (ext == ".mp3") {
    audio.musicKind = kMusicMp3;
  } else if (ext != ".wav" && !path.empty()) {
    platform.ShowMessageBox(audio_text::kBadMusicKind, in.appNameCp932);
    return -1;
  }
  audio.musicBufferExists = true;
  if (audio.musicKind != kMusicOgg) song = {};  // the WAV reader and the MP3 decoder open it
  if (audio.musicKind == kMusicOgg && in.wavBufferSize >= 1) {
    audio.streaming = true;  // the play clock opens the stream when the song starts
    // Said now rather than during play: the stream will not open, the clock follows the timer.
    if (!OggHoldsSamples(song.file.get())) ShowCannotPlay(platform, audio);
    return 0;
  }
  if (audio.musicKind == kMusicOgg) {
    // A reload with the other player count finds the song still decoded: not decoded again.
    if (!audio.music.Empty() && audio.musicDevice == 0 && audio.decodedSongPath == path)
      return OpenMusicDevice(platform, audio) < 0 ? -1 : 0;
    StartDecode(audio, [&audio, song = std::move(song), factor = in.factor]() mutable {
      DecodeOgg(&audio, std::move(song), factor);
    });
    return 0;
  }
  if (audio.musicKind == kMusicMp3) {
    const std::string decoder = FindMp3Decoder(in.programDirectory);
    if (decoder.empty()) {
      platform.ShowMessageBox(audio_text::kDecoderMissing,
                              Utf8ToCp932(in.programDirectory + "/snd/lame"));
      audio.musicPath.clear();  // plays against a silent track
      return LoadWholeSong(platform, audio, in);
    }
    // Absolute paths never start with '-', which the decoder would take for an option.
    const std::string input = std::filesystem::absolute(path).string();
    audio.decodedWavPath = input + ".wav";
    std::vector<std::string> argv = {decoder,    "--quiet", "--mp3input",
                                     "--decode", input,     audio.decodedWavPath};
    audio.decoderCommand.clear();
    for (const std::string& a : argv)
      audio.decoderCommand += (audio.decoderCommand.empty() ? "" : " ") + a;
    StartDecode(audio, [&audio, argv = std::move(argv)] { DecodeMp3(&audio, argv); });
    return 0;
  }
  return LoadWholeSong(platform, audio, in);
}

bool BackgroundDecodeRunning(const AudioState& audio) {
  return audio.decodePending && !audio.decodeEnded.load(std::memory_order_acquire);
}

bool BackgroundDecodeEnded(const AudioState& audio) {
  return audio.decodePending && audio.decodeEnded.load(std::memory_order_acquire);
}

void WaitForBackgroundDecode(AudioState& audio) {
  audio.decoder.Wait();
}

const PcmFormat& ClockFormat(const AudioState& audio) {
  return audio.streaming ? audio.stream.format : audio.music.format;
}

int32_t MusicLengthMs(const AudioState& audio) {
  const PcmSound& m = audio.music;
  if (m.Empty() || m.format.avgBytesPerSec == 0) return 0;
  return SaturatedMs(static_cast<double>(m.header.bufferLength) / m.format.avgBytesPerSec * 1000);
}

}  // namespace kb

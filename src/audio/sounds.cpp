/*
 * Loads effect files into rotating drum voices and shared effect devices, and plays them by
 * writing already prepared headers. During a load, Loader resolves each name to a path, reads the
 * file and binds it to a device: the first sound bound opens the device and later ones share it.
 * The ownership mark set there decides who closes the device on release. The combo numbers and
 * combo calls are parallel arrays, so they are sized, filled and cleared together.
 */
#include "audio/sounds.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/messages.h"
#include "audio/wav_loader.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/search_folder.h"

namespace kb {

namespace {

// State of a single loadSounds run. Once `failed` is set, Load refuses everything after it, which
// ends the run without a check at each caller.
struct Loader {
  Platform& platform;
  AudioState& audio;
  const AudioInputs& in;
  std::vector<std::string> folders;
  bool failed = false;
  // Every voice asks for the same few names: each is looked up in the folders once per load.
  std::vector<std::pair<std::string, std::string>> found{};  // name, path ("" none)

  // The first base folder holding the file; empty when none does.
  std::string Find(std::string_view name) {
    // Misses are remembered as well, as an empty path, so an absent file is not searched for again
    // by the next voice.
    for (const auto& [known, path] : found)
      if (known == name) return path;
    std::string path;
    for (const std::string& f : folders) {
      std::string candidate = f;
      candidate.append(name);
      if (FileExists(candidate)) {
        path = std::move(candidate);
        break;
      }
    }
    return found.emplace_back(std::string(name), std::move(path)).second;
  }

  // Loads `name` into `sound` when it exists. Returns true when loaded.
  bool Load(std::string_view name, PcmSound& sound) {
    // False also covers a sound that is already loaded. Callers bind only after true, so a kept
    // sound is not prepared or scaled a second time.
    if (failed || !sound.Empty()) return false;
    const std::string path = Find(name);
    if (path.empty()) return false;
    // A missing file is merely skipped, but one that exists and does not load fails the whole run.
    if (loadWav(platform, audio.heap, in.factor, path, sound) != kWavOk) {
      failed = true;
      return false;
    }
    return true;
  }

  // Binds a loaded sound to `device`, opening it when it is unset. False when no device opens.
  bool Bind(PcmSound& sound, WaveHandle& device, int player) {
    // Ownership is decided before Open fills in the handle; afterwards an owner and a sharer would
    // look alike. On failure the handle goes back to 0, which the playing functions take as
    // nothing to play on.
    bool own = device == 0;
    if (own && audio.waveOut->Open(device, sound.format, WaveNotify::None) != kWaveOk) {
      device = 0;
      return false;
    }
    audio.waveOut->Prepare(device, sound.header);
    scaleSamples(sound, in.seVolume, player, in.playerCount);
    sound.header.user = own ? kOwnsDevice : kSharesDevice;
    return true;
  }

  // Shortens the player's rotation to the voices before the failing one: if the voice at index 3
  // fails, the count becomes 3 and indices 0 to 2 stay in use. A failure at index 0 leaves a count
  // of 0, and Hit then returns at once. The minimum keeps a later failure from raising the count.
  void DeviceFailed(int v, int p) {
    uint16_t& count = audio.sounds.voiceCount[p];
    count = std::min<uint16_t>(count, static_cast<uint16_t>(v - kVoicesPerPlayer * p));
    // The flag goes from 0 to 1 here and to 2 once loadSounds has shown the message, so further
    // failures do not bring the message up again.
    if (audio.warningFlag == 0) audio.warningFlag = 1;
  }

  // Binds the small sound first, so it normally owns the device and the big one shares it. When
  // the small file is absent, the big one finds the handle still 0 and opens the device itself.
  // ReleaseDrumVoices relies on this order.
  void Pair(int v, int p, const char* small, const char* big, PcmSound& s, PcmSound& b,
            WaveHandle& device) {
    if (Load(small, s) && !Bind(s, device, p + 1)) DeviceFailed(v, p);
    if (in.gameType[p] != 0 || !Load(big, b)) return;
    if (!Bind(b, device, p + 1)) DeviceFailed(v, p);
  }

  void Voice(int v) {
    // Voices of both players are numbered in one run, so the quotient is the player and the
    // remainder the place in that player's rotation.
    const int p = v / kVoicesPerPlayer;
    DrumVoice& dv = audio.sounds.voices[v];
    // A voice past a count that DeviceFailed has lowered is not loaded, which also avoids trying
    // to open more devices for it.
    if (v - kVoicesPerPlayer * p >= audio.sounds.voiceCount[p]) return;
    Pair(v, p, in.gameType[p] != 0 ? "snd/clap.wav" : "snd/dong.wav", "snd/dong_l.wav",
         dv.centreSmall, dv.centreBig, dv.centreDevice);
    // Rim sounds belong to the drum game type only when they are big; the small one always.
    if (Load("snd/ka.wav", dv.rimSmall) && !Bind(dv.rimSmall, dv.rimDevice, p + 1))
      DeviceFailed(v, p);
    if (in.gameType[p] == 0 && Load("snd/ka_l.wav", dv.rimBig) &&
        !Bind(dv.rimBig, dv.rimDevice, p + 1))
      DeviceFailed(v, p);
  }
};

// Collects the combo counts that have a call file for this player. The first folder that yields a
// number wins; later folders are not merged in.
void ListComboCalls(const std::vector<std::string>& folders, int player,
                    std::vector<uint16_t>& numbers) {
  const std::string pattern = player == 0 ? "voice_*combo_p1.wav" : "voice_*combo_p2.wav";
  for (const std::string& f : folders) {
    if (!numbers.empty()) return;
    for (const DirEntry& e : ListDirectory(f + "snd")) {
      if (e.isDirectory || !MatchFileName(pattern, e.name)) continue;
      int n = 0;
      // Skips the six characters of "voice_" and reads up to the first non-digit, so
      // "voice_100combo_p1.wav" gives 100. The upper bound keeps the number within uint16_t.
      if (std::sscanf(e.name.c_str() + 6, "%d", &n) == 1 && n > 0 && n <= 65535)
        numbers.push_back(static_cast<uint16_t>(n));
    }
    std::sort(numbers.begin(), numbers.end());
  }
}

std::string ComboName(int player, uint16_t n) {
  char name[64];
  std::snprintf(name, sizeof name, "snd/voice_%hucombo_p%d.wav", n, player + 1);
  return name;
}

}  // namespace

std::vector<std::string> SoundBaseFolders(const AudioInputs& in) {
  SearchPaths paths{in.courseMode, in.courseFilePath, in.chartPath, in.programDirectory};
  std::vector<std::string> folders;
  for (int kind = kSearchCourseFolder; kind <= kSearchProgramDirectory; ++kind) {
    std::string folder;
    int used = ResolveSearchFolder(paths, kind, folder);
    // A kind that resolves to a different one does not apply here. Skipping it also keeps the same
    // folder from being listed twice.
    if (used != kind) continue;
    // File names are appended directly, so the separator must be there. An empty folder stays
    // empty rather than turning into the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folders.push_back(folder);
  }
  return folders;
}

int loadSounds(Platform& platform, AudioState& audio, const AudioInputs& in) {
  SoundSet& s = audio.sounds;
  // The first voice's small centre sound stands for the whole set. If it is empty, as after
  // ReleaseDrumVoices, everything is released and loaded anew; otherwise the combo lists stay and
  // only the gaps are filled.
  const bool keep = !s.voices[0].centreSmall.Empty() && audio.heap.created;
  Loader L{platform, audio, in, SoundBaseFolders(in)};
  if (!keep) {
    ReleaseAllSounds(audio);
    audio.heap.created = true;
    for (int p = 0; p < in.playerCount && p < 2; ++p)
      ListComboCalls(L.folders, p, s.comboNumbers[p]);
    for (int p = 0; p < 2; ++p) s.comboCalls[p].resize(s.comboNumbers[p].size());
  }
  const int players = std::clamp(in.playerCount, 1, 2);
  // Round v loads drum voice v and each player's combo call at index v; the balloon, potato and
  // full-combo sounds are loaded in round 0 only.
  for (int v = 0; v < kVoicesPerPlayer * players && !L.failed; ++v) {
    L.Voice(v);
    if (v == 0) {
      if (L.Load("snd/balloon.wav", s.balloon) && !L.Bind(s.balloon, s.balloonDevice, 0))
        s.balloonDevice = 0;
      // The potato shares the balloon's device, or opens it when the balloon is absent or could
      // not be bound.
      if (L.Load("snd/potato.wav", s.potato)) L.Bind(s.potato, s.balloonDevice, 0);
    }
    for (int p = 0; p < players; ++p) {
      if (static_cast<int>(s.comboNumbers[p].size()) <= v) continue;
      PcmSound& call = s.comboCalls[p][v];
      if (L.Load(ComboName(p, s.comboNumbers[p][v]), call)) L.Bind(call, s.voiceDevice[p], p + 1);
    }
    if (v == 0) {
      for (int p = 0; p < players; ++p) {
        const char* name = p == 0 ? "snd/voice_fullcombo_p1.wav" : "snd/voice_fullcombo_p2.wav";
        if (L.Load(name, s.fullCombo[p])) L.Bind(s.fullCombo[p], s.voiceDevice[p], p + 1);
      }
    }
  }
  if (audio.warningFlag == 1) {
    platform.ShowMessageBox(audio_text::kDrumWarning, "");
    audio.warningFlag = 2;
  }
  return L.failed ? -1 : 0;
}

namespace {

// Plays on the current voice, then readies the next. With a count of 3 and index 2, the hit sounds
// on voice 2, the index wraps to 0 and voice 0 is reset, cutting the oldest hit. Centre and rim
// hits have separate indices and devices, so neither cuts the other.
void Hit(AudioState& audio, int player, bool big, bool centre) {
  if (player < 0 || player > 1 || !audio.waveOut) return;
  SoundSet& s = audio.sounds;
  const uint16_t count = s.voiceCount[player];
  if (count == 0) return;
  uint16_t& index = centre ? s.centreIndex[player] : s.rimIndex[player];
  // The count may have dropped since the index was stored, so it is brought back into range before
  // use.
  index = static_cast<uint16_t>(index % count);
  DrumVoice& v = s.voices[kVoicesPerPlayer * player + index];
  PcmSound& sound = centre ? (big ? v.centreBig : v.centreSmall) : (big ? v.rimBig : v.rimSmall);
  WaveHandle device = centre ? v.centreDevice : v.rimDevice;
  // With a single voice the reset that readies the next voice would cut this hit: the voice
  // is reset before the hit instead.
  if (count == 1 && device != 0) audio.waveOut->Reset(device);
  if (!sound.Empty() && device != 0) audio.waveOut->Write(device, sound.header);
  index = static_cast<uint16_t>((index + 1) % count);
  if (count == 1) return;
  DrumVoice& next = s.voices[kVoicesPerPlayer * player + index];
  WaveHandle nextDevice = centre ? next.centreDevice : next.rimDevice;
  if (nextDevice != 0) audio.waveOut->Reset(nextDevice);
}

}  // namespace

void PlayCentreHit(AudioState& audio, int player, bool big) {
  Hit(audio, player, big, true);
}
void PlayRimHit(AudioState& audio, int player, bool big) {
  Hit(audio, player, big, false);
}

void PlayBurst(AudioState& audio, bool potato) {
  PcmSound& sound = potato ? audio.sounds.potato : audio.sounds.balloon;
  if (audio.waveOut && audio.sounds.balloonDevice != 0 && !sound.Empty())
    audio.waveOut->Write(audio.sounds.balloonDevice, sound.header);
}

bool PlayComboCall(AudioState& audio, int player, int combo) {
  if (player < 0 || player > 1 || !audio.waveOut) return false;
  SoundSet& s = audio.sounds;
  const auto& numbers = s.comboNumbers[player];
  // The position of the number in the sorted list is also the index of its call.
  auto it = std::find(numbers.begin(), numbers.end(), combo);
  if (it == numbers.end()) return false;
  PcmSound& call = s.comboCalls[player][it - numbers.begin()];
  if (call.Empty() || s.voiceDevice[player] == 0) return false;
  audio.waveOut->Write(s.voiceDevice[player], call.header);
  return true;
}

void PlayFullComboCall(AudioState& audio, int player) {
  if (player < 0 || player > 1 || !audio.waveOut) return;
  SoundSet& s = audio.sounds;
  if (!s.fullCombo[player].Empty() && s.voiceDevice[player] != 0)
    audio.waveOut->Write(s.voiceDevice[player], s.fullCombo[player].header);
}

void SilenceSoundEffects(AudioState& audio) {
  if (!audio.waveOut) return;
  SoundSet& s = audio.sounds;
  auto reset = [&](WaveHandle h) {
    if (h) audio.waveOut->Reset(h);
  };
  for (DrumVoice& v : s.voices) {
    reset(v.centreDevice);
    reset(v.rimDevice);
  }
  reset(s.balloonDevice);
  reset(s.voiceDevice[0]);
  reset(s.voiceDevice[1]);
  // With every device silent, both rotations can start again from their first voice.
  s.centreIndex = {};
  s.rimIndex = {};
}

void ReleaseDrumVoices(AudioState& audio) {
  for (DrumVoice& v : audio.sounds.voices) {
    // Sharers go before the owner: releasing the owner closes the device and zeroes the handle,
    // and a big sound released after that could no longer be unprepared.
    releaseSound(audio.waveOut, audio.heap, v.centreBig, v.centreDevice);
    releaseSound(audio.waveOut, audio.heap, v.centreSmall, v.centreDevice);
    releaseSound(audio.waveOut, audio.heap, v.rimBig, v.rimDevice);
    releaseSound(audio.waveOut, audio.heap, v.rimSmall, v.rimDevice);
    // A device whose owning sound could not be bound is closed with the voice.
    if (audio.waveOut && v.centreDevice) audio.waveOut->Close(v.centreDevice);
    if (audio.waveOut && v.rimDevice) audio.waveOut->Close(v.rimDevice);
    v.centreDevice = v.rimDevice = 0;
  }
  audio.sounds.centreIndex = {};
  audio.sounds.rimIndex = {};
}

void ReleaseAllSounds(AudioState& audio) {
  ReleaseDrumVoices(audio);
  SoundSet& s = audio.sounds;
  // The potato goes first because the balloon usually owns the device they share.
  releaseSound(audio.waveOut, audio.heap, s.potato, s.balloonDevice);
  releaseSound(audio.waveOut, audio.heap, s.balloon, s.balloonDevice);
  for (int p = 0; p < 2; ++p) {
    // The call that opened the player's device is released last.
    for (size_t i = s.comboCalls[p].size(); i-- > 0;)
      releaseSound(audio.waveOut, audio.heap, s.comboCalls[p][i], s.voiceDevice[p]);
    releaseSound(audio.waveOut, audio.heap, s.fullCombo[p], s.voiceDevice[p]);
    if (audio.waveOut && s.voiceDevice[p]) audio.waveOut->Close(s.voiceDevice[p]);
    s.voiceDevice[p] = 0;
    s.comboCalls[p].clear();
    s.comboNumbers[p].clear();
  }
  if (audio.waveOut && s.balloonDevice) audio.waveOut->Close(s.balloonDevice);
  s.balloonDevice = 0;
  // Restores the full rotation, so the next load tries again the voices that an earlier device
  // failure had ruled out.
  s.voiceCount = {kVoicesPerPlayer, kVoicesPerPlayer};
  audio.heap.created = false;
}

}  // namespace kb

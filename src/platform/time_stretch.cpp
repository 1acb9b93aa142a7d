/*
 * Changes the speed of 16-bit PCM without changing its pitch, using SoundTouch. StretchPcm16
 * handles a whole song in one call, while PcmStretcher keeps the stretch state between calls to
 * Put and Take. Both share the settings in Configure, feed the input in chunks through a fixed
 * stack buffer, and round and clamp the results back to 16 bits.
 */
#include "platform/time_stretch.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace kb {

namespace {
constexpr size_t kChunkFrames = 4096;

void Configure(soundtouch::SoundTouch& st, int channels, uint32_t rate, double tempo) {
  st.setChannels(static_cast<unsigned>(channels));
  st.setSampleRate(rate);
  st.setTempo(tempo);
  // Short sequences: a sound's attack first comes out up to one sequence x (1 / tempo - 1)
  // early (20 ms at half speed, 7 ms at 75 %); the default windows moved a drum hit of the song
  // by 60 ms and more at half speed.
  st.setSetting(SETTING_SEQUENCE_MS, 20);
  st.setSetting(SETTING_SEEKWINDOW_MS, 10);
  st.setSetting(SETTING_OVERLAP_MS, 5);
}

void Drain(soundtouch::SoundTouch& st, int channels, std::vector<int16_t>& out) {
  soundtouch::SAMPLETYPE buf[kChunkFrames * 2];
  // SoundTouch counts frames, not samples: the buffer's 8192 samples hold 8192 mono or 4096 stereo
  // frames.
  const unsigned room = static_cast<unsigned>(kChunkFrames * 2 / static_cast<size_t>(channels));
  for (unsigned got; (got = st.receiveSamples(buf, room)) > 0;)
    for (unsigned i = 0; i < got * static_cast<unsigned>(channels); ++i)
      out.push_back(static_cast<int16_t>(std::lround(std::clamp(buf[i], -32768.0f, 32767.0f))));
}
}  // namespace

std::vector<int16_t> StretchPcm16(std::span<const int16_t> in, int channels, uint32_t rate,
                                  double tempo) {
  // Formats the stretch does not take come back unchanged, as does a tempo of 1.
  if (tempo == 1.0 || channels < 1 || channels > 2 || rate == 0)
    return std::vector<int16_t>(in.begin(), in.end());
  soundtouch::SoundTouch st;
  Configure(st, channels, rate, tempo);
  // Samples of an incomplete last frame are dropped.
  const size_t frames = in.size() / static_cast<size_t>(channels);
  std::vector<int16_t> out;
  // Reserves the expected length plus one chunk for the flush's padding: 44100 stereo frames at
  // 0.5 reserve (88200 + 4096) x 2 samples.
  out.reserve(static_cast<size_t>(static_cast<double>(frames) / tempo + kChunkFrames) *
              static_cast<size_t>(channels));
  soundtouch::SAMPLETYPE buf[kChunkFrames * 2];
  for (size_t f = 0; f < frames; f += kChunkFrames) {
    const size_t n = std::min(kChunkFrames, frames - f);
    for (size_t i = 0; i < n * static_cast<size_t>(channels); ++i)
      buf[i] = static_cast<soundtouch::SAMPLETYPE>(in[f * static_cast<size_t>(channels) + i]);
    st.putSamples(buf, static_cast<unsigned>(n));
    // Emptying the output after each chunk keeps SoundTouch from holding the whole stretched song.
    Drain(st, channels, out);
  }
  st.flush();
  Drain(st, channels, out);
  // The flush pads with silence: the stretched song is cut to its own length.
  const size_t want =
      static_cast<size_t>(std::llround(static_cast<double>(frames) / tempo)) * channels;
  // Only ever shortens: 44100 stereo frames at 0.75 are cut to 58800 frames, or 117600 samples.
  if (out.size() > want) out.resize(want);
  return out;
}

struct PcmStretcher::Impl {
  soundtouch::SoundTouch st;
};

// The clamped channel count sizes every later buffer access, so a chunk of 4096 frames always fits
// the 8192 samples in Put and Take.
PcmStretcher::PcmStretcher(int channels, uint32_t rate, double tempo)
    : impl_(new Impl), channels_(std::clamp(channels, 1, 2)) {
  Configure(impl_->st, channels_, std::max<uint32_t>(rate, 1), tempo);
}

PcmStretcher::~PcmStretcher() {
  delete impl_;
}

void PcmStretcher::Put(std::span<const int16_t> in) {
  soundtouch::SAMPLETYPE buf[kChunkFrames * 2];
  const size_t frames = in.size() / static_cast<size_t>(channels_);
  for (size_t f = 0; f < frames; f += kChunkFrames) {
    const size_t n = std::min(kChunkFrames, frames - f);
    for (size_t i = 0; i < n * static_cast<size_t>(channels_); ++i)
      buf[i] = static_cast<soundtouch::SAMPLETYPE>(in[f * static_cast<size_t>(channels_) + i]);
    impl_->st.putSamples(buf, static_cast<unsigned>(n));
  }
}

// Belongs after the last Put. The silence it pads with is not cut here, so Take can give slightly
// more than the song's own length.
void PcmStretcher::Flush() {
  impl_->st.flush();
}

// Before Flush, a short or zero result means only that the stretch needs more input; after it,
// zero means the end.
size_t PcmStretcher::Take(std::span<int16_t> out) {
  soundtouch::SAMPLETYPE buf[kChunkFrames * 2];
  const size_t want = out.size() / static_cast<size_t>(channels_);
  size_t given = 0;
  while (given < want) {
    // Asks for no more than still fits, since received frames leave SoundTouch and could not be
    // put back.
    const unsigned room = static_cast<unsigned>(std::min(kChunkFrames, want - given));
    const unsigned got = impl_->st.receiveSamples(buf, room);
    if (got == 0) break;
    for (unsigned i = 0; i < got * static_cast<unsigned>(channels_); ++i)
      out[given * static_cast<size_t>(channels_) + i] =
          static_cast<int16_t>(std::lround(std::clamp(buf[i], -32768.0f, 32767.0f)));
    given += got;
  }
  return given;
}

}  // namespace kb

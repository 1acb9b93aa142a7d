/*
 * Filters mono float samples and turns them into WAV and Ogg Vorbis files. The WAV path fades the
 * tail, scales to a chosen peak and builds the whole file in memory before writing it. The Ogg
 * path leaves fade and level alone, clamps the samples and streams them through the encoder page
 * by page. The filter keeps its state between calls, so one instance should serve one continuous
 * signal.
 */
#include "audio_out.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace gen {

// The coefficients are worked out anew on each call, so centre and q may change from sample to
// sample while the history carries on. q must not be 0. The weight of x1 is zero in this filter,
// so x1 is only kept to become x2.
float BandPass::Run(float x, float centre, float q) {
  const float w = 2 * static_cast<float>(M_PI) * centre / kRate;
  const float alpha = std::sin(w) / (2 * q);
  const float a0 = 1 + alpha;
  const float b0 = alpha / a0, b2 = -alpha / a0;
  const float a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
  const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
  // The older value moves on first; the other way round, both history slots would hold the new
  // sample.
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

namespace {
// Low byte first, as RIFF requires, whatever the byte order of the host.
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A sound cut off while still audible clicks: the last kTailMs (or the last quarter of a
// shorter sound) fall to silence along a half cosine, ending on an exact 0.
constexpr size_t kTailMs = 25;

void FadeOutTail(std::vector<float>& s) {
  // At 44100 Hz the limit is 44100 * 25 / 1000 = 1102 samples. A sound of 2000 samples fades over
  // its last 500.
  const size_t n = std::min(s.size() / 4, kRate * kTailMs / 1000);
  // Reached with fewer than 4 samples. It also keeps the back() call below from running on an
  // empty vector.
  if (n == 0) return;
  const size_t from = s.size() - n;
  for (size_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(i + 1) / static_cast<float>(n);
    s[from + i] *= 0.5f * (1 + std::cos(static_cast<float>(M_PI) * x));
  }
  s.back() = 0;
}
}  // namespace

void WriteWav(const std::string& path, std::vector<float> samples, float peakDb) {
  FadeOutTail(samples);
  // The tiny floor keeps silence from dividing by zero.
  float peak = 1e-9f;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  // With peakDb -6 and a peak of 0.25 the gain is 0.501 / 0.25 = 2.005, and the loudest sample
  // becomes 16422. peakDb must not exceed 0, or the result no longer fits 16 bits.
  const float gain = std::pow(10.0f, peakDb / 20) / peak;
  std::string data;
  for (float v : samples)
    Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * gain * 32767))));
  std::string file = "RIFF";
  // 36 is the header after this field: 4 for "WAVE", 24 for the format chunk and 8 for the data
  // chunk's head.
  Put32(file, static_cast<uint32_t>(36 + data.size()));
  file += "WAVEfmt ";
  // In order: chunk size, PCM, one channel, sample rate, bytes per second, bytes per frame, bits
  // per sample.
  Put32(file, 16);
  Put16(file, 1);
  Put16(file, 1);
  Put32(file, kRate);
  Put32(file, kRate * 2);
  Put16(file, 2);
  Put16(file, 16);
  file += "data";
  Put32(file, static_cast<uint32_t>(data.size()));
  file += data;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
}

bool WriteOgg(const std::string& path, const std::vector<float>& samples, int rate, float quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "korinbo demo generator");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 20260101);  // fixed serial: the same file on every run
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  // Flushing closes the header pages, because Vorbis audio must begin on a new page.
  while (ogg_stream_flush(&os, &og)) {
    std::fwrite(og.header, 1, og.header_len, f);
    std::fwrite(og.body, 1, og.body_len, f);
  }
  const size_t n = samples.size();
  size_t at = 0;
  bool eos = false;
  while (!eos) {
    const size_t chunk = std::min<size_t>(4096, n - at);
    if (chunk == 0) {
      // Writing 0 samples tells the encoder that the input has ended. It then marks the last
      // packet, whose page ends the outer loop. Empty input comes straight here.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
      for (size_t i = 0; i < chunk; ++i) {
        buffer[0][i] = std::clamp(samples[at + i], -1.0f, 1.0f);
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
      at += chunk;
    }
    // Each write may free several blocks, each block several packets and each packet several
    // pages, so every level is drained before more input goes in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og)) {
          std::fwrite(og.header, 1, og.header_len, f);
          std::fwrite(og.body, 1, og.body_len, f);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // libvorbis wants the block cleared before its dsp state, and the info last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  std::fclose(f);
  return true;
}

}  // namespace gen

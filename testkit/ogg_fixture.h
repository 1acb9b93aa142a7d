// Encodes small Ogg Vorbis files with libvorbisenc, and decodes them as a reference.
#pragma once

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kb::test {

// A tone with some movement, interleaved 16-bit.
inline std::vector<int16_t> Tone(int channels, int rate, double seconds) {
  std::vector<int16_t> v;
  const int frames = static_cast<int>(rate * seconds);
  // The two sines peak at 8000 + 3000 = 11000 together, well inside 16 bits. Steps are in radians
  // per frame, so the pitch scales with the rate, and each channel has its own.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      v.push_back(static_cast<int16_t>(8000 * std::sin(i * (0.03 + 0.01 * c)) +
                                       3000 * std::sin(i * 0.0011)));
  return v;
}

inline void EncodeOgg(const std::string& path, int channels, int rate,
                      const std::vector<int16_t>& pcm) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) std::abort();
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number gives every encoded file the same stream identity.
  ogg_stream_init(&os, 12345);
  std::ofstream out(path, std::ios::binary);
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  // Flushing forces the three header packets out before any audio, so the audio starts on a fresh
  // page. KeepOggHeadersOnly relies on that split.
  while (ogg_stream_flush(&os, &og)) {
    out.write(reinterpret_cast<char*>(og.header), og.header_len);
    out.write(reinterpret_cast<char*>(og.body), og.body_len);
  }
  // An incomplete frame at the end of the samples is dropped.
  const size_t frames = pcm.size() / channels;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // Feeds blocks of up to 1024 frames: 2500 go in as 1024, 1024 and 452, and the next round has
    // n = 0.
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      // Writing zero frames tells the encoder that the input has ended, so it can finish and mark
      // the last packet.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      // The encoder wants one float array per channel, so the interleaved samples are split and
      // scaled to between -1 and 1.
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = pcm[(done + i) * channels + c] / 32768.f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    // A write may complete no block or several, so blocks, packets and pages are each drained
    // before more input goes in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          out.write(reinterpret_cast<char*>(og.header), og.header_len);
          out.write(reinterpret_cast<char*>(og.body), og.body_len);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // If the input has ended but no page carried the end mark, the remainder is flushed and the
    // loop is ended here.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og)) {
        out.write(reinterpret_cast<char*>(og.header), og.header_len);
        out.write(reinterpret_cast<char*>(og.body), og.body_len);
      }
      eos = true;
    }
  }
  // Cleared in reverse order of setup, with the info last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
}

// The whole file as libvorbisfile decodes it: little-endian 16-bit signed bytes.
inline std::vector<uint8_t> DecodeOggReference(const std::string& path) {
  OggVorbis_File vf;
  std::vector<uint8_t> out;
  // A file that cannot be opened as Vorbis gives an empty result.
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  char buf[4096];
  int bs = 0;
  // ov_read returns 0 at the end and a negative value on a gap or error. The loop stops at either,
  // so a damaged file yields only the samples before the damage.
  long n;
  while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bs)) > 0) out.insert(out.end(), buf, buf + n);
  // Also closes the file that ov_fopen opened.
  ov_clear(&vf);
  return out;
}

// The file's pages, each its header and body as written.
inline std::vector<std::string> OggPages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), buffer);
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  std::vector<std::string> pages;
  ogg_page og;
  // Pages with a wrong checksum are not returned, and the loop stops at the first result other
  // than 1. After CorruptOggPage, only the pages before the damaged one are listed.
  while (ogg_sync_pageout(&sync, &og) == 1)
    pages.emplace_back(std::string(reinterpret_cast<char*>(og.header), og.header_len) +
                       std::string(reinterpret_cast<char*>(og.body), og.body_len));
  ogg_sync_clear(&sync);
  return pages;
}

// Rewrites the granule position (the claimed sample count) of the file's last page, with its
// checksum, the way a damaged or hostile file can claim any length.
inline void SetLastGranule(const std::string& path, int64_t granule) {
  std::vector<std::string> pages = OggPages(path);
  if (pages.empty()) std::abort();
  std::string& last = pages.back();
  // The granule is stored little-endian in header bytes 6 to 13: 1000 becomes E8 03 followed by
  // six zeros.
  for (int i = 0; i < 8; ++i) last[6 + i] = static_cast<char>(uint64_t(granule) >> (8 * i));
  ogg_page og;
  og.header = reinterpret_cast<unsigned char*>(last.data());
  // Byte 26 counts the segment table entries that follow the 27 fixed bytes, so 20 segments make a
  // 47-byte header.
  og.header_len = 27 + static_cast<unsigned char>(last[26]);
  og.body = og.header + og.header_len;
  og.body_len = static_cast<long>(last.size()) - og.header_len;
  // Without a new checksum, readers would reject the page before looking at its granule.
  ogg_page_checksum_set(&og);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const std::string& page : pages) file.write(page.data(), static_cast<long>(page.size()));
}

// Damaged songs: only the header pages kept (granule 0), or one page's body overwritten so its
// checksum fails.
inline void KeepOggHeadersOnly(const std::string& path) {
  std::string out;
  for (const std::string& page : OggPages(path)) {
    int64_t granule = 0;
    for (int i = 0; i < 8; ++i)
      granule |= int64_t{static_cast<unsigned char>(page[6 + i])} << (8 * i);
    // Stops at the first page with a nonzero granule, so audio pages after it are dropped even if
    // one holds 0.
    if (granule != 0) break;
    out += page;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}
inline void CorruptOggPage(const std::string& path, size_t index) {
  std::vector<std::string> pages = OggPages(path);
  if (index >= pages.size()) std::abort();
  std::string& page = pages[index];
  // Starts after the header, which stays intact. XOR with a nonzero value changes every body byte,
  // and the stored checksum is left as it was.
  for (size_t i = 27 + static_cast<unsigned char>(page[26]); i < page.size(); ++i) page[i] ^= 0x5A;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const std::string& p : pages) file.write(p.data(), static_cast<long>(p.size()));
}

}  // namespace kb::test

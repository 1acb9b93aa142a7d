/*
 * Opens an ALSA sequencer client and turns the events it receives into note-ons with an age. Open
 * must succeed before Poll does anything: it makes the port and queue, subscribes to the ports
 * already present and listens for announcements of new ones, which Poll subscribes as it meets
 * them. Poll decodes other events to MIDI bytes, feeds them to the parser and calls back for each
 * note-on that results.
 */
#include "platform/midi_alsa.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstdarg>

namespace kb {
namespace {

snd_seq_t* Seq(void* p) {
  return static_cast<snd_seq_t*>(p);
}

// ALSA writes its own errors to stderr; a machine without MIDI must stay quiet.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

uint64_t Ms(const snd_seq_real_time_t& t) {
  // Widened before multiplying, as the seconds are 32 bits and would wrap after about 49 days. 2 s
  // and 345678901 ns give 2345.
  return static_cast<uint64_t>(t.tv_sec) * 1000u + t.tv_nsec / 1000000u;
}

}  // namespace

AlsaMidiIn::~AlsaMidiIn() {
  // The decoder is made by the first event Poll decodes, so it can still be null here while the
  // sequencer is open.
  if (decoder_) snd_midi_event_free(static_cast<snd_midi_event_t*>(decoder_));
  if (seq_) snd_seq_close(Seq(seq_));
}

bool AlsaMidiIn::Open() {
  if (seq_) return true;
  if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
  snd_lib_error_set_handler(Quiet);
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return false;
  snd_seq_set_client_name(seq, "Korinbo");
  port_ =
      snd_seq_create_simple_port(seq, "drums", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                 SND_SEQ_PORT_TYPE_APPLICATION | SND_SEQ_PORT_TYPE_MIDI_GENERIC);
  queue_ = snd_seq_alloc_queue(seq);
  if (port_ < 0 || queue_ < 0) {
    snd_seq_close(seq);
    return false;
  }
  // Stored only once the port and queue exist, so a failed Open leaves the object closed and can
  // be tried again.
  seq_ = seq;
  self_ = snd_seq_client_id(seq);
  snd_seq_start_queue(seq, queue_, nullptr);
  snd_seq_drain_output(seq);
  // Ports that come later are announced by the system client.
  snd_seq_connect_from(seq, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  // Comes after the announcement connection, so a port that starts during the scan is not missed.
  // If it turns up both ways, the sequencer refuses the second subscription and Subscribe ignores
  // that result.
  SubscribeAll();
  return true;
}

void AlsaMidiIn::Subscribe(int client, int port) {
  // The announcements include this client's own port, which must not feed itself; the system
  // client is connected separately in Open.
  if (client == self_ || client == SND_SEQ_CLIENT_SYSTEM) return;
  snd_seq_port_subscribe_t* sub;
  snd_seq_port_subscribe_alloca(&sub);
  snd_seq_addr_t sender{static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
  snd_seq_addr_t dest{static_cast<unsigned char>(self_), static_cast<unsigned char>(port_)};
  snd_seq_port_subscribe_set_sender(sub, &sender);
  snd_seq_port_subscribe_set_dest(sub, &dest);
  snd_seq_port_subscribe_set_queue(sub, queue_);
  snd_seq_port_subscribe_set_time_update(sub, 1);
  snd_seq_port_subscribe_set_time_real(sub, 1);
  snd_seq_subscribe_port(Seq(seq_), sub);
}

void AlsaMidiIn::SubscribeAll() {
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The queries return the next number above the one given, so -1 starts the clients, and below
  // the ports, at 0.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(Seq(seq_), client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(Seq(seq_), port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      const unsigned want = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
      if ((caps & want) == want) Subscribe(id, snd_seq_port_info_get_port(port));
    }
  }
}

void AlsaMidiIn::Poll(const std::function<void(int, int, uint32_t)>& onNote) {
  if (!seq_) return;
  snd_seq_queue_status_t* status;
  snd_seq_queue_status_alloca(&status);
  uint64_t now = 0;
  bool nowKnown = false;
  snd_seq_event_t* ev = nullptr;
  // The handle is non-blocking, so an empty queue returns an error code and ends the loop instead
  // of stalling the caller.
  while (snd_seq_event_input(Seq(seq_), &ev) >= 0 && ev) {
    if (ev->type == SND_SEQ_EVENT_PORT_START) {
      Subscribe(ev->data.addr.client, ev->data.addr.port);
      continue;
    }
    // The event as the bytes a MIDI cable carries, read by the parser the tests feed.
    unsigned char bytes[16];
    if (!decoder_) {
      snd_midi_event_t* made = nullptr;
      if (snd_midi_event_new(sizeof bytes, &made) < 0) continue;
      decoder_ = made;
    }
    snd_midi_event_t* decoder = static_cast<snd_midi_event_t*>(decoder_);
    snd_midi_event_no_status(decoder, 1);  // no running status: each event stands alone
    const long n = snd_midi_event_decode(decoder, bytes, sizeof bytes, ev);
    // An event with no MIDI form, such as another announcement, decodes to a negative length and
    // feeds no bytes.
    FeedMidi(parser_, bytes, n > 0 ? static_cast<size_t>(n) : 0, [&](const MidiNoteOn& note) {
      // The queue's time is read at the first note-on and reused for the rest of this poll. A note
      // stamped after that reading would have a negative age, so it gets 0.
      if (!nowKnown && snd_seq_get_queue_status(Seq(seq_), queue_, status) >= 0) {
        now = Ms(*snd_seq_queue_status_get_real_time(status));
        nowKnown = true;
      }
      const bool stamped = (ev->flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL;
      const uint64_t at = stamped ? Ms(ev->time.time) : now;
      const uint64_t age = nowKnown && now >= at ? now - at : 0;
      // With now at 5020 and a stamp of 5012 the age is 8. An age of a second or more is reported
      // as 0.
      onNote(note.note, note.velocity, static_cast<uint32_t>(age < 1000 ? age : 0));
    });
  }
  snd_seq_drain_output(Seq(seq_));
}

}  // namespace kb

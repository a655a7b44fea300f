#pragma once
// The pixels of a drawing read without them (ImagePixels::Deferred), for a
// plot that draws its image lines in order: each picture is decoded on a
// thread of its own while the one before it is drawn, at most one picture
// ahead of the plot, and goes as soon as the last line that draws it is
// done. A plot then holds the picture it draws, the next one and those that
// later lines draw again, never all of the drawing's pixels at once.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drawing.h"

namespace zvhost {

class PictureFeed {
 public:
  // Decoding starts at once with the first picture. Without `ahead` (or
  // when no thread can be started) each picture is decoded when it is asked
  // for, on the caller's thread.
  explicit PictureFeed(const Drawing& drawing, bool ahead = true);
  // Stops a decode between its rows and waits for the thread.
  ~PictureFeed();
  PictureFeed(const PictureFeed&) = delete;
  PictureFeed& operator=(const PictureFeed&) = delete;

  // The image line `item` of the drawing with its picture's pixels, valid
  // until release(item); waits for them. Null when the picture cannot be
  // decoded, with the line's refusal ("the image "FILE" ...") in `why`.
  // The lines are asked for in drawing order, one at a time.
  [[nodiscard]] const Image* acquire(const Image& item, std::string& why);
  // The line is drawn: its picture goes when no later line draws it.
  void release(const Image& item);

  // Pictures whose pixels are held now (decoded and not yet released).
  [[nodiscard]] int held() const;

 private:
  enum class State { Waiting, Ready, Failed, Gone };
  struct Slot {
    State state = State::Waiting;
    Image decoded;  // the picture's pixels and header as decoded
    std::string why;
    int uses = 0;   // lines still to draw it
  };

  void run();
  void decode(std::size_t picture, Slot& into) const;

  const Drawing& m_drawing;
  std::vector<Slot> m_slots;  // one a picture
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  // The latest picture asked for, as an index of the drawing's pictures
  // (the first line of each comes in picture order); -1 none yet.
  std::ptrdiff_t m_wanted = -1;
  std::atomic<bool> m_stop{false};
  Image m_lent;  // the line last acquired, with its picture's pixels
  // Last: it ends (and is joined) before the members it uses go.
  std::thread m_thread;
};

}  // namespace zvhost

// The drawing's pictures decoded one ahead of the plot (picture_feed.h).
#include "picture_feed.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace zvhost {

PictureFeed::PictureFeed(const Drawing& drawing, bool ahead)
    : m_drawing(drawing), m_slots(drawing.pictures.size()) {
  for (std::size_t i = 0; i < m_slots.size(); ++i) m_slots[i].uses = drawing.pictures[i].uses;
  if (!ahead || m_slots.empty()) return;
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: every picture is decoded when it is asked for.
  }
}

PictureFeed::~PictureFeed() {
  {
    const std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void PictureFeed::decode(std::size_t picture, Slot& into) const {
  const Picture& p = m_drawing.pictures[picture];
  // The drawing's budget was taken when it was read; one picture's limit
  // still holds should the file have grown since.
  std::uint64_t budget = kMaxImagePixels;
  try {
    if (!decodePngPixels(p.path, p.kind, budget, into.decoded, into.why, &m_stop,
                         PngDecoder::Direct)) {
      into.decoded = Image{};  // what a refused decode allocated
      into.state = State::Failed;
      return;
    }
  } catch (const std::bad_alloc&) {
    // Nothing may leave the decoding thread: a failure is the picture's.
    into.why = "cannot be decoded (no memory for its pixels)";
    into.state = State::Failed;
    return;
  } catch (const std::exception& e) {
    into.why = std::string("cannot be decoded (") + e.what() + ")";
    into.state = State::Failed;
    return;
  }
  into.state = State::Ready;
}

void PictureFeed::run() {
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    {
      std::unique_lock lock(m_mutex);
      // At most one picture ahead of the one the plot draws.
      m_changed.wait(lock, [&] { return m_stop || static_cast<std::ptrdiff_t>(i) <= m_wanted + 1; });
      if (m_stop) return;
    }
    Slot done;
    decode(i, done);
    {
      const std::lock_guard lock(m_mutex);
      if (m_stop) return;
      m_slots[i].decoded = std::move(done.decoded);
      m_slots[i].why = std::move(done.why);
      m_slots[i].state = done.state;
    }
    m_changed.notify_all();
  }
}

const Image* PictureFeed::acquire(const Image& item, std::string& why) {
  if (item.picture < 0 || static_cast<std::size_t>(item.picture) >= m_slots.size()) {
    why = "cannot be decoded (it is not one of the drawing's pictures)";
    return nullptr;
  }
  const auto picture = static_cast<std::size_t>(item.picture);
  Slot& slot = m_slots[picture];
  if (m_thread.joinable()) {
    std::unique_lock lock(m_mutex);
    if (m_wanted < item.picture) m_wanted = item.picture;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return slot.state != State::Waiting; });
  } else if (slot.state == State::Waiting) {
    decode(picture, slot);
  }
  if (slot.state != State::Ready) {
    why = imageRefusal(m_drawing.pictures[picture].file,
                       slot.state == State::Failed ? slot.why : "was drawn by its last line");
    return nullptr;
  }
  // The line as read, with the picture as decoded (should the file have
  // changed since it was read, its pixels and their sides stay together).
  m_lent = item;
  const Image& d = slot.decoded;
  m_lent.kind = d.kind;
  m_lent.width = d.width;
  m_lent.height = d.height;
  m_lent.row_bytes = d.row_bytes;
  m_lent.palette = d.palette;
  m_lent.pixels.swap(slot.decoded.pixels);
  return &m_lent;
}

void PictureFeed::release(const Image& item) {
  if (item.picture < 0 || static_cast<std::size_t>(item.picture) >= m_slots.size()) return;
  Slot& slot = m_slots[static_cast<std::size_t>(item.picture)];
  if (slot.state != State::Ready || m_lent.picture != item.picture) return;
  slot.decoded.pixels.swap(m_lent.pixels);
  m_lent = Image{};
  if (--slot.uses > 0) return;
  slot.decoded = Image{};
  const std::lock_guard lock(m_mutex);
  slot.state = State::Gone;
}

int PictureFeed::held() const {
  const std::lock_guard lock(m_mutex);
  int count = 0;
  for (const Slot& s : m_slots) count += s.state == State::Ready ? 1 : 0;
  return count;
}

}  // namespace zvhost

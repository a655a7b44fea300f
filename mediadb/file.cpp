// File cursors over the database files, on plain POSIX files. Paths come in
// the form the Windows file API takes, so "\" is a separator like "/".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "internal.h"

Clip3FileCursor::~Clip3FileCursor() { clip3Close(this); }

void clip3Close(Clip3FileCursor* cursor) {
  if (cursor == nullptr) return;
  if (cursor->fd >= 0) ::close(cursor->fd);
  cursor->fd = -1;
  cursor->fileSize = 0;
  std::memset(cursor->table, 0, sizeof cursor->table);
  cursor->setStart = cursor->tableOffset = cursor->dataStart = cursor->nextTail = 0;
}

namespace clip3 {

uint64_t setDataSize(const uint8_t* table) {
  uint64_t sum = 0;
  for (uint32_t n = 1; n <= 27; ++n) sum += tableSize(table, n);
  return sum;
}

bool openFile(Clip3FileCursor& cursor, const char* path) {
  clip3Close(&cursor);
  if (path == nullptr || *path == '\0') return false;
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  // A database path that names a FIFO or a device must not make the open
  // wait: open without blocking, refuse anything but a regular file, and
  // only then go back to blocking reads.
  int fd = -1;
  do {
    fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || status < 0 ||
      ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  cursor.fd = fd;
  cursor.fileSize = static_cast<uint64_t>(st.st_size);
  return true;
}

bool readAt(Clip3FileCursor& cursor, uint64_t offset, void* dst, uint64_t n) {
  if (cursor.fd < 0) return false;
  if (offset > cursor.fileSize || n > cursor.fileSize - offset) return false;
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    const ssize_t got = ::pread(cursor.fd, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<uint64_t>(got);
  }
  return true;
}

bool openCheckedMed(const char* cipPath, Clip3FileCursor& cursor) {
  if (!clip3OpenMed(cipPath, &cursor)) return false;
  if (clip3CheckHeader(&cursor, nullptr) == 0) {
    clip3Close(&cursor);
    return false;
  }
  return true;
}

}  // namespace clip3

using namespace clip3;

namespace {

// Points the cursor at the set whose table starts at `tableOffset`; the
// whole set must lie inside [tableOffset, limit). A table that does not fit
// in the file is refused by its read.
bool enterSet(Clip3FileCursor& c, uint64_t setStart, uint64_t tableOffset, uint64_t limit) {
  if (!readAt(c, tableOffset, c.table, kClip3TableSize)) return false;
  c.setStart = setStart;
  c.tableOffset = tableOffset;
  c.dataStart = tableOffset + kClip3TableSize;
  const uint64_t end = c.dataStart + setDataSize(c.table);
  if (end > limit) return false;
  c.nextTail = end;
  return true;
}

// A tail record at p: media id, length L, then its own set, which must fit
// in the L bytes and carry no media records.
bool enterTail(Clip3FileCursor& c, uint64_t p) {
  uint8_t head[kClip3TailHeadSize];
  if (!readAt(c, p, head, sizeof head)) return false;
  const uint64_t len = rd32(head + 2);
  const uint64_t end = p + kClip3TailHeadSize + len;
  if (len < kClip3TableSize || end > c.fileSize) return false;
  if (!enterSet(c, p, p + kClip3TailHeadSize, end)) return false;
  if (tableSize(c.table, 2) != 0) return false;
  c.nextTail = end;
  return true;
}

}  // namespace

int clip3OpenCip(const char* path, Clip3FileCursor* cursor) {
  if (cursor == nullptr) return 0;
  if (!openFile(*cursor, path)) return 0;
  if (!enterSet(*cursor, 0, kClip3HeaderSize, cursor->fileSize)) {
    clip3Close(cursor);
    return 0;
  }
  return 1;
}

int clip3OpenMed(const char* cipPath, Clip3FileCursor* cursor) {
  if (cursor == nullptr) return 0;
  clip3Close(cursor);
  if (cipPath == nullptr) return 0;
  const std::string path(cipPath);
  const size_t slash = path.find_last_of("\\/");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string name = path.substr(start);
  if (name.size() != 12) return 0;
  const std::string medPath = path.substr(0, start) + "base" + name.substr(3, 4) + ".med";
  if (!openFile(*cursor, medPath.c_str())) return 0;
  uint8_t version[4];
  uint8_t hbuf[4];
  bool ok = readAt(*cursor, kClip3MedVersionOffset, version, 4) &&
            std::memcmp(version, "2.00", 4) == 0 &&
            readAt(*cursor, kClip3MedHeaderOffsetField, hbuf, 4);
  if (ok) {
    const uint64_t h = rd32(hbuf);
    ok = enterSet(*cursor, h, h + kClip3HeaderSize, cursor->fileSize);
  }
  if (!ok) {
    clip3Close(cursor);
    return 0;
  }
  return 1;
}

uint32_t clip3CheckHeader(Clip3FileCursor* cursor, void* dest) {
  if (cursor == nullptr) return 0;
  uint8_t header[kClip3HeaderSize];
  if (!readAt(*cursor, cursor->setStart, header, sizeof header)) return 0;
  if (std::memcmp(header, "clip\0", 5) != 0 || std::memcmp(header + 9, "3.0", 3) != 0) return 0;
  if (dest != nullptr) std::memcpy(dest, header, sizeof header);
  return kClip3HeaderSize;
}

int clip3NextTail(Clip3FileCursor* cursor) {
  if (cursor == nullptr || cursor->fd < 0) return 0;
  return enterTail(*cursor, cursor->nextTail) ? 1 : 0;
}

int clip3FindTail(Clip3FileCursor* cursor, uint16_t mediaId) {
  if (cursor == nullptr || cursor->fd < 0) return 0;
  uint64_t p = cursor->nextTail;
  while (p + kClip3TailHeadSize <= cursor->fileSize) {
    uint8_t head[kClip3TailHeadSize];
    if (!readAt(*cursor, p, head, sizeof head)) return 0;
    if (rd16(head) == mediaId) return enterTail(*cursor, p) ? 1 : 0;
    // Each step moves forward by at least 6 bytes, so the walk ends.
    p += kClip3TailHeadSize + uint64_t{rd32(head + 2)};
  }
  return 0;
}

uint64_t clip3SectionFileOffset(const Clip3FileCursor* cursor, uint32_t section) {
  if (cursor == nullptr || section < 1 || section > kClip3SectionCount) return 0;
  uint64_t off = cursor->dataStart;
  for (uint32_t n = 1; n < section; ++n) off += tableSize(cursor->table, n);
  return off;
}

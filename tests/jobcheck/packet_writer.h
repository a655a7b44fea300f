// Job-attribute packets for test fixtures, from the packet format alone:
// head CD CA 10, flags, op, 00 01, body length, ten zero bytes; data
// packets (op 26) carry the lead byte 01 and a piece of the job, flag 02
// while more data follows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace jobcheck {

inline std::vector<std::uint8_t> packet(std::uint16_t op, std::uint8_t flags,
                                        std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> p = {0xCD, 0xCA, 0x10, flags, static_cast<std::uint8_t>(op >> 8),
                                 static_cast<std::uint8_t>(op), 0x00, 0x01,
                                 static_cast<std::uint8_t>(body.size() >> 8),
                                 static_cast<std::uint8_t>(body.size())};
  p.resize(20, 0);
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

// The most job bytes one data packet carries (its body length is 16 bits,
// the lead byte included).
constexpr std::size_t kDataPacketMost = 0xFFFF - 1;

inline std::vector<std::uint8_t> dataPacket(std::span<const std::uint8_t> part, bool more) {
  std::vector<std::uint8_t> body = {0x01};
  body.insert(body.end(), part.begin(), part.end());
  return packet(26, more ? 0x02 : 0x00, body);
}

}  // namespace jobcheck

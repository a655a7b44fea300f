/*
 * Produces a readable line diff of two texts and uses it to compare new token text with a stored
 * golden file. checkGolden reads the golden file, or rewrites it when ZV_UPDATE_GOLDEN is
 * non-empty, splits both texts with splitLines and passes the line lists to diffLines. diffLines
 * strips the common head and tail, gets the edit script of the differing middle from shortestEdit,
 * and joins all three into one list of Op records. It then cuts that list into hunks with context.
 * Every Op index points into the two vectors given to diffLines, so the ops are only valid while
 * those vectors live.
 */
#include "tokendiff.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace jobcheck {

namespace {

struct Op {
  char kind;      // '=', '-', '+'
  std::size_t a;  // line index in before (for '+': where it goes in)
  std::size_t b;  // line index in after (for '-': where it went)
};

// Beyond this many differing lines the shortest edit is not searched for:
// the differing middle is shown as removed and added whole, which keeps the
// search's memory (quadratic in the edit length) small.
constexpr std::size_t kMaxEdit = 2000;

// The shortest edit script between before[a0, a1) and after[b0, b1)
// (greedy forward search over diagonals, then a walk back through the
// kept frontier of each step).
void shortestEdit(const std::vector<std::string>& before, const std::vector<std::string>& after,
                  std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1,
                  std::vector<Op>& out) {
  const auto n = static_cast<long>(a1 - a0);
  const auto m = static_cast<long>(b1 - b0);
  const auto same = [&](long x, long y) {
    return before[a0 + static_cast<std::size_t>(x)] == after[b0 + static_cast<std::size_t>(y)];
  };
  // frontier[d][k + d]: the furthest x on diagonal k after d edits.
  std::vector<std::vector<long>> frontier;
  long found = -1;
  const long limit = std::min<long>(n + m, static_cast<long>(kMaxEdit));
  // Step d keeps 2d+1 slots, slot k + d for diagonal k from -d to d, but only diagonals with the
  // same parity as d are written.
  for (long d = 0; d <= limit && found < 0; ++d) {
    std::vector<long> v(static_cast<std::size_t>(2 * d + 1));
    const std::vector<long>* prev = d == 0 ? nullptr : &frontier.back();
    const auto at = [&](long k) { return (*prev)[static_cast<std::size_t>(k + d - 1)]; };
    for (long k = -d; k <= d; k += 2) {
      long x = 0;
      if (d == 0) {
        x = 0;
      } else if (k == -d || (k != d && at(k - 1) < at(k + 1))) {
        x = at(k + 1);
      } else {
        x = at(k - 1) + 1;
      }
      long y = x - k;
      while (x < n && y < m && same(x, y)) {
        ++x;
        ++y;
      }
      v[static_cast<std::size_t>(k + d)] = x;
      if (x >= n && y >= m) found = d;
    }
    frontier.push_back(std::move(v));
  }
  std::vector<Op> rev;
  // The edit is longer than kMaxEdit. The ops are pushed in reverse, so after the final reversal
  // every removed line comes first and every added line follows; each '+' carries a1, the point
  // after the removed block.
  if (found < 0) {
    for (long y = m - 1; y >= 0; --y) rev.push_back({'+', a1, b0 + static_cast<std::size_t>(y)});
    for (long x = n - 1; x >= 0; --x) rev.push_back({'-', a0 + static_cast<std::size_t>(x), b0});
  } else {
    long x = n;
    long y = m;
    for (long d = found; d > 0; --d) {
      const std::vector<long>& prev = frontier[static_cast<std::size_t>(d - 1)];
      const auto at = [&](long k) { return prev[static_cast<std::size_t>(k + d - 1)]; };
      const long k = x - y;
      // Example: middle before [B], after [C]. The search ends at d = 2 on k = 0. There at(-1) = 0
      // < at(1) = 1, so down is chosen and '+' C is pushed. At d = 1, k = 1 equals d, so '-' B is
      // pushed. Reversed, the script reads '-' B then '+' C.
      const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
      const long prevK = down ? k + 1 : k - 1;
      const long prevX = at(prevK);
      const long prevY = prevX - prevK;
      while (x > prevX && y > prevY) {
        --x;
        --y;
        rev.push_back({'=', a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)});
      }
      if (down) {
        --y;
        rev.push_back({'+', a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)});
      } else {
        --x;
        rev.push_back({'-', a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)});
      }
    }
    while (x > 0 && y > 0) {
      --x;
      --y;
      rev.push_back({'=', a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)});
    }
  }
  out.insert(out.end(), rev.rbegin(), rev.rend());
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string diffLines(const std::vector<std::string>& before, const std::vector<std::string>& after,
                      std::size_t context) {
  // The common head and tail are kept without searching.
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  // tail only counts lines left after head, so the two runs never overlap. Example: before [1,2,3]
  // and after [1,3] give head 1 and tail 1, leaving before[1,2) against an empty middle.
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  if (head == before.size() && head == after.size()) return {};
  std::vector<Op> ops;
  for (std::size_t i = 0; i < head; ++i) ops.push_back({'=', i, i});
  shortestEdit(before, after, head, before.size() - tail, head, after.size() - tail, ops);
  for (std::size_t i = tail; i > 0; --i) {
    ops.push_back({'=', before.size() - i, after.size() - i});
  }

  std::string out;
  std::size_t i = 0;
  while (i < ops.size()) {
    if (ops[i].kind == '=') {
      ++i;
      continue;
    }
    // A hunk: from `context` lines before this change to `context` lines
    // after the last change that lies within 2 * context of the previous.
    const std::size_t first = i >= context ? i - context : 0;
    std::size_t lastChange = i;
    for (std::size_t j = i + 1; j < ops.size() && j <= lastChange + 2 * context; ++j) {
      if (ops[j].kind != '=') lastChange = j;
    }
    const std::size_t end = std::min(ops.size(), lastChange + 1 + context);
    std::size_t aCount = 0;
    std::size_t bCount = 0;
    std::string body;
    for (std::size_t j = first; j < end; ++j) {
      const Op& op = ops[j];
      if (op.kind != '+') ++aCount;
      if (op.kind != '-') ++bCount;
      body += op.kind == '=' ? ' ' : op.kind;
      body += op.kind == '+' ? after[op.b] : before[op.a];
      body += '\n';
    }
    // The starts are 1-based and taken from the hunk's first op. For a '+' op, a is the before
    // line it goes in front of, so adding to an empty before gives "-1,0".
    out += "@@ -" + std::to_string(ops[first].a + 1) + "," + std::to_string(aCount) + " +" +
           std::to_string(ops[first].b + 1) + "," + std::to_string(bCount) + " @@\n" + body;
    i = end;
  }
  return out;
}

std::string checkGolden(const std::filesystem::path& golden, std::string_view tokens) {
  const char* update = std::getenv("ZV_UPDATE_GOLDEN");
  if (update != nullptr && *update != '\0') {
    if (golden.has_parent_path()) std::filesystem::create_directories(golden.parent_path());
    std::ofstream f(golden, std::ios::binary | std::ios::trunc);
    f.write(tokens.data(), static_cast<std::streamsize>(tokens.size()));
    if (!f) return "cannot write golden file " + golden.string() + "\n";
    return {};
  }
  std::ifstream f(golden, std::ios::binary);
  if (!f) {
    return "golden file " + golden.string() +
           " missing (run with ZV_UPDATE_GOLDEN=1 to write it)\n";
  }
  // The file is read whole as bytes. splitLines ignores a final newline, so a golden file and
  // tokens that differ only in that newline compare equal.
  const std::string old{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  const std::string diff = diffLines(splitLines(old), splitLines(tokens));
  if (diff.empty()) return {};
  return "--- " + golden.string() + "\n+++ new tokens\n" + diff;
}

}  // namespace jobcheck

#pragma once
// A small ordered list of short integers; the device keeps its
// least-recently-used redefinable pens in one (front = least recently used).

#include <algorithm>
#include <vector>

class SimpleList {
 public:
  SimpleList() = default;
  virtual ~SimpleList() { clear(); }
  SimpleList(const SimpleList&) = default;
  SimpleList& operator=(const SimpleList&) = default;

  void clear() noexcept { m_values.clear(); }
  void append(short value) { m_values.push_back(value); }
  // Takes out only the first value equal to `value`; nothing when absent.
  void remove(short value) {
    const auto at = std::find(m_values.begin(), m_values.end(), value);
    if (at != m_values.end()) m_values.erase(at);
  }
  [[nodiscard]] int count() const noexcept { return static_cast<int>(m_values.size()); }
  [[nodiscard]] bool empty() const noexcept { return m_values.empty(); }
  // The value at a position; `fallback` outside the list.
  [[nodiscard]] short at(int index, short fallback = 0) const noexcept {
    return index >= 0 && index < count() ? m_values[static_cast<std::size_t>(index)] : fallback;
  }

 private:
  std::vector<short> m_values;
};

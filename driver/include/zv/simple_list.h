#pragma once
// A small ordered list of short integers in nodes from the general heap; the
// device keeps its least-recently-used redefinable pens in one (front =
// least recently used).

#include <cstdlib>

class SimpleList {
 public:
  SimpleList() = default;
  virtual ~SimpleList() { clear(); }
  SimpleList(const SimpleList&) = delete;
  SimpleList& operator=(const SimpleList&) = delete;

  void clear() noexcept {
    while (m_head) {
      Node* next = m_head->next;
      std::free(m_head);
      m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
  }
  // A new node at the tail; false (the list unchanged) when no memory.
  [[nodiscard]] bool append(short value) noexcept {
    Node* node = static_cast<Node*>(std::malloc(sizeof(Node)));
    if (!node) return false;
    node->value = value;
    node->next = nullptr;
    link_tail(node);
    return true;
  }
  // Unlinks and frees only the first node equal to `value`; nothing when
  // absent.
  void remove(short value) noexcept { std::free(unlink(value)); }
  // The first node equal to `value` goes to the tail, the node itself
  // relinked: nothing is freed or allocated, so the value cannot drop out.
  // False when absent.
  [[nodiscard]] bool move_to_back(short value) noexcept {
    Node* node = unlink(value);
    if (!node) return false;
    link_tail(node);
    return true;
  }

  [[nodiscard]] int count() const noexcept { return m_count; }
  [[nodiscard]] bool empty() const noexcept { return m_head == nullptr; }
  // The value at a position; `fallback` outside the list.
  [[nodiscard]] short at(int index, short fallback = 0) const noexcept {
    if (index < 0) return fallback;
    const Node* n = m_head;
    for (; n && index > 0; --index) n = n->next;
    return n ? n->value : fallback;
  }
  [[nodiscard]] short front(short fallback = 0) const noexcept {
    return m_head ? m_head->value : fallback;
  }
  [[nodiscard]] short back(short fallback = 0) const noexcept {
    return m_tail ? m_tail->value : fallback;
  }

 private:
  struct Node {
    short value;
    Node* next;
  };

  void link_tail(Node* node) noexcept {
    node->next = nullptr;
    if (m_tail)
      m_tail->next = node;
    else
      m_head = node;
    m_tail = node;
    ++m_count;
  }
  // Takes the first node equal to `value` out of the chain; null when absent.
  Node* unlink(short value) noexcept {
    Node* previous = nullptr;
    for (Node* n = m_head; n; previous = n, n = n->next) {
      if (n->value != value) continue;
      (previous ? previous->next : m_head) = n->next;
      if (m_tail == n) m_tail = previous;
      --m_count;
      return n;
    }
    return nullptr;
  }

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  int m_count = 0;
};

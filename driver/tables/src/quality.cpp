/*
 * Holds the quality working storage: both quality sets and the offered list start from the tables'
 * starting pairs, clear() sets all of them to (0, 0), and every read or write is bounds-checked,
 * so an index outside 0..2 reads (0, 0) or writes nothing and returns false.
 */
#include "zv/tables.h"

namespace zv::tables {
namespace {

// Checks the set as well as the row, because a QualitySet cast from any int may lie outside A and
// B.
bool inSet(QualitySet set, int row) {
  const int s = static_cast<int>(set);
  return s >= 0 && s < 2 && row >= 0 && row < kQualityRows;
}

}  // namespace

QualityWorkingSet::QualityWorkingSet() {
  for (int r = 0; r < kQualityRows; ++r) {
    sets_[0][r] = kQualitySetStartPairs[static_cast<std::size_t>(r)];
    sets_[1][r] = kQualitySetStartPairs[static_cast<std::size_t>(r)];
    offered_[r] = kOfferedStartPairs[static_cast<std::size_t>(r)];
  }
}

void QualityWorkingSet::clear() {
  for (int r = 0; r < kQualityRows; ++r) {
    sets_[0][r] = {};
    sets_[1][r] = {};
    offered_[r] = {};
  }
}

QualityPair QualityWorkingSet::setPair(QualitySet set, int row) const {
  return inSet(set, row) ? sets_[static_cast<int>(set)][row] : QualityPair{};
}

bool QualityWorkingSet::setSetPair(QualitySet set, int row, QualityPair pair) {
  if (!inSet(set, row)) return false;
  sets_[static_cast<int>(set)][row] = pair;
  return true;
}

QualityPair QualityWorkingSet::offered(int index) const {
  return index >= 0 && index < kQualityRows ? offered_[index] : QualityPair{};
}

bool QualityWorkingSet::setOffered(int index, QualityPair pair) {
  if (index < 0 || index >= kQualityRows) return false;
  offered_[index] = pair;
  return true;
}

QualityWorkingSet makeQualityWorkingSet() { return QualityWorkingSet{}; }

}  // namespace zv::tables

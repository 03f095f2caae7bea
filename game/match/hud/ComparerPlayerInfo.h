#pragma once
// The end ranking's order: most gold first.
#include "match/Logic.h"

class ComparerPlayerInfo {
 public:
  /// Negative, 0 or positive as y's gold is less than, equal to or greater than x's.
  int Compare(const Logic::STUPlayerInfo& x, const Logic::STUPlayerInfo& y) const;
  /// Strict weak order for std::sort: x goes before y when it has more gold.
  bool operator()(const Logic::STUPlayerInfo& x, const Logic::STUPlayerInfo& y) const { return Compare(x, y) < 0; }
};

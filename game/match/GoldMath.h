#pragma once
// Gold counts from pushes and the end ranking: sums saturate instead of overflowing, and a count
// shown or kept is never below zero.
#include <algorithm>
#include <climits>

namespace GoldMath {

/// `have` plus `delta` (either sign), kept within 0..INT_MAX.
constexpr int Add(int have, long long delta) {
  return static_cast<int>(std::clamp<long long>(static_cast<long long>(have) + delta, 0, INT_MAX));
}

/// A count as shown or kept: below zero reads as 0.
constexpr int Count(int gold) { return std::max(gold, 0); }

/// `-value`, with INT_MIN going to INT_MAX.
constexpr int Negated(int value) { return value == INT_MIN ? INT_MAX : -value; }

}  // namespace GoldMath

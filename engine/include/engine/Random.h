#pragma once
// The seedable random source of the game (one stream, main thread).
#include <cstdint>

namespace engine::Random {
void InitState(uint64_t seed);
/// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
/// A real in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
/// A real in [0, 1].
float value();
}  // namespace engine::Random

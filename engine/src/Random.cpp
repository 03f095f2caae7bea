/*
 * Draws random numbers from one shared generator. It starts from seed 1, so runs repeat the same
 * sequence unless InitState reseeds it.
 */
#include "engine/Random.h"

#include <random>

namespace engine::Random {
namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 engine(1);
  return engine;
}
}  // namespace

void InitState(uint64_t seed) { Engine().seed(seed); }

int Range(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns its minimum and leaves the sequence where it was.
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Engine());
}

float Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  return minInclusive + (maxInclusive - minInclusive) * value();
}

float value() {
  // 24 bits: every value, 0 and 1 included, is a float exactly.
  return static_cast<float>(Engine()() >> 40) / static_cast<float>((1 << 24) - 1);
}

}  // namespace engine::Random

/*
 * Files each collider under the ground-plane cells its world box covers, or in one list when it
 * covers too many. Place and Remove share the collider's GridPlace record, which must match what
 * the containers hold, since Remove looks only where the record points.
 */
#include "physics/RayGrid.h"

#include <algorithm>

namespace engine::detail {

namespace {
void Erase(std::vector<ColliderSlot*>& list, ColliderSlot* s) {
  // Order in a list carries no meaning, so the last entry fills the gap.
  auto it = std::find(list.begin(), list.end(), s);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}
}  // namespace

int RayGrid::Cell(btScalar v) {
  constexpr btScalar kLimit = 1 << 20;  // cells either way; further out (or not a number) counts as the edge
  // Floor, not a bare cast, keeps negatives apart: -0.5 falls in cell -1, not 0.
  btScalar c = std::floor(v / kCell);
  if (!(c >= -kLimit)) return -static_cast<int>(kLimit);
  if (!(c <= kLimit)) return static_cast<int>(kLimit);
  return static_cast<int>(c);
}

bool RayGrid::Clip(btScalar p, btScalar d, btScalar lo, btScalar hi, btScalar& t0, btScalar& t1) {
  if (d == 0) return p >= lo && p <= hi;
  btScalar a = (lo - p) / d, b = (hi - p) / d;
  if (a > b) std::swap(a, b);
  t0 = std::max(t0, a);
  t1 = std::min(t1, b);
  return t0 <= t1;
}

void RayGrid::Place(ColliderSlot* s, GridPlace& place, const btVector3& lo, const btVector3& hi) {
  const int x0 = Cell(lo.x()), z0 = Cell(lo.z()), x1 = Cell(hi.x()), z1 = Cell(hi.z());
  const bool big = (int64_t(x1) - x0 + 1) * (int64_t(z1) - z0 + 1) > kMaxCells;
  if (place.placed && big == place.big &&
      (big || (x0 == place.x0 && z0 == place.z0 && x1 == place.x1 && z1 == place.z1)))
    return;
  // Must run before the new range is stored, as it reads the old one.
  Remove(s, place);
  place.placed = true;
  place.big = big;
  if (big) {
    big_.push_back(s);
    return;
  }
  place.x0 = x0, place.z0 = z0, place.x1 = x1, place.z1 = z1;
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) cells_[Key(x, z)].push_back(s);
  // The first range is copied, so the zero defaults don't stretch the bounds.
  if (!any_) minX_ = x0, minZ_ = z0, maxX_ = x1, maxZ_ = z1;
  any_ = true;
  minX_ = std::min(minX_, x0), minZ_ = std::min(minZ_, z0);
  maxX_ = std::max(maxX_, x1), maxZ_ = std::max(maxZ_, z1);
}

void RayGrid::Remove(ColliderSlot* s, GridPlace& place) {
  if (!place.placed) return;
  place.placed = false;
  if (place.big) {
    Erase(big_, s);
    return;
  }
  for (int x = place.x0; x <= place.x1; ++x)
    for (int z = place.z0; z <= place.z1; ++z)
      if (auto it = cells_.find(Key(x, z)); it != cells_.end()) Erase(it->second, s);
}

}  // namespace engine::detail

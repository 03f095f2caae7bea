#pragma once
// The colliders' world boxes on a uniform grid over the ground plane (x, z), for ray casts: a ray
// visits only the cells under its track, nearest first, and stops at the first cell that starts
// beyond its nearest hit, so a ground ray costs the same on any size of arena. Colliders spread
// over too many cells sit in a list that every ray visits. Internal to the physics world.
#include <LinearMath/btVector3.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine::detail {

struct ColliderSlot;

/// Where one collider sits in the grid; kept by the collider's slot.
struct GridPlace {
  bool placed = false;
  bool big = false;     // in the list every ray visits
  int x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // cells, inclusive
  uint64_t ray = 0;     // the last ray that visited it (a collider over several cells is tested once)
};

class RayGrid {
 public:
  static constexpr btScalar kCell = 3;      // metres; arena tiles are 2
  static constexpr int64_t kMaxCells = 1024;  // a collider over more goes in the big list

  /// Puts the collider where its world box [lo, hi] is (nothing to do when the cells stay).
  void Place(ColliderSlot* s, GridPlace& place, const btVector3& lo, const btVector3& hi);
  void Remove(ColliderSlot* s, GridPlace& place);

  /// Calls visit(slot) for the colliders in the big list and in the cells under the ray
  /// from + t (to - from), t in [0, 1], nearest cell first, until a cell starts beyond `best`
  /// (the nearest hit's t, which visit may lower). A collider may come once per cell.
  template <class Visit>
  void Walk(const btVector3& from, const btVector3& to, const btScalar& best, Visit&& visit) const;

 private:
  static int Cell(btScalar v);
  static uint64_t Key(int x, int z) { return uint64_t(uint32_t(x)) << 32 | uint32_t(z); }
  // Narrows [t0, t1] to where p + t d lies in [lo, hi]; false when nothing is left.
  static bool Clip(btScalar p, btScalar d, btScalar lo, btScalar hi, btScalar& t0, btScalar& t1);

  std::unordered_map<uint64_t, std::vector<ColliderSlot*>> cells_;
  std::vector<ColliderSlot*> big_;
  bool any_ = false;  // cells ever used, and their range (it only grows)
  int minX_ = 0, minZ_ = 0, maxX_ = 0, maxZ_ = 0;
};

template <class Visit>
void RayGrid::Walk(const btVector3& from, const btVector3& to, const btScalar& best, Visit&& visit) const {
  for (ColliderSlot* s : big_) visit(s);
  const btScalar px = from.x(), pz = from.z(), dx = to.x() - px, dz = to.z() - pz;
  if (!any_ || !std::isfinite(px) || !std::isfinite(pz) || !std::isfinite(dx) || !std::isfinite(dz)) return;
  btScalar t0 = 0, t1 = 1;
  if (!Clip(px, dx, minX_ * kCell, (maxX_ + 1) * kCell, t0, t1) || !Clip(pz, dz, minZ_ * kCell, (maxZ_ + 1) * kCell, t0, t1))
    return;
  int x = Cell(px + dx * t0), z = Cell(pz + dz * t0);
  int stepsX = std::abs(Cell(px + dx * t1) - x), stepsZ = std::abs(Cell(pz + dz * t1) - z);
  const int sx = dx > 0 ? 1 : -1, sz = dz > 0 ? 1 : -1;
  // The t where the track enters the next cell along each axis, and the t one cell takes.
  btScalar nextX = stepsX ? ((x + (dx > 0)) * kCell - px) / dx : 0, nextZ = stepsZ ? ((z + (dz > 0)) * kCell - pz) / dz : 0;
  const btScalar cellX = stepsX ? kCell / std::fabs(dx) : 0, cellZ = stepsZ ? kCell / std::fabs(dz) : 0;
  for (btScalar enter = t0; enter <= best;) {
    if (auto it = cells_.find(Key(x, z)); it != cells_.end())
      for (ColliderSlot* s : it->second) visit(s);
    if (stepsX && (!stepsZ || nextX <= nextZ)) {
      x += sx, --stepsX, enter = nextX, nextX += cellX;
    } else if (stepsZ) {
      z += sz, --stepsZ, enter = nextZ, nextZ += cellZ;
    } else {
      return;
    }
  }
}

}  // namespace engine::detail

/*
 * Ranks more gold first: x 5 against y 3 gives 0 - 1 = -1.
 */
#include "match/hud/ComparerPlayerInfo.h"

int ComparerPlayerInfo::Compare(const Logic::STUPlayerInfo& x, const Logic::STUPlayerInfo& y) const {
  return (y.gold > x.gold) - (y.gold < x.gold);
}

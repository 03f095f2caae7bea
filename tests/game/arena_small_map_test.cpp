// Small hand-made maps in a content folder of their own: tile order, heights that do and do
// not count as ground, an overhanging obstacle, and a map that names a tile twice.
#include <filesystem>
#include <fstream>

#include "game/arena_fixture.h"

using namespace arenatest;

namespace {

// The collider's centre lies 0.25 below the node and its height is 0.5, so its upper face is
// exactly at the node's y: top 0.5 gives a block from 0 to 0.5. With a width of 2, a tile at x 8
// covers 7 to 9.
std::string TileNode(const std::string& name, float x, float top) {
  return R"({"name": ")" + name + R"(", "layer": "GROUND", "transform": {"position": [)" + std::to_string(x) + ", " +
         std::to_string(top) + R"(, 0]}, "components": [{"type": "Ground"}, {"type": "Rigidbody", "isKinematic": true},
           {"type": "BoxCollider", "center": [0, -0.25, 0], "size": [2, 0.5, 2]}]})";
}

class SmallMaps : public ArenaTest {
 protected:
  // The folder is made once and shared by all tests of the suite, so no test may change its files.
  static void SetUpTestSuite() {
    dir = new tbtest::TempDir();
    const auto root = dir->path();
    std::filesystem::copy_file(std::string(TB_SOURCE_ROOT) + "/content/Settings.json", root / "Settings.json");
    std::filesystem::create_directories(root / "Resources/DynamicLoad/Map");
    // The stream is a temporary, so the file is closed and complete at the end of the statement.
    // The tiles stand 2 apart and touch edge to edge; Roof covers x 7.5 to 8.5 at a height of
    // about 2, over the middle of T3 only.
    std::ofstream(root / "Resources/DynamicLoad/Map/Small.json")
        << R"({"name": "Small", "children": [)" << TileNode("T1", 0, 0) << "," << TileNode("T2", 2, 0) << ","
        << R"({"name": "P", "children": [{"name": "0", "transform": {"position": [2, 0, 0]}}]},)"
        << TileNode("Low", 4, 0.05f) << "," << TileNode("High", 6, 0.5f) << "," << TileNode("T3", 8, 0) << ","
        << R"({"name": "Roof", "layer": "FSCENEOBJ", "transform": {"position": [8, 2, 0]},
               "components": [{"type": "BoxCollider", "size": [1, 0.2, 1]}]}]})";
    std::ofstream(root / "Resources/DynamicLoad/Map/Twice.json")
        << R"({"name": "Twice", "children": [)" << TileNode("T1", 0, 0) << "," << TileNode("T1", 2, 0) << "]}";
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  std::string ContentRoot() const override { return dir->str(); }
  std::string Map() const override { return "Map/Small"; }
  static tbtest::TempDir* dir;
};
tbtest::TempDir* SmallMaps::dir = nullptr;

}  // namespace

TEST_F(SmallMaps, TilesAreIndexedInChildOrderAndMarkersAreNoTiles) {
  EXPECT_EQ(gm->GetIndexFromName("T1"), 0);
  EXPECT_EQ(gm->GetIndexFromName("T2"), 1);
  EXPECT_EQ(gm->GetIndexFromName("P"), -1);
  // P stands between T2 and Low among the children but uses up no index, so Low follows T2
  // directly.
  EXPECT_EQ(gm->GetIndexFromName("Low"), 2);
  EXPECT_EQ(gm->_indexNameDic.size(), 5u);
  // The position comes from the child "0" of P, not from tile 0, which lies at x 0.
  EXPECT_TRUE(Near(gm->GetPos(0), {2, 0, 0}));
  EXPECT_EQ(gm->GetItemPos(0), GroundManager::kNoItemPos) << "no item points at all";
}

TEST_F(SmallMaps, OnlyGroundNearTheSurfaceAndFreeAboveIsSafe) {
  struct Case {
    const char* what;
    float x;
    bool safe;
    float y;
  };
  // The last two cases share T3: x 8 is under Roof, while 8.8 is past its edge at 8.5 and still on
  // the tile, which ends at 9.
  for (Case c : {Case{"tile", 0, true, 0}, Case{"top at 0.05", 4, true, 0.05f}, Case{"raised block at 0.5", 6, false, 0},
                 Case{"under an overhanging obstacle", 8, false, 0}, Case{"beside it on the same tile", 8.8f, true, 0}}) {
    Vector3 re;
    EXPECT_EQ(GroundManager::CheckPoint({c.x, 0, 0}, re), c.safe) << c.what;
    // A refused point must leave the result at zero, not at the height that was found.
    EXPECT_TRUE(Near(re, c.safe ? Vector3{c.x, c.y, 0} : Vector3{})) << c.what;
  }
}

TEST_F(SmallMaps, AMapNamingATileTwiceStopsTheSetUp) {
  auto* other = GameObject::Create("Other")->AddComponent<GroundManager>();
  // Drops what the fixture's own build has logged, so the counts below belong to the second
  // manager alone.
  log.Clear();
  other->InitGround("Map/Twice");
  EXPECT_EQ(log.Count("has the tile T1 twice"), 1);
  // The first T1 stays registered; set-up ends at the second one.
  EXPECT_EQ(other->_groundDic.size(), 1u);
  EXPECT_EQ(log.Count("Camera"), 0) << "no intro flight";
}

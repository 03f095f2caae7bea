// The shipped content against the code that reads it: every table loads, and every name a
// table or map hands out resolves to a template, sprite or material.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "config/CollectConfig.h"
#include "config/ConfigManager.h"
#include "config/EffectConfig.h"
#include "config/ErrorConfig.h"
#include "config/ItemConfig.h"
#include "config/ShopConfig.h"
#include "config/SkinConfig.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "platform/Json.h"
#include "resources/IOCom.h"
#include "support/Files.h"
#include "support/GameReset.h"

namespace {

// Root of the content tree, taken from the source directory fixed at compile time, so the tests
// read the same files whatever directory they are started from. Tables sit in StreamingAssets
// below it, templates, models and sounds in Resources.
const std::string kContent = std::string(TB_SOURCE_ROOT) + "/content";

tb::Json ReadJson(const std::string& file) {
  // The last argument turns parse exceptions off: malformed text gives a discarded value, for
  // which is_object() and contains() are false, so the caller's own checks report it.
  return tb::Json::parse(tbtest::ReadFile(file), nullptr, false);
}

/// The mesh names of a glTF binary; empty when `bytes` is none (or names no mesh).
std::set<std::string> GlbMeshes(const std::string& bytes) {
  std::set<std::string> names;
  uint32_t version = 0, jsonLength = 0;
  // A 12-byte file header and an 8-byte chunk header come before the JSON text. The size test must
  // come first: compare() throws when its start lies past the end, and the copies below read up to
  // byte 16.
  if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0 || bytes.compare(16, 4, "JSON") != 0) return names;
  std::memcpy(&version, bytes.data() + 4, 4);
  std::memcpy(&jsonLength, bytes.data() + 12, 4);
  // The subtraction cannot wrap, as at least 20 bytes are present by now. A chunk that claims more
  // than the file holds is turned away.
  if (version != 2 || jsonLength > bytes.size() - 20) return names;
  tb::Json doc = tb::Json::parse(bytes.substr(20, jsonLength), nullptr, false);
  // A mesh without a name goes in as an empty string, so the set is non-empty for any file that
  // lists a mesh at all.
  if (doc.is_object() && doc.contains("meshes"))
    for (const auto& m : doc["meshes"]) names.insert(m.value("name", ""));
  return names;
}

// Gives each test freshly loaded tables and a world of its own. The config tables are singletons
// that outlive a test, so they are reset on both sides of it; the templates a test builds become
// objects of the world member.
class ShippedContent : public ::testing::Test {
 protected:
  // The reset comes before the load because tables that are already loaded are not read again. If
  // the load fails, the fatal assertion skips the test body, but TearDown still runs.
  void SetUp() override {
    engine::Log::SetQuiet(true);
    tbtest::ResetConfigTables();
    ASSERT_TRUE(ConfigManager::LoadTables(kContent + "/StreamingAssets"));
  }
  // Puts back what SetUp changed outside the fixture, the log switch and the tables, so that later
  // tests in the same process do not depend on the shipped content.
  void TearDown() override {
    tbtest::ResetConfigTables();
    engine::Log::SetQuiet(false);
  }
  // The template loads and builds into live objects; the built root (owned by the world).
  engine::GameObject* Build(const std::string& path) {
    // A missing template is reported here with its path and comes back as null, so a caller must
    // test the result before using it but need not name the path again.
    const engine::Template* t = engine::Resources::LoadTemplate(path);
    EXPECT_NE(t, nullptr) << path;
    if (!t) return nullptr;
    engine::GameObject* go = engine::Instantiate(*t);
    EXPECT_NE(go, nullptr) << path;
    return go;
  }
  engine::World world;
};

TEST_F(ShippedContent, ClientSettingsPointAtTheLocalGate) {
  tb::Json c = ReadJson(kContent + "/StreamingAssets/Config.json");
  EXPECT_EQ(c["IP"], "127.0.0.1");
  EXPECT_EQ(c["PORT"], 3014);
  EXPECT_TRUE(c["PORT"].is_number_integer());
  // Indexing with an absent key yields a null value, which is not an integer, so a missing version
  // fails in the same way as one written as a string.
  for (const char* key : {"VersionRes1", "VersionRes2", "VersionRes3"}) EXPECT_TRUE(c[key].is_number_integer()) << key;
  EXPECT_TRUE(c["VersionShow"].is_string());
}

TEST_F(ShippedContent, TheErrorTableHoldsEveryCodeTheServerAnswers) {
  // The code is the lookup key; type and info are compared together, so rewording a message in the
  // table means changing its row here as well.
  struct Case {
    int code;
    int type;
    const char* info;
  } cases[] = {
      {500, 1, "Request failed"}, {-1, 1, "Server busy, try again"}, {-50, 1, "Session expired, logging in again"},
      {-100, 1, "Bad request"}, {-101, 1, "Wrong name or password"}, {-102, 1, "Log-in ticket invalid or expired"},
      {-103, 1, "Account not found"}, {-200, 1, "This skin does not exist"}, {-201, 1, "This skin is not for sale"},
      {-202, 1, "You already own this skin"}, {-203, 1, "Not enough gold"}, {-204, 1, "You do not own this skin"},
      {-400, 1, "Room not found"}, {-401, 1, "Room is full"}, {-402, 1, "The match is over"},
      {-403, 1, "You are not in this room"}, {-404, 1, "The match has already started"},
      {-300, 3, "Gold already taken"}, {-301, 3, "Box already taken"}, {-302, 3, "Ghost exchange refused"},
      {-303, 3, "Nothing to drop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Asserted before the row is fetched, so an absent code ends the test instead of comparing
    // whatever a failed lookup gives.
    ASSERT_TRUE(ErrorConfig::Instance().HaveItem(c.code));
    EXPECT_EQ(ErrorConfig::Instance().GetItem(c.code), (STUErrorConfig{c.type, c.info}));
  }
}

TEST_F(ShippedContent, EverySkinHasItsModelsHeadsAndMaterials) {
  const auto& roles = SkinConfig::Instance().GetAll();
  ASSERT_GE(roles.size(), 12u);
  // Collected across all roles, since a skin id has to be unique in the whole table and not just
  // within its role.
  std::set<int> ids;
  int forSale = 0, notForSale = 0;
  for (const auto& role : roles) {
    ASSERT_GE(role.size(), 6u);
    for (const STUIdMat& s : role) {
      SCOPED_TRACE(s.id);
      EXPECT_TRUE(ids.insert(s.id).second) << "skin id repeated";
      (s.type == 1 ? forSale : notForSale)++;
      EXPECT_NE(Build("DynamicLoad/" + s.prefab), nullptr);
      // The model for the interface must have a direct child called "body". A failed build has
      // already been reported, so the lookup is merely skipped.
      engine::GameObject* ui = Build("DynamicLoad/" + s.uiprefab);
      if (ui) {
        EXPECT_NE(ui->transform()->Find("body"), nullptr);
      }
      for (const std::string& head : {s.head, s.head2, s.headpic}) EXPECT_NE(IOCom::Instace().LoadSprite(head), nullptr) << head;
      // Each skin needs six materials derived from one name: a mat of "x" asks for x, x_alpha,
      // x_A, x_B, x_A_alpha and x_B_alpha.
      for (const char* suffix : {"", "_alpha", "_A", "_B", "_A_alpha", "_B_alpha"})
        EXPECT_NE(IOCom::Instace().LoadMaterial(s.mat + suffix), nullptr) << s.mat << suffix;
    }
  }
  // Type 1 counts as for sale and every other type as not. Both kinds must occur, so neither side
  // of the shop's choice is left without a skin.
  EXPECT_GT(forSale, 0);
  EXPECT_GT(notForSale, 0);
  for (const char* m : {"ghost", "ghost_alpha"}) EXPECT_NE(IOCom::Instace().LoadMaterial(m), nullptr) << m;
}

TEST_F(ShippedContent, EveryItemHasItsTemplateAndIconAndEveryLootIdIsAnItem) {
  ItemConfig& items = ItemConfig::Instance();
  ASSERT_GE(items.Count(), 21);
  std::set<int> uses{1, 3, 5, 10};
  // Ids are taken to run from 1 to Count() without a gap. Removing a row from the middle of the
  // table therefore breaks this loop, even if nothing refers to that id.
  for (int id = 1; id <= items.Count(); ++id) {
    STUItemConfig row = items.GetItem(id);
    SCOPED_TRACE(row.name);
    EXPECT_NE(Build("DynamicLoad/" + row.path), nullptr);
    EXPECT_NE(IOCom::Instace().LoadSprite(row.icon), nullptr) << row.icon;
    EXPECT_TRUE(uses.count(row.bullet)) << row.bullet;
  }
  // Items 11 and 12 hang under their user: the glove and the water gun.
  EXPECT_EQ(items.GetItem(11).path, "Item_2.0/Shoutao");
  EXPECT_EQ(items.GetItem(12).path, "Item_2.0/Shuiqiang");

  CollectConfig& loot = CollectConfig::Instance();
  // Seven loot indexes, 0 to 6, each with two lists. Both lists must exist before they are
  // fetched, must not be empty, and may hold only ids from the item table.
  for (int index = 0; index <= 6; ++index) {
    ASSERT_TRUE(loot.HaveList1(index)) << index;
    ASSERT_TRUE(loot.HaveList2(index)) << index;
    for (const auto* list : {&loot.GetCollectList1(index), &loot.GetCollectList2(index)}) {
      EXPECT_FALSE(list->empty());
      for (int item : *list) EXPECT_TRUE(items.HaveItem(item)) << "loot " << index << ": " << item;
    }
  }
  for (int id = 1; id <= EffectConfig::Instance().Count(); ++id) {
    STUEffectConfig e = EffectConfig::Instance().GetEffect(id);
    EXPECT_TRUE(items.HaveItem(e.itemID)) << id;
    // An effect may have no template of its own; only a path that is given has to build. The item
    // it refers to must exist either way.
    if (!e.path.empty()) {
      EXPECT_NE(Build("DynamicLoad/" + e.path), nullptr);
    }
  }
  EXPECT_GT(ShopConfig::Instance().Count(), 0);
}

// What a player sees of an item, a coin kind, the box, the hazards, the bomb, every effect an
// item puts on a character or a wall, and the marks under the characters is a model of its own: each renderer of the template names a
// glTF binary holding that mesh, no look is drawn by two of them, and no two of the files are
// the same model under two names.
TEST_F(ShippedContent, EveryItemCoinHazardAndEffectIsDrawnByAModelOfItsOwn) {
  std::map<std::string, std::string> drawnBy;  // "file" or "file#mesh" -> the template
  std::map<std::string, std::string> fileOf;   // file bytes -> its resource path
  std::set<std::string> named;  // the effects the item templates and the effect table name
  // Runs all the model checks for one template and records its looks in the maps shared by the
  // whole test. Call it once per path: a second call would find its own meshes in drawnBy and
  // fail. The assertion inside leaves only the lambda, so one missing template does not stop the
  // remaining ones.
  auto own = [&](const std::string& path) {
    SCOPED_TRACE(path);
    engine::GameObject* go = Build(path);
    ASSERT_NE(go, nullptr);
    // The effects the template's scripts show, named by their fields.
    std::function<void(const tb::Json&)> scan = [&](const tb::Json& v) {
      if (v.is_string() && v.get<std::string>().starts_with("DynamicLoad/Item_2.0/Effect_2.0/")) named.insert(v.get<std::string>());
      if (v.is_structured())
        for (const auto& item : v) scan(item);
    };
    // Searches the template's JSON, not the built objects, so a path is found in any component
    // field and at any depth.
    scan(engine::Resources::LoadTemplate(path)->root());
    auto renderers = go->GetComponentsInChildren<engine::MeshRenderer>(true);
    EXPECT_FALSE(renderers.empty());
    for (engine::MeshRenderer* r : renderers) {
      // A mesh reference is "file" or "file#mesh". For "a/b#c" the hash is at 3, the file is "a/b"
      // and the mesh "c"; without a hash, npos makes substr return the whole string.
      const size_t hash = r->mesh.find('#');
      const std::string file = r->mesh.substr(0, hash);
      const std::string bytes = tbtest::ReadFile(kContent + "/Resources/" + file + ".glb");
      std::set<std::string> meshes = GlbMeshes(bytes);
      EXPECT_FALSE(meshes.empty()) << r->mesh << " is no model";
      if (hash != std::string::npos) {
        EXPECT_TRUE(meshes.count(r->mesh.substr(hash + 1))) << r->mesh;
      }
      // Keyed by the full reference, so two templates may use different meshes of one file but not
      // the same mesh.
      auto [look, fresh] = drawnBy.emplace(r->mesh, path);
      EXPECT_TRUE(fresh) << r->mesh << " draws " << look->second << " too";
      // A file without meshes has been reported above. Leaving it out keeps two unreadable files
      // with equal contents from being reported as copies of each other too.
      if (meshes.empty()) continue;
      // Keyed by the complete file contents. Meeting the same file again through another "#mesh"
      // is fine; the same bytes under a different path are not.
      auto [same, first] = fileOf.emplace(bytes, file);
      EXPECT_TRUE(first || same->second == file) << file << " is the same model as " << same->second;
    }
  };
  ItemConfig& items = ItemConfig::Instance();
  ASSERT_GE(items.Count(), 21);
  for (int id = 1; id <= items.Count(); ++id) own("DynamicLoad/" + items.GetItem(id).path);
  for (const char* path : {"Item_2.0/Box", "Item_2.0/Gold_copper", "Item_2.0/Gold_silver", "Item_2.0/Gold_gold",
                           "Item_2.0/GaSoLine", "Item_2.0/PowderKeg", "Scene_Object/Bom", "People_2.0/RunEffects_2.0/er_r_foot",
                           "People_2.0/RunEffects_2.0/numberOne", "People_2.0/RunEffects_2.0/er_r_ghost", "Map/WallHit"})
    own(std::string("DynamicLoad/") + path);
  // The table's effects join those the item scans have collected, so this must follow the calls to
  // own() above and precede the check of the names against the directory.
  for (int id = 1; id <= EffectConfig::Instance().Count(); ++id)
    if (std::string p = EffectConfig::Instance().GetEffect(id).path; !p.empty()) named.insert("DynamicLoad/" + p);
  std::set<std::string> effects;
  for (const auto& e : std::filesystem::directory_iterator(kContent + "/Resources/DynamicLoad/Item_2.0/Effect_2.0"))
    if (e.path().extension() == ".json") effects.insert("DynamicLoad/Item_2.0/Effect_2.0/" + e.path().stem().string());
  // Guards the next loop, which would pass without testing anything if the scan found no names.
  EXPECT_GE(named.size(), 10u);
  for (const std::string& effect : named) EXPECT_TRUE(effects.count(effect)) << effect;
  // Goes through the directory, not the names, so an effect file that nothing names must have its
  // own model as well.
  for (const std::string& effect : effects) own(effect);
  // The coins flying to a magnet are the arena's coins.
  for (const char* coin : {"copper", "silver", "gold"}) {
    // Built directly and not through own(), because these templates share their mesh with the
    // Gold_ ones on purpose and would fail the check for a look of their own.
    engine::GameObject* shown = Build(std::string("DynamicLoad/Item_2.0/Show_") + coin);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetComponent<engine::MeshRenderer>()->mesh, std::string("DynamicLoad/Item_2.0/Gold_") + coin);
  }
}

TEST_F(ShippedContent, EveryListedMapHasItsTilesMarkersBombsAndSky) {
  tb::Json maps = ReadJson(kContent + "/maps.json");
  ASSERT_TRUE(maps.contains("maps"));
  ASSERT_GE(maps["maps"].size(), 2u);
  int ground = engine::LayerMask::NameToLayer("GROUND");
  for (const auto& m : maps["maps"]) {
    std::string path = m["template"];
    SCOPED_TRACE(path);
    // The two fields must agree: the template path is always "DynamicLoad/" followed by mapName,
    // and the bomb paths below are built from mapName.
    EXPECT_EQ("DynamicLoad/" + m["mapName"].get<std::string>(), path);
    engine::GameObject* root = Build(path);
    ASSERT_NE(root, nullptr);
    engine::Transform* t = root->transform();
    for (int seat = 0; seat < 6; ++seat) EXPECT_NE(t->Find("P/" + std::to_string(seat)), nullptr) << seat;
    for (const char* marker : {"M", "I", "C", "G", "B"}) {
      engine::Transform* group = t->Find(marker);
      ASSERT_NE(group, nullptr) << marker;
      EXPECT_GT(group->childCount(), 0) << marker;
    }
    // Gold markers name the coin kind.
    engine::Transform* gold = t->Find("G");
    // Coins lie two levels below G: each child is a group, and it is the names of the group's
    // children that must be 1, 2 or 3.
    for (int g = 0; g < gold->childCount(); ++g)
      for (int c = 0; c < gold->GetChild(g)->childCount(); ++c) {
        std::string kind = gold->GetChild(g)->GetChild(c)->gameObject()->name;
        EXPECT_TRUE(kind == "1" || kind == "2" || kind == "3") << kind;
      }
    std::set<std::string> tiles;
    for (int i = 0; i < t->childCount(); ++i) {
      engine::GameObject* child = t->GetChild(i)->gameObject();
      // Only direct children on the GROUND layer count as tiles. Their names must be unique within
      // the map, while children on other layers may share names.
      if (child->layer != ground) continue;
      EXPECT_TRUE(tiles.insert(child->name).second) << "tile repeated: " << child->name;
    }
    EXPECT_GE(tiles.size(), 50u);
    for (const auto& bomb : m["bombs"]) {
      // For a mapName "m" and a bomb "k" the salvo template is DynamicLoad/Scene_Object/m_k.
      std::string salvo = "DynamicLoad/Scene_Object/" + m["mapName"].get<std::string>() + "_" + bomb.get<std::string>();
      engine::GameObject* s = Build(salvo);
      ASSERT_NE(s, nullptr);
      for (int i = 0; i < s->transform()->childCount(); ++i) {
        std::string style = s->transform()->GetChild(i)->gameObject()->name;
        // The comparison is by text, so "10" also sorts between "1" and "4"; the length test is
        // what limits the names to a single digit.
        EXPECT_TRUE(style >= "1" && style <= "4" && style.size() == 1) << style;
      }
    }
    EXPECT_NE(IOCom::Instace().LoadMaterial(m["skyName"].get<std::string>()), nullptr);
  }
}

TEST_F(ShippedContent, TheNamedResourcesOfTheArenaAndCharactersExist) {
  for (const char* path : {"People_2.0/m_r_fish_01", "People_2.0/m_r_ghost", "People_2.0/RunEffects_2.0/er_r_ghost",
                           "People_2.0/RunEffects_2.0/numberOne", "peoplefoot", "Item_2.0/Effect_2.0/eat_gold",
                           "Item_2.0/Effect_2.0/eat_silver", "Item_2.0/Effect_2.0/eat_copper"})
    EXPECT_NE(Build(std::string("DynamicLoad/") + path), nullptr);
  engine::GameObject* fish = Build("DynamicLoad/People_2.0/m_r_fish_01");
  if (fish) {
    EXPECT_NE(fish->transform()->Find("body/Bone001/PeoplePoint"), nullptr);
  }
  // Three pictures in four themes, twelve sprites, with the theme number added straight to the
  // name, as in bg_main1.
  for (const char* themed : {"bg_main", "btn_round", "panel"})
    for (int theme = 1; theme <= 4; ++theme)
      EXPECT_NE(IOCom::Instace().LoadSprite(std::string("UIPicture_2.0/") + themed + std::to_string(theme)), nullptr);
  // The loaders must answer null for a missing name. If they returned a substitute, the non-null
  // checks throughout these tests would prove nothing.
  EXPECT_EQ(IOCom::Instace().LoadSprite("UIPicture_2.0/bg_main5"), nullptr);
  EXPECT_EQ(IOCom::Instace().LoadResource("No/Such/Thing"), nullptr);
}

TEST_F(ShippedContent, ASecondLoaderFindsTheTablesLoadedAndReadsNothing) {
  // SetUp has already loaded the tables, so they are emptied again to make the first component do
  // the reading, with the capture in place before it starts.
  tbtest::ResetConfigTables();
  engine::LogCapture log;
  engine::GameObject::Create("First")->AddComponent<ConfigManager>();
  world.RunFrames(1);
  EXPECT_EQ(log.Count("item:"), 1);
  int items = ItemConfig::Instance().Count();
  engine::GameObject::Create("Second")->AddComponent<ConfigManager>();
  world.RunFrames(1);
  // Still one "item:" line after the second component has had its frame, so the table was not read
  // again; the unchanged count shows that no rows were added either.
  EXPECT_EQ(log.Count("item:"), 1);
  EXPECT_EQ(ItemConfig::Instance().Count(), items);
  // An exact number, unlike the lower bound in the skin test: a second read that appended would
  // give 24. Adding a role to the table means changing it.
  EXPECT_EQ(SkinConfig::Instance().GetAll().size(), 12u);
}

}  // namespace

namespace {

/// Seconds of an Ogg Vorbis file: the last page's granule position over the rate of the
/// identification header; -1 when the file is no Ogg Vorbis stream.
double OggSeconds(const std::string& bytes) {
  // Reads n bytes as a little-endian number, starting from the highest: 44 AC 00 00 (hex) becomes
  // AC44, or 44100. The cast to unsigned char matters, because a negative char would fill the
  // upper bits with ones.
  auto le = [&](size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  size_t head = bytes.find("\x01vorbis");
  size_t last = bytes.rfind("OggS");
  // rfind with position 0 looks only at the start of the file, so this is a prefix test. The last
  // page must reach 14 bytes, as its granule position occupies bytes 6 to 13.
  if (bytes.rfind("OggS", 0) != 0 || head == std::string::npos || last == std::string::npos || last + 14 > bytes.size())
    return -1;
  // The rate follows the 7-byte signature, a 4-byte version and a 1-byte channel count, hence 12.
  const std::uint64_t rate = le(head + 12, 4);
  // The granule position of the last page is the number of samples per channel up to the end:
  // 441000 at a rate of 44100 is 10 seconds. A zero rate gives -1 instead of a division by zero.
  return rate ? static_cast<double>(le(last + 6, 8)) / static_cast<double>(rate) : -1;
}

}  // namespace

TEST_F(ShippedContent, EverySoundTemplateHasACataloguedClipWhoseFileLastsItsCataloguedLength) {
  tb::Json clips = ReadJson(kContent + "/Resources/Audio.json")["clips"];
  ASSERT_TRUE(clips.is_object());
  std::set<std::string> used;
  // Every entry is read as a template, with no filter on the extension, so this directory may hold
  // nothing but template JSON.
  for (const auto& entry : std::filesystem::directory_iterator(kContent + "/Resources/DynamicLoad/Sound")) {
    tb::Json t = ReadJson(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    std::string clip;
    bool loop = false;
    // If a template has several AudioSource components, the last one decides both the clip and the
    // loop flag.
    for (const tb::Json& c : t["components"])
      if (c["type"] == "AudioSource") {
        clip = c["clip"].get<std::string>();
        loop = c.value("loop", false);
      }
    ASSERT_TRUE(clips.contains(clip)) << clip;
    used.insert(clip);
    const double catalogued = clips[clip]["length"].get<double>();
    const double seconds = OggSeconds(tbtest::ReadFile(kContent + "/Resources/Audio/" + clip + ".ogg"));
    // One millisecond of tolerance allows for rounding in the catalogue. A file that is no Ogg
    // Vorbis stream yields -1 and so misses any real length.
    EXPECT_NEAR(seconds, catalogued, 0.001) << clip;
    // Music repeats: a loop long enough not to be heard as one.
    if (loop) {
      EXPECT_GE(seconds, 30.0) << clip;
    }
  }
  // The reverse direction: a catalogue entry that no template plays fails too, so removing a sound
  // template means removing its entry, unless another template uses the clip.
  for (const auto& [clip, entry] : clips.items()) EXPECT_TRUE(used.count(clip)) << clip << " is played by no template";
}

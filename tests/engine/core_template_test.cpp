// Templates as data: fields, child and template references, nesting, copies and load errors.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Builds objects from templates and checks that fields, references and nested templates arrive in
// the copy. TagMarker and FieldHolder exist for these tests: their Reflect() functions bind names
// to members, which is how templates set fields and SendMessage finds methods. TagMarker also
// counts, in a static shared by all its instances, how many woke with their partner already set.
// The last test expects faulty templates to produce an error and no object.
class TagMarker : public Component {
 public:
  std::string mark;
  Ref<GameObject> partner;
  static inline int awakeWithPartner = 0;
  void Awake() override {
    if (partner) ++awakeWithPartner;  // references are resolved before anything wakes
  }
  static void Reflect(TypeBuilder<TagMarker>& t) { t.Field("mark", &TagMarker::mark).Field("partner", &TagMarker::partner); }
};

// Has fields of many kinds, so that one template can exercise them together: numbers, text,
// vector, colour, object and component references, a template reference and a list.
class FieldHolder : public Component {
 public:
  int count = 0;
  float speed = 0;
  std::string label;
  Vector3 offset;
  Color tint = Color::white();
  Ref<GameObject> head;
  Ref<TagMarker> headTag;
  Ref<GameObject> self;
  TemplateRef spawn;
  std::vector<Ref<GameObject>> points;
  // This counter and lastText are missing from Reflect(), so templates cannot set them by name;
  // they show which methods were called and with what argument.
  int pokes = 0;
  std::string lastText;
  void Poke() { ++pokes; }
  void Add(int n) { pokes += n; }
  void Say(const std::string& s) { lastText = s; }
  static void Reflect(TypeBuilder<FieldHolder>& t) {
    t.Field("count", &FieldHolder::count)
        .Field("speed", &FieldHolder::speed)
        .Field("label", &FieldHolder::label)
        .Field("offset", &FieldHolder::offset)
        .Field("tint", &FieldHolder::tint)
        .Field("head", &FieldHolder::head)
        .Field("headTag", &FieldHolder::headTag)
        .Field("self", &FieldHolder::self)
        .Field("spawn", &FieldHolder::spawn)
        .Field("points", &FieldHolder::points)
        .Method("Poke", &FieldHolder::Poke)
        .Method("Add", &FieldHolder::Add)
        .Method("Say", &FieldHolder::Say);
  }
};

}  // namespace

// Registration makes the type known by name; a name that is not registered gives the "unknown
// component type" error tested below.
TB_REGISTER_COMPONENT(TagMarker)
TB_REGISTER_COMPONENT(FieldHolder)

class TemplateTest : public tbtest::CoreContentTest {};

TEST_F(TemplateTest, InstantiateSetsFieldsAndResolvesReferencesInsideTheCopy) {
  const Template* t = Resources::LoadTemplate("Test/Holder");
  ASSERT_NE(t, nullptr);
  // The counter is static and may hold counts from other copies, so it starts again from zero
  // here.
  TagMarker::awakeWithPartner = 0;
  GameObject* a = Instantiate(*t);
  // A second copy shows whether references stay inside their own copy: with one copy, a head
  // shared between copies would go unnoticed.
  GameObject* b = Instantiate(*t);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  auto* f = a->GetComponent<FieldHolder>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 7);
  EXPECT_FLOAT_EQ(f->speed, 2.5f);
  EXPECT_EQ(f->label, "hi");
  EXPECT_EQ(f->offset, (Vector3{1, 0, -1}));
  EXPECT_EQ(f->tint, (Color{1, 0, 0, 1}));
  EXPECT_FALSE(f->enabled());
  EXPECT_EQ(a->tag, "Player");
  EXPECT_EQ(LayerMask::LayerToName(a->layer), "SELF");
  EXPECT_NEAR(a->transform()->position().y, 2, 1e-5);
  EXPECT_NEAR(a->transform()->eulerAngles().y, 90, 1e-3);

  EXPECT_EQ(f->head.get(), a->transform()->Find("Body/Head")->gameObject()) << "its own copy's child";
  EXPECT_NE(f->head.get(), b->GetComponent<FieldHolder>()->head.get());
  EXPECT_EQ(f->headTag.get(), a->transform()->Find("Body/Head")->gameObject()->GetComponent<TagMarker>());
  EXPECT_EQ(f->self.get(), a);
  ASSERT_EQ(f->points.size(), 2u);
  EXPECT_EQ(f->points[1].get(), f->head.get());
  EXPECT_EQ(f->spawn.path(), "Test/Leaf");
  ASSERT_NE(f->spawn.get(), nullptr);

  // The nested template keeps its own references and takes the override.
  Transform* sub = a->transform()->Find("Sub");
  ASSERT_NE(sub, nullptr);
  auto* leaf = sub->gameObject()->GetComponent<TagMarker>();
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->mark, "leaf");
  // The partner is the Tip under this Sub, so references written in the nested template are
  // resolved within it and not against the outer object.
  EXPECT_EQ(leaf->partner.get(), sub->Find("Tip")->gameObject());
  EXPECT_NEAR(sub->localPosition().y, 5, 1e-5);
  // Two copies with one leaf each give 2. A leaf whose partner was set after Awake would not be
  // counted.
  EXPECT_EQ(TagMarker::awakeWithPartner, 2) << "one leaf per copy woke with its partner set";

  // The inactive child is built but not found by path.
  EXPECT_EQ(GameObject::Find("Holder/Hidden"), nullptr);
  ASSERT_NE(a->transform()->Find("Hidden"), nullptr);

  GameObject* spawned = Instantiate(f->spawn, a->transform());
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->transform()->parent(), a->transform());
}

TEST_F(TemplateTest, CopyOfALiveObjectPointsIntoTheCopy) {
  GameObject* a = Instantiate(*Resources::LoadTemplate("Test/Holder"));
  // The template gives 7, so finding 42 in the copy proves that it was taken from the live
  // object's current state.
  a->GetComponent<FieldHolder>()->count = 42;
  GameObject* copy = Instantiate(*a);
  ASSERT_NE(copy, nullptr);
  auto* f = copy->GetComponent<FieldHolder>();
  EXPECT_EQ(f->count, 42);
  // References that pointed into the original are redirected to the matching objects of the copy.
  EXPECT_EQ(f->head.get(), copy->transform()->Find("Body/Head")->gameObject());
  EXPECT_EQ(f->self.get(), copy);
}

TEST_F(TemplateTest, NamedMethodsAreReachedBySendMessage) {
  GameObject* a = Instantiate(*Resources::LoadTemplate("Test/Holder"));
  auto* f = a->GetComponent<FieldHolder>();
  EXPECT_TRUE(a->SendMessage("Poke"));
  EXPECT_TRUE(a->SendMessage("Add", MethodArg::Int(4)));
  EXPECT_TRUE(a->SendMessage("Say", MethodArg::Text("hello")));
  EXPECT_FALSE(a->SendMessage("NoSuchMethod"));
  // Poke adds 1 and Add adds 4, which makes 5; the unknown method returned false and changed
  // nothing.
  EXPECT_EQ(f->pokes, 5);
  EXPECT_EQ(f->lastText, "hello");
}

TEST_F(TemplateTest, FaultyTemplatesAreLoadErrorsNamingFileAndMember) {
  struct Case {
    const char* path;
    const char* member;
  };
  const Case cases[] = {
      {"Test/BadField", "unknown field \"colour\""},
      {"Test/BadType", "FieldHolder.count: expected an integer, got a real"},
      {"Test/BadComponent", "unknown component type \"NoSuchThing\""},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row lets the test demand exactly one message per faulty template.
    LogCapture log;
    size_t roots = world->roots().size();
    const Template* t = Resources::LoadTemplate(c.path);
    // These files are valid JSON, so loading them works; the fault shows when Instantiate meets
    // the unknown name or the wrong type and returns null.
    ASSERT_NE(t, nullptr) << c.path;
    EXPECT_EQ(Instantiate(*t), nullptr) << c.path;
    ASSERT_EQ(log.lines().size(), 1u) << c.path;
    EXPECT_NE(log.lines()[0].find(std::string(c.path) + ".json"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.member), std::string::npos) << log.lines()[0];
    // Destruction waits for the end of a frame, so the root count is compared after one has
    // passed.
    world->Frame();
    EXPECT_EQ(world->roots().size(), roots) << "nothing half-built is left: " << c.path;
  }
  LogCapture log;
  // Text that is not JSON fails earlier, in LoadTemplate itself, which logs the file name and
  // returns null.
  EXPECT_EQ(Resources::LoadTemplate("Test/NotJson"), nullptr);
  EXPECT_TRUE(log.Contains("NotJson.json"));
  EXPECT_EQ(Resources::LoadTemplate("Test/Missing"), nullptr);
  EXPECT_EQ(Resources::LoadTemplate("../Settings"), nullptr) << "paths stay below Resources/";
}

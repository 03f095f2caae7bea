/*
 * Gives the physics tests a common base: helpers that build objects with colliders and bodies, a
 * component that records trigger calls as text, and a frame stepper. A test builds its scene,
 * calls Steps to let the world run, then compares the recorded strings in order. SetUp and
 * TearDown change the application's frame rate, so a derived fixture that overrides either has to
 * call the base version too.
 */
#pragma once
// Small scenes for the physics tests: one fixed step per frame, shapes by layer name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "support/EngineTest.h"

namespace tbtest {

/// Records trigger calls as "enter Name" / "exit Name".
class TriggerLog : public engine::Component {
 public:
  std::vector<std::string> calls;
  void OnTriggerEnter(engine::Collider& other) override { calls.push_back("enter " + other.gameObject()->name); }
  void OnTriggerExit(engine::Collider& other) override { calls.push_back("exit " + other.gameObject()->name); }
};

class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Application::SetTargetFrameRate(50);  // one physics step per frame
  }
  void TearDown() override {
    engine::Application::SetTargetFrameRate(-1);
    EngineTest::TearDown();
  }
  void Steps(int n = 1) { world->RunFrames(n); }

  static engine::GameObject* Make(const std::string& name, engine::Vector3 pos, const char* layer = "Default") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->layer = engine::LayerMask::NameToLayer(layer);
    go->transform()->SetPosition(pos);
    return go;
  }
  // The size is in full edge lengths, not half extents: a height of 0.5 centred at y -0.25 has its
  // top at 0.
  static engine::BoxCollider* AddBox(engine::GameObject* go, engine::Vector3 size, bool trigger = false) {
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return box;
  }
  static engine::SphereCollider* AddSphere(engine::GameObject* go, float radius, bool trigger = false) {
    auto* sphere = go->AddComponent<engine::SphereCollider>();
    sphere->radius = radius;
    sphere->isTrigger = trigger;
    return sphere;
  }
  // Gravity is on by default, so pass false for a non-kinematic body that should stay where it was
  // put.
  static engine::Rigidbody* AddBody(engine::GameObject* go, bool kinematic, bool gravity = true) {
    auto* rb = go->AddComponent<engine::Rigidbody>();
    rb->isKinematic = kinematic;
    rb->useGravity = gravity;
    return rb;
  }
};

}  // namespace tbtest

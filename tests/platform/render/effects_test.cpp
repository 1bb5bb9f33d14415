// Particles and trails: camera-facing dots and ribbons, batched.
#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/trail_renderer.h"
#include "screenshot.h"

namespace lp::render::test {
namespace {

class EffectsTest : public ScreenshotTest {};

TEST_F(EffectsTest, ParticlesAreSoftDotsFacingTheCameraFadingWithAge) {
    AddCamera("Camera", {0, 0, -3});
    // Two streams to the right and up from the left, ten dots a second for a second.
    for (const auto& [name, euler] : {std::pair{"Right", Vector3{0, 90, 0}}, {"Up", Vector3{-90, 0, 0}}}) {
        // Both systems start at the same lower left point and differ only in rotation: 90 degrees
        // about y sends one stream along +x, -90 about x sends the other along +y.
        auto* system = AddObject(name, {-1.2f, -0.6f, 0}, euler)->AddComponent<ParticleSystem>();
        system->emissionRate = 10;
        system->startSpeed = 1.5f;
        system->startLifetime = 1.5f;
        system->startSize = 0.3f;
        system->startColor = {1.f, 0.9f, 0.3f, 1.f};
    }
    // These 29 frames and the one below make thirty; the picture and the stats come from the last.
    for (int i = 0; i < 29; ++i) Frame();
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "particles"));
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "both systems in one draw";
    // Two streams of about ten dots are some twenty dots, so passing 30 takes more than one
    // triangle a dot.
    EXPECT_GT(renderer->stats().triangles, 30);
}

TEST_F(EffectsTest, ATrailIsARibbonAlongThePathFadingTowardsItsOldestEnd) {
    AddCamera("Camera", {0, 0, -3});
    GameObject* mover = AddObject("Mover", {-1.2f, -0.5f, 0});
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->time = 2.f;
    trail->widthMultiplier = 0.12f;
    trail->minVertexDistance = 0.02f;
    trail->SetSharedMaterial(Coloured({0.3f, 1.f, 0.5f, 1.f}));
    for (int i = 0; i <= 30; ++i) {
        const float t = static_cast<float>(i) / 30.f;
        // x goes from -1.2 to 1.2 in 30 steps of 0.08, four times minVertexDistance, so no step is
        // too short to add to the ribbon.
        mover->transform()->localPosition = {-1.2f + 2.4f * t, -0.5f + std::sin(t * 6.f) * 0.4f, 0};
        Frame();
    }
    // The mover stands still for this frame, so the picture holds the finished path.
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "trail"));
    EXPECT_EQ(renderer->stats().drawCalls, 1);
}

}  // namespace
}  // namespace lp::render::test

// FadeIn: a sprite, or else a renderer's own material colour, rises linearly to full alpha.
#include "app/shell/fade_in.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/runtime.h"

namespace lp {
namespace {

// Runs the same fade on a sprite and on a mesh material and samples the alpha as frames pass. A
// case's make function adds the renderer and returns a function that reads its current alpha, so
// the loop below needs no knowledge of which kind it is testing.
constexpr float kTolerance = 1e-4f;

TEST(FadeInTest, FadeInSpriteTakesTheSpriteOrElseTheMaterialAlphaLinearlyToOne) {
    struct Case {
        const char* what;
        std::function<std::function<float()>(GameObject&)> make;  // adds the renderer, returns its alpha
    };
    const Case cases[] = {
        {"sprite",
         [](GameObject& go) {
             auto* sprite = go.AddComponent<SpriteRenderer>();
             sprite->color = Color{0.1f, 0.2f, 0.3f, 0.2f};
             return std::function<float()>([sprite] { return sprite->color.a; });
         }},
        {"material",
         [](GameObject& go) {
             auto shared = std::make_shared<Material>();
             shared->color = Color{0.1f, 0.2f, 0.3f, 0.2f};
             auto* mesh = go.AddComponent<MeshRenderer>();
             // The test holds on to this material as well, so it can tell a write to the shared
             // one from a write to the renderer's own.
             mesh->SetSharedMaterial(shared);
             // The shared material must keep its alpha: the fade goes to the renderer's own copy.
             return std::function<float()>([mesh, shared] {
                 EXPECT_EQ(shared->color.a, 0.2f);
                 return mesh->material()->color.a;
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runtime for each case keeps objects and time apart.
        Runtime runtime;
        GameObject* go = runtime.CreateGameObject("Picture");
        const std::function<float()> alpha = c.make(*go);
        auto* fade = go->AddComponent<FadeIn>();
        fade->fadeTime = 0.4f;
        std::string error;
        ASSERT_TRUE(InvokeByName(*fade, *Registry::Get().Find("FadeIn"), "FadeInSprite", Arg::None(), &error)) << error;

        // The fade starts from the alpha already there, not from 0.
        EXPECT_NEAR(alpha(), 0.2f, kTolerance);
        runtime.Step(0.2);
        // Half of the 0.4 seconds covers half of the remaining way: 0.2 + 0.8 × 0.5 = 0.6.
        EXPECT_NEAR(alpha(), 0.6f, kTolerance);
        runtime.Step(0.2);
        EXPECT_EQ(alpha(), 1.f);
        // A further step past the end shows that the alpha doesn't overshoot.
        runtime.Step(0.2);
        EXPECT_EQ(alpha(), 1.f);
    }
}

}  // namespace
}  // namespace lp

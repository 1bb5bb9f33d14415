#include "platform/render/scene_renderer.h"

#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/render/sprite_renderer.h"
#include "screenshot.h"

namespace lp::render::test {
namespace {

const Color kOrange{1.f, 0.5f, 0.1f, 1.f};
const Color32 kBackground{26, 26, 51, 255};

class SceneRendererTest : public ScreenshotTest {
protected:
    MeshRenderer* AddMesh(GameObject* object, PrimitiveType shape, std::shared_ptr<Material> material) {
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->mesh = Mesh::Primitive(shape);
        renderer->SetSharedMaterial(std::move(material));
        return renderer;
    }
    SpriteRenderer* AddSprite(GameObject* object, std::shared_ptr<Sprite> sprite, int order) {
        auto* renderer = object->AddComponent<SpriteRenderer>();
        renderer->sprite = std::move(sprite);
        renderer->sortingOrder = order;
        return renderer;
    }
    // A lit orange cube turned to show its top, left and front faces, seen from -z.
    void LitCubeScene(const Color& colour = kOrange) {
        AddCamera("Camera", {0, 0, -3});
        AddMesh(AddObject("Cube", {0, 0, 0}, {-30, -40, 0}), PrimitiveType::Cube, Coloured(colour));
    }
};

TEST_F(SceneRendererTest, LitCubeShowsThreeShadedFaces) {
    LitCubeScene();
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "lit_cube"));
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    EXPECT_EQ(renderer->stats().triangles, 12);
    EXPECT_TRUE(Near(PixelAt(image, 1, 1), kBackground));
}

// The comparison must fail a picture one pixel off or a slightly wrong colour, or it proves nothing.
TEST_F(SceneRendererTest, ReferenceComparisonCatchesAOnePixelShiftAndAWrongColour) {
    LitCubeScene();
    const Image image = Frame();
    ASSERT_TRUE(MatchesReference(image, "lit_cube"));
    const Image expected = Reference("lit_cube");
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_FALSE(Compare(Shifted(image, dx, dy), expected).Matches()) << "shift " << dx << "," << dy;
    EXPECT_TRUE(Compare(image, expected).Matches());
}

TEST_F(SceneRendererTest, ReferenceComparisonCatchesASlightlyWrongColour) {
    LitCubeScene({1.f, 0.44f, 0.1f, 1.f});  // green a few percent off
    const Image expected = Reference("lit_cube");
    ASSERT_FALSE(expected.rgba.empty());
    EXPECT_FALSE(Compare(Frame(), expected).Matches());
}

}  // namespace
}  // namespace lp::render::test

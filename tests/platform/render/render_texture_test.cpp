// Cameras drawing into render textures: shown on a surface as they are drawn, and read back
// into the texture's pixels when asked with Render() (colouring pages and photos save those).
#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/immediate_render.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/render_texture.h"
#include "screenshot.h"

namespace lp::render::test {
namespace {

constexpr Color32 kYellow{255, 255, 0, 255}, kMagenta{255, 0, 255, 255};

class RenderTextureTest : public ScreenshotTest {
protected:
    // Far off to the side: a magenta quad in the upper left of a yellow view, for a camera
    // that draws into `target`.
    Camera* SnapshotRig(std::shared_ptr<RenderTexture> target, bool enabled) {
        // At x = 100 the rig is out of the main camera's sight. With a size of 1 a square target
        // shows x 99 to 101 and y -1 to 1, and the quad covers 99 to 100 and 0 to 1, the upper
        // left quarter.
        Camera* snapshot = AddCamera("Snapshot", {100, 0, -2}, Vector3::forward, Color::yellow);
        snapshot->targetTexture = std::move(target);
        snapshot->orthographic = true;
        snapshot->orthographicSize = 1.f;
        // A disabled camera draws only when asked, an enabled one with each frame.
        snapshot->SetEnabled(enabled);
        auto* quad = AddObject("Mark", {99.5f, 0.5f, 0})->AddComponent<MeshRenderer>();
        quad->mesh = Mesh::Primitive(PrimitiveType::Quad);
        quad->SetSharedMaterial(Coloured(Color::magenta, "unlit"));
        return snapshot;
    }
    // The texture's pixels (bottom row first) as a picture (top row first).
    static Image PictureOf(const Texture& texture) {
        // Needs a texture that has been read back: before that pixels() is empty and the picture
        // would have a size but no bytes. The copy relies on a pixel being four bytes in the order
        // r, g, b, a.
        Image image{texture.width(), texture.height(), std::vector<uint8_t>(texture.pixels().size() * 4)};
        std::memcpy(image.rgba.data(), texture.pixels().data(), image.rgba.size());
        FlipRows(image.rgba.data(), image.width, image.height);
        return image;
    }
};

TEST_F(RenderTextureTest, RenderDrawsADisabledCameraOnceAndReadsItsPictureBack) {
    auto target = RenderTexture::Create(32, 32);
    Camera* snapshot = SnapshotRig(target, false);
    AddCamera("Main", {0, 0, -3});
    Frame();
    EXPECT_TRUE(target->pixels().empty()) << "not asked: not drawn";
    EXPECT_EQ(renderer->stats().cameras, 1);

    // The request stays pending until the next Frame carries it out, which is why the pixels are
    // checked only after it.
    snapshot->Render();
    Frame();
    EXPECT_EQ(renderer->stats().cameras, 2);
    EXPECT_EQ(snapshot->pendingRenderRequests(), 0);
    ASSERT_EQ(target->pixels().size(), 32u * 32u);
    // Bottom row first: the quad is in the top left quarter.
    EXPECT_TRUE(Near(target->pixels()[0], kYellow));
    // Row 31 is the top one, so index 31 * 32 + 4 is near the top left corner and 31 * 32 + 28
    // near the top right.
    EXPECT_TRUE(Near(target->pixels()[31 * 32 + 4], kMagenta));
    EXPECT_TRUE(Near(target->pixels()[31 * 32 + 28], kYellow));
    EXPECT_TRUE(MatchesReference(PictureOf(*target), "render_once_target"));

    // An unchanged revision shows that the second frame wrote no new pixels.
    const uint64_t revision = target->revision();
    Frame();
    EXPECT_EQ(target->revision(), revision) << "once only";
    EXPECT_EQ(renderer->stats().cameras, 1);
}

TEST_F(RenderTextureTest, AnImmediateRenderDrawsTheCameraWithinTheCallAndLeavesTheFrameAlone) {
    ASSERT_EQ(ImmediateRender::Current(), renderer.get()) << "the renderer offers itself to its runtime";
    auto target = RenderTexture::Create(32, 32);
    Camera* snapshot = SnapshotRig(target, false);
    // Blue appears nowhere in the snapshot's view, so a blue screen below cannot be a leftover of
    // the immediate render.
    AddCamera("Main", {0, 0, -3}, Vector3::forward, Color::blue);
    // No Frame has run yet, so the pixels checked next can only come from this call.
    ASSERT_TRUE(renderer->RenderNow(*snapshot));
    ASSERT_EQ(target->pixels().size(), 32u * 32u);
    EXPECT_TRUE(Near(target->pixels()[31 * 32 + 4], kMagenta));
    EXPECT_TRUE(Near(target->pixels()[0], kYellow));
    snapshot->targetTexture.reset();
    EXPECT_FALSE(renderer->RenderNow(*snapshot)) << "no target: nothing to draw into";
    const Image screen = Frame();
    EXPECT_TRUE(Near(PixelAt(screen, 5, 5), Color32{0, 0, 255, 255})) << "the screen is drawn as before";
}

TEST_F(RenderTextureTest, ASurfaceShowsWhatItsCameraDrawsIntoTheTexture) {
    auto target = RenderTexture::Create(32, 32);
    SnapshotRig(target, true);
    AddCamera("Main", {0, 0, -2});
    auto* screen = AddObject("Screen", {0, 0, 0})->AddComponent<MeshRenderer>();
    screen->mesh = Mesh::Primitive(PrimitiveType::Quad);
    screen->SetSharedMaterial(Coloured(Color::white, "unlit"));
    screen->material()->mainTexture = target;
    // A single frame is drawn, so the snapshot camera must fill the texture before the main camera
    // samples it within that frame.
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "render_texture_on_quad"));
    EXPECT_TRUE(target->pixels().empty()) << "drawn every frame, read back only when asked";
    EXPECT_EQ(renderer->stats().cameras, 2);
    // Up and to the left of the middle is magenta, down and to the right yellow, so the texture is
    // shown neither flipped nor mirrored.
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 - 8, kHeight / 2 - 8), kMagenta));
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 + 8, kHeight / 2 + 8), kYellow));
}

TEST_F(RenderTextureTest, AReadBackPictureSavesAsPng) {
    auto target = RenderTexture::Create(32, 32);
    // There is no main camera here; the frame serves only the request of the disabled one.
    SnapshotRig(target, false)->Render();
    Frame();
    // The rows are turned to top first before saving, so the file holds the picture upright.
    const Image picture = PictureOf(*target);
    const std::filesystem::path file = content.root() / "photo.png";
    std::string error;
    ASSERT_TRUE(WritePng(file, picture.width, picture.height, picture.rgba.data(), &error)) << error;
    Image back;
    ASSERT_TRUE(ReadImage(file, back, &error)) << error;
    EXPECT_EQ(back.rgba, picture.rgba);
}

}  // namespace
}  // namespace lp::render::test

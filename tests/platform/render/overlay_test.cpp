// The UI's draw lists as the renderer draws them, from a stand-in source: the overlay in
// pixels from the bottom left over every camera, glyphs from the atlas's red channel, and the
// world-space list in each camera's transparent pass.
#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/render/ui_source.h"
#include "screenshot.h"

namespace lp::render::test {
namespace {

constexpr Color32 kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255};
constexpr Color32 kBackground{26, 26, 51, 255};

// Appends four corners, anticlockwise from the bottom left when x0 < x1 and y0 < y1, and two
// triangles over them. Indices count from the start of the whole list: a second rectangle has base
// 4 and adds 4 5 6 4 6 7.
void AddRect(UiDrawList& list, float x0, float y0, float x1, float y1, float z, Color32 c, const Texture* texture = nullptr,
             bool glyphs = false, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    const auto base = static_cast<uint32_t>(list.vertices.size());
    list.vertices.push_back({x0, y0, z, u0, v0, c.r, c.g, c.b, c.a});
    list.vertices.push_back({x1, y0, z, u1, v0, c.r, c.g, c.b, c.a});
    list.vertices.push_back({x1, y1, z, u1, v1, c.r, c.g, c.b, c.a});
    list.vertices.push_back({x0, y1, z, u0, v1, c.r, c.g, c.b, c.a});
    const auto first = static_cast<uint32_t>(list.indices.size());
    list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // Texture and glyph flag must both match for a rectangle to join the last command, whose run
    // then grows from 6 indices to 12. Only the last command is looked at, so the runs stay
    // unbroken and the drawing order is kept.
    if (!list.commands.empty() && list.commands.back().texture == texture && list.commands.back().glyphs == glyphs) {
        list.commands.back().indexCount += 6;
        return;
    }
    list.commands.push_back({texture, glyphs, first, 6});
}

// An atlas of 8 x 4: the left half covered (255), the right half empty.
struct StandInUi : UiSource {
    // One byte a pixel. atlas() hands out a pointer into this vector, so it must keep its 32 bytes
    // in place while the renderer may read them.
    std::vector<uint8_t> atlasPixels = std::vector<uint8_t>(32, 0);
    // A test that changes the pixels must raise this too; it is how the renderer learns of the
    // change.
    uint64_t generation = 1;
    int overlays = 0;
    // One entry per BuildWorld call, in call order; the cameras are not owned.
    std::vector<const Camera*> worldCameras;
    StandInUi() {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) atlasPixels[static_cast<size_t>(y * 8 + x)] = 255;
    }
    void BuildOverlay(int width, int height, UiDrawList& out) override {
        ++overlays;
        // A red bar along the bottom, 8 pixels high; white glyph coverage in the top left corner.
        AddRect(out, 0, 0, static_cast<float>(width), 8, 0, kRed);
        // The whole atlas is stretched over 32 x 16 pixels, so x 0 to 15 is covered and 16 to 31
        // is not; the test reads at 4 and 28. The glyph flag differs from the bar's, so this
        // becomes a command of its own.
        AddRect(out, 0, static_cast<float>(height - 16), 32, static_cast<float>(height), 0, kWhite, nullptr, true);
    }
    void BuildWorld(const Camera& camera, UiDrawList& out) override {
        worldCameras.push_back(&camera);
        AddRect(out, -0.5f, -0.5f, 0.5f, 0.5f, 0.f, {0, 0, 255, 128});  // half-clear blue, at the origin
    }
    GlyphAtlasView atlas() const override { return {8, 4, atlasPixels.data(), generation}; }
};

class OverlayTest : public ScreenshotTest {
protected:
    // The renderer takes ownership, and the returned pointer is good only while it keeps this
    // source. It is taken before the move, which leaves the unique_ptr null.
    StandInUi* Install() {
        auto ui = std::make_unique<StandInUi>();
        StandInUi* raw = ui.get();
        renderer->SetUiSource(std::move(ui));
        return raw;
    }
};

TEST_F(OverlayTest, TheOverlayDrawsInPixelsFromTheBottomLeftOverTheScene) {
    StandInUi* ui = Install();
    AddCamera("Camera", {0, 0, -2});
    auto* wall = AddObject("Wall", {0, 0, 1}, {}, {10, 10, 1})->AddComponent<MeshRenderer>();
    wall->mesh = Mesh::Primitive(PrimitiveType::Quad);
    wall->SetSharedMaterial(Coloured(Color::green, "unlit"));
    const Image image = Frame();
    EXPECT_EQ(ui->overlays, 1);
    // PixelAt counts rows from the top while the overlay counts y from the bottom, so kHeight - 4
    // falls within the bar's 8 rows.
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2, kHeight - 4), kRed)) << "the bar is at the bottom, over the wall";
    EXPECT_TRUE(Near(PixelAt(image, 4, 4), kWhite)) << "covered glyph pixels show the vertex colour";
    EXPECT_TRUE(Near(PixelAt(image, 28, 4), {0, 255, 0, 255})) << "uncovered ones show what is behind";
    EXPECT_TRUE(MatchesReference(image, "ui_overlay_and_world"));
}

TEST_F(OverlayTest, TheWorldListDrawsInEachCamerasTransparentPass) {
    StandInUi* ui = Install();
    Camera* camera = AddCamera("Camera", {0, 0, -2});
    // Seen from z -2, the wall at 1 lies behind the blue square at 0, and the small quad at -0.5
    // lies in front of it.
    auto* behind = AddObject("Behind", {0, 0, 1}, {}, {10, 10, 1})->AddComponent<MeshRenderer>();
    behind->mesh = Mesh::Primitive(PrimitiveType::Quad);
    behind->SetSharedMaterial(Coloured(Color::red, "unlit"));
    auto* front = AddObject("Front", {0.6f, 0, -0.5f}, {}, {0.5f, 0.5f, 1})->AddComponent<MeshRenderer>();
    front->mesh = Mesh::Primitive(PrimitiveType::Quad);
    front->SetSharedMaterial(Coloured(Color::white, "unlit"));
    const Image image = Frame();
    ASSERT_EQ(ui->worldCameras.size(), 1u);
    EXPECT_EQ(ui->worldCameras[0], camera);
    // An alpha of 128 is about 0.502 of 255, which leaves 127 of the wall's red and adds 128 of
    // blue; the 3 allows for rounding.
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2, kHeight / 2), {127, 0, 128, 255}, 3)) << "blended over the opaque wall";
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 + 16, kHeight / 2), kWhite)) << "hidden where an opaque surface is nearer";
}

TEST_F(OverlayTest, TheAtlasIsUploadedWhenItsGenerationMoves) {
    StandInUi* ui = Install();
    AddCamera("Camera", {0, 0, -2});
    Frame();
    EXPECT_EQ(renderer->stats().textureUploads, 1);
    Frame();
    // The count is per frame, so it falls back to 0 when the generation has not moved.
    EXPECT_EQ(renderer->stats().textureUploads, 0);
    // The bytes change first and the generation after them, before the frame that reads both.
    std::fill(ui->atlasPixels.begin(), ui->atlasPixels.end(), 0);
    ++ui->generation;
    const Image image = Frame();
    EXPECT_EQ(renderer->stats().textureUploads, 1);
    EXPECT_TRUE(Near(PixelAt(image, 4, 4), kBackground)) << "nothing covered any more";
}

}  // namespace
}  // namespace lp::render::test

#pragma once
// Screenshot tests: a headless window, a runtime with a content folder of its own, a scene
// renderer, and comparison with the reference pictures in references/ (regenerated with
// LUMIPAGE_UPDATE_REFERENCES=1).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/math/math.h"
#include "platform/engine/runtime.h"
#include "platform/render/gl_window.h"
#include "platform/render/png.h"
#include "platform/render/scene_renderer.h"
#include "support/temp_content.h"

namespace lp {
class Camera;
class Material;
class Texture;
}  // namespace lp

namespace lp::render::test {

// How far two pictures are apart: a pixel differs when one of its channels is more than
// `kChannelTolerance` off; pictures match while at most kDifferingFraction of them differ.
struct Difference {
    int maxChannel = 0;
    int differing = 0;
    double fraction = 0;
    bool sizeMismatch = false;
    bool Matches() const;
};
inline constexpr int kChannelTolerance = 8;
inline constexpr double kDifferingFraction = 0.001;

Difference Compare(const Image& actual, const Image& expected);

// Moves the picture by (dx, dy) pixels, the uncovered edge repeating its neighbour.
Image Shifted(const Image& image, int dx, int dy);

// The pixel at (x, y) from the top left, as RGBA.
Color32 PixelAt(const Image& image, int x, int y);

// Succeeds when `actual` matches references/NAME.png; with LUMIPAGE_UPDATE_REFERENCES=1 it
// writes that file instead. A mismatch leaves the picture made beside the build for a look.
::testing::AssertionResult MatchesReference(const Image& actual, const std::string& name);

// The stored reference picture NAME.png (empty when there is none).
Image Reference(const std::string& name);

// Colour channels within `tolerance` of each other.
::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 6);

class ScreenshotTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    ScreenshotTest();
    ~ScreenshotTest() override;

    // Steps the runtime one frame, then renders and reads back the screen.
    Image Frame();
    // An object with a camera at `position` looking along `forward`.
    Camera* AddCamera(const std::string& name, const Vector3& position, const Vector3& forward = Vector3::forward,
                      const Color& background = Color{0.1f, 0.1f, 0.2f, 1.f});
    GameObject* AddObject(const std::string& name, const Vector3& position, const Vector3& euler = Vector3::zero,
                          const Vector3& scale = Vector3::one);
    // A flat-coloured PNG of the content folder, loaded as a texture.
    std::shared_ptr<Texture> WriteTexture(const std::string& path, int width, int height, Color32 colour);
    // A PNG drawn by `paint(x, y)` (x from the left, y from the top).
    template <class Paint>
    std::shared_ptr<Texture> PaintTexture(const std::string& path, int width, int height, Paint paint) {
        Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height) * 4)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Color32 c = paint(x, y);
                uint8_t* p = &image.rgba[static_cast<size_t>(y * width + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        return SaveTexture(path, image);
    }
    std::shared_ptr<Texture> SaveTexture(const std::string& path, const Image& image);
    static std::shared_ptr<Material> Coloured(const Color& colour, const std::string& shader = "");

    lp::test::TempContent content;
    Runtime runtime;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<SceneRenderer> renderer;
};

}  // namespace lp::render::test

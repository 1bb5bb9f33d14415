/*
 * Compares pictures and provides the fixture that makes them. The constructor sets up a runtime
 * over its own content folder, a headless window and a renderer; Frame then steps, draws and reads
 * back one picture, and MatchesReference holds it against a PNG from the source tree by way of
 * Compare. Textures are painted in memory, written as PNG files and then loaded through the
 * runtime's assets.
 */
#include "screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/texture.h"

namespace lp::render::test {

namespace {

std::filesystem::path References() { return std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "tests/platform/render/references"; }
std::filesystem::path Failures() { return std::filesystem::path(LUMIPAGE_BINARY_DIR) / "render-failures"; }

// The null test comes first because building a string from a null pointer is undefined. Values
// other than exactly "1", such as "true", leave updating off.
bool UpdatingReferences() {
    const char* value = std::getenv("LUMIPAGE_UPDATE_REFERENCES");
    return value && std::string(value) == "1";
}

RuntimeOptions Options(const lp::test::TempContent& content) {
    RuntimeOptions options;
    options.contentPath = content.root();
    options.persistentDataPath = content.data();
    return options;
}

}  // namespace

// A size mismatch leaves fraction at 0, so the flag has to be tested as well. In a 96 x 64 frame 6
// differing pixels give 0.00098 and match, 7 give 0.00114 and fail.
bool Difference::Matches() const { return !sizeMismatch && fraction <= kDifferingFraction; }

Difference Compare(const Image& actual, const Image& expected) {
    Difference d;
    // The byte count is checked along with the sides because the loop below uses one index for
    // both buffers.
    if (actual.width != expected.width || actual.height != expected.height || actual.rgba.size() != expected.rgba.size()) {
        d.sizeMismatch = true;
        return d;
    }
    for (size_t i = 0; i < actual.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
        d.maxChannel = std::max(d.maxChannel, worst);
        // A pixel counts once however many of its channels are off, alpha included; 8 off still
        // passes, 9 counts.
        if (worst > kChannelTolerance) ++d.differing;
    }
    d.fraction = actual.rgba.empty() ? 0.0 : d.differing / (actual.rgba.size() / 4.0);
    return d;
}

Image Shifted(const Image& image, int dx, int dy) {
    Image out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Each target pixel looks back to its source, so a positive dx moves the picture right
            // and a positive dy down. With dx = 1, columns 0 and 1 both read column 0.
            const int sx = std::clamp(x - dx, 0, image.width - 1), sy = std::clamp(y - dy, 0, image.height - 1);
            std::copy_n(&image.rgba[static_cast<size_t>(sy * image.width + sx) * 4], 4,
                        &out.rgba[static_cast<size_t>(y * image.width + x) * 4]);
        }
    return out;
}

// x and y must lie inside the picture, as the index is not checked.
Color32 PixelAt(const Image& image, int x, int y) {
    const uint8_t* p = &image.rgba[static_cast<size_t>(y * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult MatchesReference(const Image& actual, const std::string& name) {
    const std::filesystem::path reference = References() / (name + ".png");
    std::string error;
    // Update mode returns before any comparison, so such a run accepts whatever was drawn.
    if (UpdatingReferences()) {
        std::filesystem::create_directories(References());
        if (!WritePng(reference, actual.width, actual.height, actual.rgba.data(), &error))
            return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    Image expected;
    if (!ReadImage(reference, expected, &error))
        return ::testing::AssertionFailure() << "no reference picture (" << error
                                             << "); run with LUMIPAGE_UPDATE_REFERENCES=1 to make it";
    const Difference d = Compare(actual, expected);
    if (d.Matches()) return ::testing::AssertionSuccess();
    std::filesystem::create_directories(Failures());
    const std::filesystem::path made = Failures() / (name + ".png");
    WritePng(made, actual.width, actual.height, actual.rgba.data(), nullptr);
    auto failure = ::testing::AssertionFailure() << name << " differs from its reference: ";
    if (d.sizeMismatch) return failure << "size " << actual.width << "x" << actual.height << ", reference " << expected.width << "x" << expected.height;
    return failure << d.differing << " pixels (" << d.fraction * 100 << "%) off by more than " << kChannelTolerance
                   << ", worst channel " << d.maxChannel << "; picture made: " << made;
}

Image Reference(const std::string& name) {
    Image image;
    ReadImage(References() / (name + ".png"), image, nullptr);
    return image;
}

::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance) {
    const int worst = std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g), std::abs(actual.b - expected.b),
                                std::abs(actual.a - expected.a)});
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual << ", expected " << expected;
}

// content is declared before runtime, so the folder exists by the time Options reads its paths.
// The window is opened before the renderer is made, whose GL objects need the window's context.
ScreenshotTest::ScreenshotTest() : runtime(Options(content)) {
    runtime.screen().width = kWidth;
    runtime.screen().height = kHeight;
    WindowOptions options;
    options.headless = true;
    options.width = kWidth;
    options.height = kHeight;
    window = GlWindow::Open(options);
    renderer = std::make_unique<SceneRenderer>();
}

ScreenshotTest::~ScreenshotTest() {
    renderer.reset();  // its GL objects go while the context lives
    window.reset();
}

Image ScreenshotTest::Frame() {
    // The step goes first so that the picture shows the scene after its update; a second call
    // moves time on by another 1/30 s.
    runtime.Step(1.0 / 30.0);
    renderer->RenderFrame(kWidth, kHeight);
    Image image{kWidth, kHeight, {}};
    renderer->ReadPixels(kWidth, kHeight, image.rgba);
    return image;
}

Camera* ScreenshotTest::AddCamera(const std::string& name, const Vector3& position, const Vector3& forward,
                                  const Color& background) {
    GameObject* object = runtime.CreateGameObject(name);
    object->transform()->localPosition = position;
    object->transform()->localRotation = Quaternion::LookRotation(forward);
    auto* camera = object->AddComponent<Camera>();
    camera->backgroundColor = background;
    return camera;
}

GameObject* ScreenshotTest::AddObject(const std::string& name, const Vector3& position, const Vector3& euler,
                                      const Vector3& scale) {
    GameObject* object = runtime.CreateGameObject(name);
    object->transform()->localPosition = position;
    object->transform()->localRotation = Quaternion::Euler(euler);
    object->transform()->localScale = scale;
    return object;
}

std::shared_ptr<Texture> ScreenshotTest::WriteTexture(const std::string& path, int width, int height, Color32 colour) {
    return PaintTexture(path, width, height, [colour](int, int) { return colour; });
}

std::shared_ptr<Texture> ScreenshotTest::SaveTexture(const std::string& path, const Image& image) {
    const std::filesystem::path file = content.root() / path;
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    // An EXPECT, because ASSERT's bare return does not compile in a function that returns a value.
    EXPECT_TRUE(WritePng(file, image.width, image.height, image.rgba.data(), &error)) << error;
    // Load takes the path relative to the content root that Options gave the runtime, so the file
    // has to be in place under that root by now.
    return runtime.assets().Load<Texture>(path);
}

// Each call makes a new material, even for the same colour; to share one between objects, pass the
// same pointer.
std::shared_ptr<Material> ScreenshotTest::Coloured(const Color& colour, const std::string& shader) {
    auto material = std::make_shared<Material>();
    material->color = colour;
    material->shader = shader;
    return material;
}

}  // namespace lp::render::test

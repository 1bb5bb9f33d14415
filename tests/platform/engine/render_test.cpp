/*
 * Exercises the rendering side of the engine without drawing anything: image headers, asset
 * loading, renderers, cameras, particles and trails. Helpers build small PNG and JPEG byte strings
 * in memory, and a temporary content folder holds the files that the runtime's asset cache and
 * scene loader then read. Time moves only when a test calls Step, so particle and trail counts can
 * be worked out from the step length, rates and lifetimes. Bad input is checked through the
 * AssetError that loading throws.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/physics/collider.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/image_size.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/render_texture.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/render/text_mesh.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/render/trail_renderer.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::HasSubstr;

// Absolute tolerance for values near 1. Checks with larger coordinates, or depths near the far
// plane, pass a looser one of their own.
constexpr float kTolerance = 1e-4f;

// Takes ints so that values above 127, such as 0xFF, can be listed without a narrowing error.
// Appending one char at a time also keeps zero bytes, which a C string would end at.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}
// Writes the low `bytes` bytes of v, highest first. BigEndian(300, 2) appends 300 >> 8 = 1, then
// 300 & 0xFF = 44, giving 01 2C. Higher bits that do not fit are dropped, so the caller must pick
// enough bytes.
std::string BigEndian(uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
// The start of a PNG file: signature and header chunk (the CRC is not checked).
std::string Png(uint32_t width, uint32_t height) {
    // The length 13 covers the chunk's data: four bytes of width, four of height and the five
    // after them. The width ends at byte 20 (8 + 4 + 4 + 4) and the height at byte 24, which the
    // truncated case below relies on.
    return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13, 4) + "IHDR" + BigEndian(width, 4) + BigEndian(height, 4) +
           Bytes({8, 6, 0, 0, 0}) + BigEndian(0, 4);
}
std::string JpegSegment(int marker, const std::string& body) {
    // The length field counts its own two bytes but not the marker, hence the + 2: a six-byte body
    // is stored with length 8. A reader that skips by this length lands exactly on the next
    // marker.
    return Bytes({0xFF, marker}) + BigEndian(static_cast<uint32_t>(body.size() + 2), 2) + body;
}
// A JPEG up to its scan: an application segment (as cameras write, before the frame), then
// the frame header of kind `frameMarker`.
std::string Jpeg(uint32_t width, uint32_t height, int frameMarker = 0xC0) {
    // The frame header stores height before width, the reverse of PNG. The first segment takes 4 +
    // 300 bytes after the two-byte start, so it ends at byte 306 and the one after it at byte 375;
    // a reader has to skip both to reach the frame.
    return Bytes({0xFF, 0xD8}) + JpegSegment(0xE1, std::string(300, 'x')) + JpegSegment(0xDB, std::string(65, '\1')) +
           JpegSegment(frameMarker, Bytes({8}) + BigEndian(height, 2) + BigEndian(width, 2) + Bytes({1, 1, 0x11, 0})) +
           JpegSegment(0xDA, Bytes({1, 1, 0, 0, 0x3F, 0})) + std::string(20, '\0') + Bytes({0xFF, 0xD9});
}

class RenderTest : public ::testing::Test {
protected:
    RenderTest() : runtime(RuntimeOptions{content.root(), content.data()}) {}

    // Must stay declared before the runtime: members are built in declaration order, and the
    // runtime's options read the content's paths. Destruction runs the other way, so the runtime
    // goes while the folder object still exists.
    test::TempContent content;
    Runtime runtime;
};

// ---- images and textures ---------------------------------------------------------------------

struct ImageCase {
    const char* what;
    std::string bytes;
    int width, height;  // 0: not an image we read
};

class RenderImageSizeTest : public ::testing::TestWithParam<ImageCase> {};

// A width of 0 in the case stands for a refusal: the result must then be empty rather than a size
// of zero. The early return keeps the size from being read in that case.
TEST_P(RenderImageSizeTest, ReadsTheHeader) {
    const ImageCase& c = GetParam();
    const auto size = ReadImageSize(c.bytes);
    if (c.width == 0) {
        EXPECT_FALSE(size.has_value()) << c.what;
        return;
    }
    ASSERT_TRUE(size.has_value()) << c.what;
    EXPECT_EQ(size->width, c.width) << c.what;
    EXPECT_EQ(size->height, c.height) << c.what;
}

// Sizes are unequal in most readable cases, so swapped width and height would show. 70000 does not
// fit in 16 bits, so the PNG width must be read in full. Twenty bytes of PNG hold the width but
// not the height, and 200 bytes of JPEG end inside the first segment. In the scan-first case a
// good frame follows the scan, yet no size may be found: the search has to end at the scan.
INSTANTIATE_TEST_SUITE_P(Render, RenderImageSizeTest, ::testing::Values(
    ImageCase{"png", Png(640, 480), 640, 480},
    ImageCase{"large png", Png(70000, 3), 70000, 3},
    ImageCase{"baseline jpeg", Jpeg(1024, 768), 1024, 768},
    ImageCase{"progressive jpeg", Jpeg(33, 4000, 0xC2), 33, 4000},
    ImageCase{"jpeg with fill bytes", Bytes({0xFF, 0xD8, 0xFF}) + Jpeg(5, 6).substr(2), 5, 6},
    ImageCase{"truncated png", Png(640, 480).substr(0, 20), 0, 0},
    ImageCase{"png of no pixels", Png(0, 10), 0, 0},
    ImageCase{"jpeg cut before its frame", Jpeg(10, 10).substr(0, 200), 0, 0},
    ImageCase{"jpeg scan before any frame",
              Bytes({0xFF, 0xD8}) + JpegSegment(0xDA, Bytes({1, 1, 0, 0, 0x3F, 0})) + Jpeg(5, 5).substr(2), 0, 0},
    ImageCase{"gif", "GIF89a\x10\x00\x10\x00", 0, 0},
    ImageCase{"empty", "", 0, 0}),
    test::CaseName());

TEST_F(RenderTest, TextureLoadsItsSizeFromTheImageFile) {
    // The hundred zero bytes after the header are no image data, so loading a texture must need
    // nothing beyond the header to learn its size.
    content.Write("pics/page.png", Png(300, 200) + std::string(100, '\0'));
    content.Write("pics/photo.jpg", Jpeg(1920, 1080));
    const auto png = runtime.assets().Load<Texture>("pics/page.png");
    EXPECT_EQ(png->width(), 300);
    EXPECT_EQ(png->height(), 200);
    EXPECT_TRUE(png->fromFile());
    // The name is the file's name without folder or extension.
    EXPECT_EQ(png->name, "page");
    EXPECT_EQ(runtime.assets().Load<Texture>("pics/photo.jpg")->width(), 1920);
    EXPECT_EQ(runtime.assets().Load<Texture>("pics/page.png"), png);  // loaded once
}

TEST_F(RenderTest, TextureFailsOnAMissingFileOrAnUnknownFormat) {
    content.Write("pics/anim.gif", "GIF89a\x10\x00\x10\x00");
    content.Write("pics/notes.png", "these are not pixels");
    // Only the first entry spells out std::pair; the others take their type from it. The last two
    // files exist, and notes.png shows that the bytes decide the format, not the extension.
    for (const auto& [path, message] : {std::pair{"pics/gone.png", "missing file"},
                                        {"pics/anim.gif", "not a PNG or JPEG image"},
                                        {"pics/notes.png", "not a PNG or JPEG image"}}) {
        try {
            runtime.assets().Load<Texture>(path);
            // ADD_FAILURE records the failure and goes on, so the remaining paths are still tried;
            // FAIL would leave the test at the first one.
            ADD_FAILURE() << "loaded " << path;
        } catch (const AssetError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << path;
        }
    }
}

TEST_F(RenderTest, TextureMadeAtRunTimeHoldsItsPixels) {
    const auto texture = Texture::Create(4, 3);
    EXPECT_FALSE(texture->fromFile());
    ASSERT_EQ(texture->pixels().size(), 12u);
    // The revision is a change counter: after pixels are edited in place, Apply has to raise it,
    // so that a holder of the old number can tell that the contents are newer.
    const uint64_t before = texture->revision();
    texture->pixels()[5] = Color32{255, 0, 0, 255};
    texture->Apply();
    EXPECT_GT(texture->revision(), before);
    // A negative size is clamped to 0 rather than refused, and 2 x 0 leaves no pixels.
    texture->Resize(2, -1);
    EXPECT_EQ(texture->height(), 0);
    EXPECT_TRUE(texture->pixels().empty());
}

TEST_F(RenderTest, RenderTextureFromContentIsTheSameObjectAsATexture) {
    // The JSON holds a block comment, so the content reader must accept comments.
    content.Write("textures/ar.json", R"({ "width": 512, /* square */ "height": 256 })");
    const auto target = runtime.assets().Load<RenderTexture>("textures/ar.json");
    EXPECT_EQ(target->width(), 512);
    EXPECT_EQ(target->height(), 256);
    // A raw image names it as a texture; it must show what the camera renders.
    EXPECT_EQ(runtime.assets().Load<Texture>("textures/ar.json"), target);
    EXPECT_EQ(RenderTexture::Create(64, 32)->width(), 64);
}

// One refused asset: a label for the report, the file's text, and a part of the message it must
// produce. Both the render texture and the material suites use it.
struct BadAssetCase {
    const char* what;
    const char* text;
    const char* message;
};

// RenderTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RenderBadRenderTextureTest : public RenderTest, public ::testing::WithParamInterface<BadAssetCase> {};

TEST_P(RenderBadRenderTextureTest, IsRefusedWithItsReason) {
    content.Write("textures/bad.json", GetParam().text);
    try {
        runtime.assets().Load<RenderTexture>("textures/bad.json");
        // Reached only if the load did not throw. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "loaded " << GetParam().what;
    } catch (const AssetError& e) {
        // The message must name the file as well as the reason, so that whoever edits the content
        // can find it.
        EXPECT_THAT(e.what(), HasSubstr("textures/bad.json"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

// Where a message starts with "at /width", it gives the path of the bad value inside the JSON.
// Zero is a whole number but too small, while 1.5 is refused for not being whole, so the two get
// different reasons. A misspelt field is an error too, not silently ignored.
INSTANTIATE_TEST_SUITE_P(Render, RenderBadRenderTextureTest, ::testing::Values(
    BadAssetCase{"no height", R"({ "width": 512 })", "needs a width and a height"},
    BadAssetCase{"zero width", R"({ "width": 0, "height": 5 })", "at /width: expected a size from 1"},
    BadAssetCase{"fractional", R"({ "width": 1.5, "height": 5 })", "expected a whole number"},
    BadAssetCase{"unknown field", R"({ "width": 4, "height": 4, "dpeth": 24 })", "unknown field \"dpeth\""},
    BadAssetCase{"not an object", R"([512, 512])", "expected an object"},
    BadAssetCase{"not JSON", R"({ "width": )", "not valid JSON"}),
    test::CaseName());

TEST_F(RenderTest, SpriteFromAnImageSharesItsTexture) {
    content.Write("pics/star.png", Png(64, 32));
    const auto sprite = runtime.assets().Load<Sprite>("pics/star.png");
    // Compared by pointer: the sprite must use the cached texture, not a second one loaded from
    // the same image.
    EXPECT_EQ(sprite->texture, runtime.assets().Load<Texture>("pics/star.png"));
    EXPECT_TRUE(ApproxEqual(sprite->rect, {0, 0, 64, 32}));
    // The size is in world units, a hundred pixels to one: 64 / 100 = 0.64 and 32 / 100 = 0.32.
    EXPECT_TRUE(ApproxEqual(sprite->size(), {0.64f, 0.32f}));
    EXPECT_THROW(runtime.assets().Load<Sprite>("pics/none.png"), AssetError);
}

// ---- materials and meshes --------------------------------------------------------------------

TEST_F(RenderTest, MaterialReadsEverySetting) {
    content.Write("pics/video.png", Png(8, 8));
    // The colour has three numbers, so alpha is expected to come out as 1. The texture is named by
    // an asset reference, which loading the material resolves through the same cache.
    content.Write("materials/video.json", R"({
        "shader": "unlit", "color": [1, 0.5, 0],
        "mainTexture": { "asset": "pics/video.png" },
        "mainTextureOffset": [0.25, 0], "mainTextureScale": [0.5, 1],
        "floats": { "_Alpha": 0.75, "_Cutoff": 1 } })");
    const auto m = runtime.assets().Load<Material>("materials/video.json");
    EXPECT_EQ(m->shader, "unlit");
    EXPECT_TRUE(ApproxEqual(m->color, {1, 0.5f, 0, 1}));
    EXPECT_EQ(m->mainTexture, runtime.assets().Load<Texture>("pics/video.png"));
    EXPECT_TRUE(ApproxEqual(m->mainTextureOffset, {0.25f, 0}));
    EXPECT_TRUE(ApproxEqual(m->mainTextureScale, {0.5f, 1}));
    EXPECT_FLOAT_EQ(m->GetFloat("_Alpha"), 0.75f);
    EXPECT_FLOAT_EQ(m->GetFloat("_Cutoff"), 1.f);
    EXPECT_TRUE(m->HasProperty("_Alpha"));
    // The colour counts as a property although it is not among the floats. A float that was never
    // set reads as 0, so HasProperty is the way to tell "absent" from "set to 0".
    EXPECT_TRUE(m->HasProperty(Material::kColorProperty));
    EXPECT_FALSE(m->HasProperty("_Glow"));
    EXPECT_EQ(m->GetFloat("_Glow"), 0.f);
    m->SetFloat("_Glow", 2.f);
    m->SetFloat("_Alpha", 0.f);
    EXPECT_TRUE(m->HasProperty("_Glow"));
    EXPECT_EQ(m->GetFloat("_Alpha"), 0.f);
    // _Alpha, _Cutoff and _Glow: setting _Alpha to 0 changes its value but does not remove it.
    EXPECT_EQ(m->floats().size(), 3u);

    // An empty object is a valid material. The texture scale defaults to one, not zero, which
    // would shrink the texture coordinates to a single point.
    content.Write("materials/plain.json", "{}");
    const auto plain = runtime.assets().Load<Material>("materials/plain.json");
    EXPECT_EQ(plain->color, Color::white);
    EXPECT_EQ(plain->mainTexture, nullptr);
    EXPECT_TRUE(ApproxEqual(plain->mainTextureScale, Vector2::one));
}

class RenderBadMaterialTest : public RenderTest, public ::testing::WithParamInterface<BadAssetCase> {};

TEST_P(RenderBadMaterialTest, IsRefusedWithItsReason) {
    content.Write("materials/bad.json", GetParam().text);
    try {
        runtime.assets().Load<Material>("materials/bad.json");
        FAIL() << "loaded " << GetParam().what;
    } catch (const AssetError& e) {
        EXPECT_THAT(e.what(), HasSubstr("materials/bad.json"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

// The paths reach nested values: "/floats/_Alpha" names the entry inside the floats object. A
// texture that cannot be loaded makes the material fail too, with the place of the reference put
// before the texture's own reason.
INSTANTIATE_TEST_SUITE_P(Render, RenderBadMaterialTest, ::testing::Values(
    BadAssetCase{"missing texture", R"({ "mainTexture": { "asset": "pics/gone.png" } })",
                 "at /mainTexture: missing file \"pics/gone.png\""},
    BadAssetCase{"colour of two", R"({ "color": [1, 0] })", "at /color: expected 4 numbers"},
    BadAssetCase{"float not a number", R"({ "floats": { "_Alpha": "half" } })", "at /floats/_Alpha: expected a number"},
    BadAssetCase{"floats not an object", R"({ "floats": [1] })", "expected an object of named numbers"},
    BadAssetCase{"unknown field", R"({ "colour": [1, 1, 1] })", "unknown field \"colour\""}),
    test::CaseName());

// Built-in names map to a primitive shape and need no file. For other paths the test files hold no
// usable model, yet they load: what counts is that the file exists and that its extension is a
// known one, which also becomes the format.
TEST_F(RenderTest, MeshesAreBuiltInShapesOrExistingFiles) {
    for (const auto& [path, shape] : {std::pair{"builtin:cube", PrimitiveType::Cube},
                                      {"builtin:quad", PrimitiveType::Quad},
                                      {"builtin:sphere", PrimitiveType::Sphere},
                                      {"builtin:insideSphere", PrimitiveType::InsideSphere}}) {
        const auto mesh = runtime.assets().Load<Mesh>(path);
        EXPECT_EQ(mesh->primitive, shape) << path;
        EXPECT_EQ(mesh->format, "builtin");
    }
    content.Write("models/planet.glb", "glTF");
    content.Write("models/rock.obj", "v 0 0 0\n");
    EXPECT_EQ(runtime.assets().Load<Mesh>("models/planet.glb")->format, "glb");
    EXPECT_EQ(runtime.assets().Load<Mesh>("models/rock.obj")->primitive, PrimitiveType::None);
    content.Write("models/readme.txt", "not a mesh");
    // One entry for each way to fail: an unknown name after the "builtin:" prefix, a known
    // extension without a file, and a file that exists but has the wrong extension.
    for (const auto& [path, message] : {std::pair{"builtin:torus", "unknown built-in mesh"},
                                        {"models/gone.gltf", "missing file"},
                                        {"models/readme.txt", "is not a mesh file"}}) {
        try {
            runtime.assets().Load<Mesh>(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (const AssetError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << path;
        }
    }
}

// ---- renderers -------------------------------------------------------------------------------

TEST_F(RenderTest, MaterialOfARendererIsItsOwnCopy) {
    // Two renderers start from one shared material. The first call to material() on a renderer
    // makes a private copy and installs it, so later changes through it reach neither the shared
    // material nor the other renderer.
    auto shared = std::make_shared<Material>();
    shared->SetFloat("_Alpha", 1.f);
    auto* a = runtime.CreateGameObject("A")->AddComponent<MeshRenderer>();
    auto* b = runtime.CreateGameObject("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    const auto own = a->material();
    ASSERT_NE(own, shared);
    EXPECT_EQ(a->material(), own);  // made once
    // Once the copy exists, sharedMaterial() returns it as well, not the material that was
    // assigned.
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_FLOAT_EQ(own->GetFloat("_Alpha"), 1.f);  // copied with its properties
    own->color = Color::green;
    own->SetFloat("_Alpha", 0.2f);
    EXPECT_EQ(shared->color, Color::white);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Alpha"), 1.f);
    EXPECT_EQ(b->sharedMaterial(), shared);

    // A new shared material replaces the copy; the next material() copies that one.
    auto other = std::make_shared<Material>();
    other->color = Color::blue;
    // Assigning a shared material drops the private copy and its edits. The copy is not remade
    // until material() is called, hence hasOwnMaterial() is false in between.
    a->SetSharedMaterial(other);
    EXPECT_FALSE(a->hasOwnMaterial());
    EXPECT_EQ(a->material()->color, Color::blue);
    EXPECT_NE(a->material(), other);

    // A renderer that was never given a material still answers material() with a default white
    // one, so callers need no null check for it.
    auto* bare = runtime.CreateGameObject("C")->AddComponent<SpriteRenderer>();
    ASSERT_NE(bare->material(), nullptr);
    EXPECT_EQ(bare->material()->color, Color::white);
}

TEST_F(RenderTest, RenderersComeFromContentByTheirSettingNames) {
    content.Write("pics/star.png", Png(16, 16));
    content.Write("materials/see.json", R"({ "floats": { "_Alpha": 0.5 } })");
    // Covers the setting names as content spells them. The sprite's alpha is 0 and the model is
    // disabled, so both values differ from what a renderer would show if the settings were
    // skipped.
    content.Scene("Render", R"({ "name": "Render", "objects": [
        { "name": "Model", "components": [
            { "type": "MeshRenderer", "mesh": { "asset": "builtin:sphere" },
              "material": { "asset": "materials/see.json" }, "enabled": false } ] },
        { "name": "Star", "components": [
            { "type": "SpriteRenderer", "sprite": { "asset": "pics/star.png" }, "color": [1, 1, 1, 0] } ] },
        { "name": "Label", "components": [ { "type": "TextMesh", "text": "Hello", "fontSize": 40, "color": [0, 0, 1] } ] },
        { "name": "Trail", "components": [ { "type": "TrailRenderer", "time": 0.5, "emitting": false } ] } ] })");
    runtime.scenes().LoadSceneNow("Render");
    auto* model = GameObject::Find("Model")->GetComponent<MeshRenderer>();
    // Only the component is disabled, not its object, so Find and GetComponent still reach it.
    EXPECT_FALSE(model->enabled());
    EXPECT_EQ(model->mesh->primitive, PrimitiveType::Sphere);
    EXPECT_FLOAT_EQ(model->sharedMaterial()->GetFloat("_Alpha"), 0.5f);
    auto* star = GameObject::Find("Star")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(star->sprite->texture->width(), 16);
    EXPECT_EQ(star->color.a, 0.f);
    auto* label = GameObject::Find("Label")->GetComponent<TextMesh>();
    EXPECT_EQ(label->text, "Hello");
    EXPECT_EQ(label->fontSize, 40);
    EXPECT_FALSE(GameObject::Find("Trail")->GetComponent<TrailRenderer>()->emitting);

    // "Any renderer": the base type finds each kind.
    const TypeInfo& renderer = *Registry::Get().Find("Renderer");
    for (const char* path : {"Model", "Star", "Trail"})
        EXPECT_NE(GameObject::Find(path)->GetComponent(renderer), nullptr) << path;
    // A TextMesh is not registered as a Renderer, so code that walks over renderers by the base
    // type does not meet labels.
    EXPECT_EQ(GameObject::Find("Label")->GetComponent(renderer), nullptr);
}

// ---- cameras ---------------------------------------------------------------------------------

class RenderCameraTest : public RenderTest {
protected:
    // The object keeps its default placement: at the origin, looking along +z. With no tag given,
    // the camera cannot become Camera::main.
    Camera* MakeCamera(const std::string& name, const char* tag = "") {
        GameObject* go = runtime.CreateGameObject(name);
        go->tag = tag;
        return go->AddComponent<Camera>();
    }
};

TEST_F(RenderCameraTest, ProjectionFollowsFieldOfViewAspectAndPlanes) {
    runtime.screen().width = 1280;
    runtime.screen().height = 720;
    Camera* cam = MakeCamera("Cam");
    EXPECT_FLOAT_EQ(cam->aspect(), 1280.f / 720.f);
    const Matrix4x4 p = cam->projectionMatrix();
    // The focal factor is 1 / tan of half the vertical field of view. The expected value uses 30
    // degrees, so the default field is 60: f is about 1.732. Divided by the aspect of 1.778 it
    // gives about 0.974 for the horizontal entry.
    const float f = 1.f / std::tan(30.f * Mathf::Deg2Rad);
    EXPECT_NEAR(p(1, 1), f, kTolerance);
    EXPECT_NEAR(p(0, 0), f / (1280.f / 720.f), kTolerance);
    // Depth: the near plane maps to -1, the far one to +1.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -0.3f}).z, -1.f, kTolerance);
    // View space looks down -z, so points in front have negative z; 0.3 and 1000 are the default
    // planes. The far check is looser because the numbers involved are much larger.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -1000.f}).z, 1.f, 1e-3f);

    // The viewport rect and a target texture change the aspect; the screen no longer counts.
    cam->rect = {0.f, 0.f, 0.5f, 1.f};
    EXPECT_FLOAT_EQ(cam->aspect(), 640.f / 720.f);
    // The rect asks for x from 960 to 1600 of 1280 pixels. Only the part from 960 to 1280 remains,
    // so the width, held in z, is 320.
    cam->rect = {0.75f, 0.f, 0.5f, 1.f};  // clipped to the target
    EXPECT_FLOAT_EQ(cam->pixelRect().z, 320.f);
    cam->targetTexture = RenderTexture::Create(512, 256);
    cam->rect = {0, 0, 1, 1};
    EXPECT_FLOAT_EQ(cam->aspect(), 2.f);
    EXPECT_EQ(cam->pixelWidth(), 512);

    Matrix4x4 custom = Matrix4x4::identity;
    custom(0, 0) = 3.f;
    // From here the given matrix is returned as it stands, whatever the camera's settings say.
    // After the reset the new field of 90 degrees takes effect: 1 / tan(45 degrees) = 1.
    cam->SetProjectionMatrix(custom);
    EXPECT_EQ(cam->projectionMatrix(), custom);
    cam->fieldOfView = 90.f;  // settings wait until the override goes
    EXPECT_EQ(cam->projectionMatrix(), custom);
    cam->ResetProjectionMatrix();
    EXPECT_NEAR(cam->projectionMatrix()(1, 1), 1.f, kTolerance);
}

TEST_F(RenderCameraTest, WorldToCameraLooksDownMinusZ) {
    Camera* cam = MakeCamera("Cam");
    cam->transform()->localPosition = {1, 2, 3};
    cam->transform()->SetLocalEulerAngles({0, 90, 0});  // looking along world +x
    cam->transform()->localScale = {5, 5, 5};           // a camera's scale does not count
    // The turn of 90 degrees about y swings forward from +z to +x. A point ten units along world x
    // is therefore straight ahead and lands at z = -10; if the scale of 5 were applied, it would
    // come out at -2.
    const Matrix4x4 view = cam->worldToCameraMatrix();
    EXPECT_TRUE(ApproxEqual(view.MultiplyPoint3x4({1, 2, 3}), {0, 0, 0}, kTolerance));
    EXPECT_TRUE(ApproxEqual(view.MultiplyPoint3x4({11, 2, 3}), {0, 0, -10}, kTolerance));
    EXPECT_TRUE(ApproxEqual(view.MultiplyPoint3x4({1, 3, 3}), {0, 1, 0}, kTolerance));
}

TEST_F(RenderCameraTest, ScreenAndWorldPointsRoundTrip) {
    runtime.screen().width = 800;
    runtime.screen().height = 600;
    for (bool orthographic : {false, true}) {
        Camera* cam = MakeCamera(orthographic ? "Ortho" : "Perspective");
        cam->orthographic = orthographic;
        // The viewport covers pixels 200 to 600 of the 800 across, so its centre is at x = 400,
        // not at the centre of a full-width rect by chance of size alone: the offset and the width
        // both enter the mapping.
        cam->rect = {0.25f, 0.f, 0.5f, 1.f};
        cam->transform()->localPosition = {2, -1, 4};
        cam->transform()->SetLocalEulerAngles({10, 200, 5});
        const Vector3 points[] = {cam->transform()->position() + cam->transform()->forward() * 7.f,
                                  {3, 0, -6}, {0.5f, 2.f, -1.f}};
        for (const Vector3& world : points) {
            const Vector3 screen = cam->WorldToScreenPoint(world);
            // The z of a screen point is its distance along the camera's forward axis. Points
            // behind the near plane are left out, since the ray starts on that plane and could not
            // reach them.
            if (screen.z <= cam->nearClipPlane) continue;
            EXPECT_TRUE(ApproxEqual(cam->ScreenToWorldPoint(screen), world, 1e-3f))
                << (orthographic ? "ortho " : "") << world << " via " << screen;
            // The ray through that pixel passes through the point.
            const Ray ray = cam->ScreenPointToRay(screen);
            const Vector3 toPoint = world - ray.origin;
            // The direction has length 1, so multiplying it by the distance from the ray's origin
            // must land exactly on the offset to the point.
            EXPECT_TRUE(ApproxEqual(ray.direction * toPoint.magnitude(), toPoint, 1e-3f)) << world;
        }
        // Straight ahead is the centre of the viewport, at its distance.
        const Vector3 ahead = cam->WorldToScreenPoint(cam->transform()->position() + cam->transform()->forward() * 7.f);
        EXPECT_TRUE(ApproxEqual(ahead, {400.f, 300.f, 7.f}, 1e-2f)) << ahead;
        const Ray centre = cam->ViewportPointToRay({0.5f, 0.5f, 0.f});
        EXPECT_TRUE(ApproxEqual(centre.direction, cam->transform()->forward(), kTolerance));
        // The ray begins on the near plane, 0.3 ahead of the camera, rather than at the camera
        // itself. This holds for both projections.
        EXPECT_TRUE(ApproxEqual(centre.origin, cam->transform()->position() + cam->transform()->forward() * 0.3f,
                                kTolerance));
    }
}

TEST_F(RenderCameraTest, ScreenPointAtZeroDepthIsTheEyeOrOnTheCameraPlane) {
    runtime.screen().width = 1000;
    runtime.screen().height = 500;
    Camera* perspective = MakeCamera("P");
    perspective->transform()->localPosition = {0, 0, -10};
    // At depth 0 the rays of a perspective camera all meet in the eye, so the pixel does not
    // matter. An orthographic camera has no such point: there the pixel still shifts the result
    // across the camera's plane.
    EXPECT_TRUE(ApproxEqual(perspective->ScreenToWorldPoint({900, 100, 0}), {0, 0, -10}, kTolerance));
    Camera* ortho = MakeCamera("O");
    ortho->orthographic = true;
    ortho->orthographicSize = 5.f;
    ortho->transform()->localPosition = {0, 0, -10};
    // Right edge, bottom edge: half-height 5, half-width 10.
    EXPECT_TRUE(ApproxEqual(ortho->ScreenToWorldPoint({1000, 0, 0}), {10, -5, -10}, kTolerance));
}

TEST_F(RenderCameraTest, ARayFromTheScreenHitsWhatIsDrawnThere) {
    Camera* cam = MakeCamera("Cam");
    GameObject* target = runtime.CreateGameObject("Target");
    target->transform()->localPosition = {1.5f, -0.5f, 8};
    // A small radius makes this strict: at about eight units away, a ray slightly off the
    // projected point would miss the sphere.
    target->AddComponent<SphereCollider>()->radius = 0.2f;
    const Vector3 screen = cam->WorldToScreenPoint(target->transform()->position());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast(cam->ScreenPointToRay(screen), hit));
    EXPECT_EQ(hit.gameObject(), target);
}

// The untagged camera is made first and must be passed over. Disabling the component and
// deactivating its object both take a camera out of the running, and enabling it again puts it
// behind those already enabled.
TEST_F(RenderCameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    MakeCamera("Untagged");
    Camera* first = MakeCamera("First", Camera::kMainCameraTag);
    Camera* second = MakeCamera("Second", Camera::kMainCameraTag);
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    second->gameObject()->SetActive(true);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::main(), second);  // enabled again before first was
    // The destroyed camera must stop being main at once, not only after the next Step. Two cameras
    // are left afterwards, the untagged one and First.
    Object::Destroy(second->gameObject());
    EXPECT_EQ(Camera::main(), first);
    runtime.Step(0.02);
    EXPECT_EQ(Camera::main(), first);
    EXPECT_EQ(Camera::allCameras().size(), 2u);
}

TEST_F(RenderCameraTest, RenderRequestsAreCountedUntilTaken) {
    Camera* cam = MakeCamera("Cam");
    const TypeInfo& type = *Registry::Get().Find("Camera");
    // A direct call and a call by name add to the same counter. Reading pendingRenderRequests
    // leaves it alone, while TakeRenderRequests returns the count and sets it back to 0, so a
    // request is not handed out twice.
    cam->Render();
    ASSERT_TRUE(InvokeByName(*cam, type, "Render", Arg::None()));  // a timeline signal
    EXPECT_EQ(cam->pendingRenderRequests(), 2);
    EXPECT_EQ(cam->TakeRenderRequests(), 2);
    EXPECT_EQ(cam->TakeRenderRequests(), 0);
}

TEST_F(RenderCameraTest, CameraFromContentByItsSettingNames) {
    content.Write("textures/eye.json", R"({ "width": 300, "height": 100 })");
    content.Scene("Cams", R"({ "name": "Cams", "objects": [
        { "name": "Eye", "tag": "MainCamera", "components": [
            { "type": "Camera", "fieldOfView": 90, "nearClipPlane": 0.05, "farClipPlane": 50,
              "rect": [0, 0, 0.5, 1], "targetTexture": { "asset": "textures/eye.json" }, "depth": 2 } ] } ] })");
    runtime.scenes().LoadSceneNow("Cams");
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // Half of the 300-pixel-wide target is 150 pixels, over its full height of 100. The target
    // texture and the rect from the content must both be in use for this aspect.
    EXPECT_FLOAT_EQ(cam->aspect(), 150.f / 100.f);
    EXPECT_FLOAT_EQ(cam->depth, 2.f);
    const Matrix4x4 p = cam->projectionMatrix();
    EXPECT_NEAR(p(1, 1), 1.f, kTolerance);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -0.05f}).z, -1.f, kTolerance);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -50.f}).z, 1.f, kTolerance);
}

// ---- particles -------------------------------------------------------------------------------

class Catcher : public Component {
public:
    std::vector<std::string> others;
    void OnParticleCollision(GameObject* other) override { others.push_back(other ? other->name : "null"); }
};

class RenderParticleTest : public RenderTest {
protected:
    // A system at the origin shooting along +z; fixed steps of 0.02 s, one per frame.
    ParticleSystem* MakeSystem(const std::string& name = "Sparks") {
        auto* ps = runtime.CreateGameObject(name)->AddComponent<ParticleSystem>();
        // These values make the counts easy to work out: one particle every 0.1 s, which is five
        // steps, each flying 0.2 units a step and living 50 steps.
        ps->emissionRate = 10.f;
        ps->startLifetime = 1.f;
        ps->startSpeed = 10.f;
        return ps;
    }
    // Runs frames until `steps` more fixed steps have passed.
    void FixedSteps(int steps) {
        // With a frame exactly as long as the fixed step, each call to Step advances the
        // simulation by one fixed step, so step counts turn directly into seconds.
        const float dt = runtime.time().fixedDeltaTime;
        for (int i = 0; i < steps; ++i) runtime.Step(dt);
    }
    // Tests change settings such as looping, duration and playOnAwake between MakeSystem and this
    // call, because a system may begin to play here.
    void Start() { runtime.Step(0); }  // Awake and Start; no fixed step yet
};

TEST_F(RenderParticleTest, EmitsAtItsRateAndParticlesLiveTheirLifetime) {
    ParticleSystem* ps = MakeSystem();
    Start();
    EXPECT_TRUE(ps->isPlaying());  // plays on awake
    FixedSteps(25);                // half a second at 10 a second
    EXPECT_EQ(ps->particleCount(), 5);
    FixedSteps(25);
    EXPECT_EQ(ps->particleCount(), 10);
    FixedSteps(100);  // steady state: lifetime x rate
    // By now 30 particles have been emitted, but each lives one second, so only the last ten
    // remain.
    EXPECT_EQ(ps->particleCount(), 10);
    // 25 + 25 + 100 steps of 0.02 s make 3 s.
    EXPECT_NEAR(ps->time(), 3.f, 1e-3f);  // three seconds into a five-second loop
    // The oldest has flown nearly its second at 10 units a second along +z, never more.
    float farthest = 0.f;
    for (const auto& p : ps->particles()) farthest = std::fmax(farthest, p.position.z);
    // Particles come 0.1 s apart, which is one unit of flight, so the oldest living one is always
    // close to 9 or beyond. The upper limit is 49 steps of 0.2 units, 9.8: at 50 steps a particle
    // is already gone.
    EXPECT_GT(farthest, 8.9f);
    EXPECT_LE(farthest, 9.8f + kTolerance);
    EXPECT_NEAR(ps->particles().front().position.x, 0.f, kTolerance);
}

TEST_F(RenderParticleTest, NonLoopingSystemStopsAfterItsDurationAndLastParticle) {
    ParticleSystem* ps = MakeSystem();
    ps->looping = false;
    ps->duration = 1.f;
    ps->startLifetime = 0.5f;
    Start();
    // Fifty steps are exactly the one-second duration. Ten particles were emitted, and those older
    // than the half-second lifetime have died, which leaves five.
    FixedSteps(50);
    EXPECT_EQ(ps->particleCount(), 5);  // the last half second's worth
    FixedSteps(1);
    // Past the duration, emission ends but the system still counts as playing while particles
    // remain. It stops only when the last of them dies, at most 25 steps later.
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());
    FixedSteps(25);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isAlive());
    // The clock rests at the duration once the system is done. Play then begins from 0: ten steps
    // are 0.2 s, enough for two particles.
    EXPECT_FLOAT_EQ(ps->time(), 1.f);
    ps->Play();  // starts over
    FixedSteps(10);
    EXPECT_EQ(ps->particleCount(), 2);
    EXPECT_LT(ps->time(), 0.25f);
}

TEST_F(RenderParticleTest, StopLetsParticlesDieClearRemovesThemPauseFreezes) {
    ParticleSystem* ps = MakeSystem();
    Start();
    FixedSteps(30);
    ASSERT_EQ(ps->particleCount(), 6);

    // A pause halts both the clock and the ageing of particles: a hundred steps would otherwise
    // outlast the one-second lifetime twice over. Play then goes on from the same time, and five
    // steps add 0.1 s.
    ps->Pause();
    const float pausedAt = ps->time();
    FixedSteps(100);
    EXPECT_EQ(ps->particleCount(), 6);
    EXPECT_FLOAT_EQ(ps->time(), pausedAt);
    EXPECT_TRUE(ps->isAlive());
    ps->Play();  // resumes, not restarts
    FixedSteps(5);
    EXPECT_NEAR(ps->time(), pausedAt + 0.1f, 1e-3f);

    ps->Stop();
    // Unlike a system that runs out by itself, a stopped one is no longer playing even though
    // particles remain. isAlive is the call that tells whether something is left.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());  // its particles live on
    const int left = ps->particleCount();
    // Half a second is half a lifetime: the older particles die and the younger ones are still
    // flying, so the count falls without reaching 0.
    FixedSteps(25);
    EXPECT_LT(ps->particleCount(), left);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
}

TEST_F(RenderParticleTest, CallsReachChildSystemsUnlessTold) {
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* child = MakeSystem("Child");
    // The three systems form a chain, parent, child, hidden, so calls that reach children must go
    // down more than one level.
    child->transform()->SetParent(parent->transform());
    ParticleSystem* hidden = MakeSystem("Hidden");
    hidden->transform()->SetParent(child->transform());
    hidden->playOnAwake = false;
    Start();
    hidden->gameObject()->SetActive(false);
    FixedSteps(20);
    EXPECT_TRUE(parent->isAlive());

    // The argument says whether child systems are included, and leaving it out includes them. The
    // same holds for Clear and isAlive below.
    parent->Stop(false);
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_TRUE(child->isPlaying());
    parent->Stop();
    EXPECT_FALSE(child->isPlaying());
    parent->Clear(false);
    EXPECT_EQ(parent->particleCount(), 0);
    EXPECT_GT(child->particleCount(), 0);
    EXPECT_TRUE(parent->isAlive());  // through its child
    EXPECT_FALSE(parent->isAlive(false));
    parent->Clear();
    EXPECT_FALSE(parent->isAlive());

    parent->Play();  // an inactive child is played too, and runs once shown
    EXPECT_TRUE(hidden->isPlaying());
    hidden->gameObject()->SetActive(true);
    FixedSteps(10);
    // Ten steps are 0.2 s, two particles at ten a second: the emission of a system played while
    // hidden runs normally once it is shown.
    EXPECT_EQ(hidden->particleCount(), 2);
}

TEST_F(RenderParticleTest, DeactivatingClearsAndPlayOnAwakeRestartsOnActivation) {
    ParticleSystem* ps = MakeSystem();
    Start();
    FixedSteps(20);
    // No step runs between the switch and the checks, so particles are cleared during deactivation
    // itself. Activation likewise starts the system afresh at time 0, without waiting for a frame.
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->time(), 0.f);

    // The system is playing when it is switched off here, and still it does not resume: without
    // playOnAwake, activation leaves it stopped.
    ps->playOnAwake = false;
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RenderParticleTest, OperationsAreCallableByName) {
    ParticleSystem* ps = MakeSystem();
    ParticleSystem* child = MakeSystem("Child");
    child->transform()->SetParent(ps->transform());
    Start();
    const TypeInfo& type = *Registry::Get().Find("ParticleSystem");
    // Arg::Bool picks the form that takes the include-children flag, and Arg::None the one
    // without, so the child goes on after the first call and stops after the second.
    ASSERT_TRUE(InvokeByName(*ps, type, "Stop", Arg::Bool(false)));
    EXPECT_TRUE(child->isPlaying());
    ASSERT_TRUE(InvokeByName(*ps, type, "Stop", Arg::None()));
    EXPECT_FALSE(child->isPlaying());
    // No fixed step has run since Start, so nothing came from the emission rate and the count is
    // exactly the seven asked for. Emit works on a stopped system and takes effect at once.
    ASSERT_TRUE(InvokeByName(*ps, type, "Emit", Arg::Int(7)));
    EXPECT_EQ(ps->particleCount(), 7);
    // isAlive is a method in code but is exposed as a field here, so state can be read by name
    // like a setting.
    EXPECT_EQ(type.FindField("isAlive")->write(*ps), Json(true));
}

TEST_F(RenderParticleTest, ParticlesHittingAColliderReportToBothObjects) {
    ParticleSystem* ps = MakeSystem();
    ps->collisionsEnabled = true;
    auto* ownCatcher = ps->gameObject()->AddComponent<Catcher>();
    ps->gameObject()->AddComponent<SphereCollider>()->radius = 3.f;  // its own collider is not hit
    GameObject* wall = runtime.CreateGameObject("Wall");
    wall->transform()->localPosition = {0, 0, 5};
    // The box is 0.5 deep around z = 5, so its near face is at 4.75. At 10 units a second that
    // takes 0.475 s, so of ten particles emitted in one second the first five have arrived.
    wall->AddComponent<BoxCollider>()->size = {4, 4, 0.5f};
    auto* wallCatcher = wall->AddComponent<Catcher>();
    Start();
    FixedSteps(50);  // ten emitted; each reaches the wall (4.75 away) in half a second
    EXPECT_EQ(ps->collisionCount(), 5);
    EXPECT_EQ(ownCatcher->others, std::vector<std::string>(5, "Wall"));
    EXPECT_EQ(wallCatcher->others, std::vector<std::string>(5, "Sparks"));
    // A particle dies at the wall: none gets past it.
    for (const auto& p : ps->particles()) EXPECT_LT(p.position.z, 4.75f);

    // Off the layers it collides with, the wall lets them through.
    ps->collidesWith.value = ~(1 << 3);
    // Layers are bits in a mask: ~(1 << 3) clears bit 3 and leaves the others set, which excludes
    // just the wall's new layer. In the 50 steps that follow, a full lifetime, the hit count must
    // stay at 5.
    wall->layer = 3;
    FixedSteps(50);
    EXPECT_EQ(ps->collisionCount(), 5);
    float farthest = 0.f;
    for (const auto& p : ps->particles()) farthest = std::fmax(farthest, p.position.z);
    EXPECT_GT(farthest, 5.f);
}

TEST_F(RenderParticleTest, ACollisionCallbackMayTurnTheSystemOff) {
    ParticleSystem* ps = MakeSystem();
    ps->collisionsEnabled = true;
    // 200 a second times 0.02 s gives four particles a step. At 10 units a second they get to the
    // wall well within the ten steps run below.
    ps->emissionRate = 200.f;  // several hits in one step
    GameObject* wall = runtime.CreateGameObject("Wall");
    wall->transform()->localPosition = {0, 0, 1};
    wall->AddComponent<BoxCollider>();
    struct Switch : Component {
        GameObject* target = nullptr;
        int calls = 0;
        void OnParticleCollision(GameObject*) override {
            ++calls;
            // Switches the system off from inside its own collision report. Deactivation clears
            // the particles, so the code that reports hits must cope with its list being emptied
            // while it works.
            target->SetActive(false);
        }
    };
    auto* off = wall->AddComponent<Switch>();
    off->target = ps->gameObject();
    Start();
    FixedSteps(10);
    EXPECT_FALSE(ps->gameObject()->activeSelf());
    EXPECT_EQ(ps->particleCount(), 0);
    // At least one call is required; whether the other hits of the same step are still reported is
    // left open.
    EXPECT_GE(off->calls, 1);
}

// ---- trails ----------------------------------------------------------------------------------

class RenderTrailTest : public RenderTest {
protected:
    TrailRenderer* MakeTrail() {
        auto* trail = runtime.CreateGameObject("Comet")->AddComponent<TrailRenderer>();
        trail->time = 0.5f;
        return trail;
    }
    // One 0.1 s frame after moving the object by `step`.
    void MoveAndStep(TrailRenderer* trail, const Vector3& step) {
        // The move comes before the step, so the frame records the new position. The starting
        // point at the origin is never recorded: the first point after one move of 1 is at 1.
        trail->transform()->localPosition += step;
        runtime.Step(0.1);
    }
};

TEST_F(RenderTrailTest, RecordsThePathAndDropsPointsOlderThanItsTime) {
    TrailRenderer* trail = MakeTrail();
    for (int i = 0; i < 3; ++i) MoveAndStep(trail, {1, 0, 0});
    ASSERT_EQ(trail->positionCount(), 3);
    EXPECT_TRUE(ApproxEqual(trail->GetPosition(0), {1, 0, 0}));  // oldest first
    EXPECT_TRUE(ApproxEqual(trail->GetPosition(2), {3, 0, 0}));
    for (int i = 0; i < 200; ++i) MoveAndStep(trail, {1, 0, 0});
    // Half a second of 0.1 s frames: the points of the last five frames and the current one.
    EXPECT_EQ(trail->positionCount(), 6);
    EXPECT_TRUE(ApproxEqual(trail->GetPosition(trail->positionCount() - 1), {203, 0, 0}));
    // After 203 moves the object is at 203. With six points kept, the oldest is five frames back,
    // at 198; it is 0.5 s old, and a point goes only once it is older than the trail's time.
    EXPECT_TRUE(ApproxEqual(trail->GetPosition(0), {198, 0, 0}));
}

TEST_F(RenderTrailTest, StandingStillAddsNoPointsAndStoppingLetsTheTrailFade) {
    TrailRenderer* trail = MakeTrail();
    for (int i = 0; i < 3; ++i) MoveAndStep(trail, {0.01f, 0, 0});  // under minVertexDistance
    // The first frame always records a point, here at 0.01. The next two moves end at most 0.02
    // from it, too near to add another. The larger move then records one at 1.03.
    EXPECT_EQ(trail->positionCount(), 1);
    MoveAndStep(trail, {1, 0, 0});
    EXPECT_EQ(trail->positionCount(), 2);
    // Points at 0.1 s and 0.4 s; they go once more than 0.5 s old, and no new ones come.
    trail->emitting = false;
    for (int i = 0; i < 3; ++i) MoveAndStep(trail, {1, 0, 0});
    // Three more frames bring the clock to 0.7 s. The point from 0.1 s is 0.6 s old and gone, the
    // one from 0.4 s is 0.3 s old and stays. After another three frames that one is 0.6 s old too.
    EXPECT_EQ(trail->positionCount(), 1);
    EXPECT_NEAR(trail->GetPosition(0).x, 1.03f, kTolerance);
    for (int i = 0; i < 3; ++i) MoveAndStep(trail, {1, 0, 0});
    EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(RenderTrailTest, ClearErasesEveryPoint) {
    TrailRenderer* trail = MakeTrail();
    for (int i = 0; i < 4; ++i) MoveAndStep(trail, {0, 1, 0});
    ASSERT_TRUE(InvokeByName(*trail, *Registry::Get().Find("TrailRenderer"), "Clear", Arg::None()));
    // The points go at once, without waiting for a frame. The object stands at y = 4 by then, so
    // the first point after the clear is at 5, with nothing joining it to the old path.
    EXPECT_EQ(trail->positionCount(), 0);
    MoveAndStep(trail, {0, 1, 0});  // a moved trail starts again where the object is
    ASSERT_EQ(trail->positionCount(), 1);
    EXPECT_TRUE(ApproxEqual(trail->GetPosition(0), {0, 5, 0}));
}

}  // namespace
}  // namespace lp

/*
 * Runs UI components in a real runtime on a 1280x720 screen and checks fill clamping, aspect-ratio
 * fitting, box layout and loading from scene JSON. Tests either build boxes in code or write
 * content files and load them as a scene, then compare sizes and settings. Where a fitter is
 * involved the order matters: its settings change first, then one runtime step applies them, and
 * only then is the box size read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/render_texture.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/aspect_ratio_fitter.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/raw_image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text.h"
#include "support/scripted.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

class UiTest : public ::testing::Test {
protected:
    UiTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        runtime.screen().width = 1280;
        runtime.screen().height = 720;
    }
    // Builds an object with a box of the given size. A null parent leaves it a root; otherwise it
    // is linked with its local values kept, before the box is added.
    RectTransform* Box(const std::string& name, const Vector2& size, RectTransform* parent = nullptr) {
        GameObject* go = runtime.CreateGameObject(name);
        if (parent) go->transform()->SetParent(parent->transform(), false);
        auto* box = go->AddComponent<RectTransform>();
        box->size = size;
        return box;
    }
    // Sets a registered setting the way content does.
    void SetByName(Component& c, const char* field, const Json& value) {
        const FieldInfo* info = Registry::Get().TypeOf(c)->FindField(field);
        // A fatal assertion returns from this helper only, so the calling test carries on after
        // it. It also requires the helper to return void.
        ASSERT_NE(info, nullptr) << field;
        ReadContext ctx("test.json", &runtime.assets());
        info->read(c, value, ctx);
    }

    // Declared before the runtime because the constructor passes its paths on. Destruction runs in
    // reverse, so the runtime is gone before the content it was given.
    test::TempContent content;
    Runtime runtime;
};

TEST_F(UiTest, FillAmountStaysBetweenZeroAndOneHoweverItIsSet) {
    auto* image = runtime.CreateGameObject("Ring")->AddComponent<Image>();
    EXPECT_EQ(image->fillAmount(), 1.f);
    // The rows run in order on one image: 0.25 is kept, -0.5 rises to 0, 3 drops to 1, and the
    // bound 1 itself is accepted.
    const std::pair<Json, float> cases[] = {{Json(0.25), 0.25f}, {Json(-0.5), 0.f}, {Json(3), 1.f}, {Json(1), 1.f}};
    for (const auto& [value, expected] : cases) {
        SetByName(*image, "fillAmount", value);
        EXPECT_FLOAT_EQ(image->fillAmount(), expected) << value;
    }
    // A call by name goes through the registered method rather than the field, and must clamp as
    // well: 7 becomes 1.
    ASSERT_TRUE(InvokeByName(*image, *Registry::Get().Find("Image"), "SetFillAmount", Arg::Float(7.f)));
    EXPECT_EQ(image->fillAmount(), 1.f);
    // NaN compares false with every number, so a clamp built from plain comparisons could let it
    // through. The amount is 1 beforehand, so reading 0 shows that the call took effect.
    image->SetFillAmount(std::nanf(""));
    EXPECT_EQ(image->fillAmount(), 0.f);
}

// One fitting row: the panel's size, the box's size before the frame and the size expected after
// it. The ratio is width divided by height, and the text names the row in failures.
struct FitCase {
    const char* what;
    AspectMode mode;
    float ratio;
    Vector2 parent;
    Vector2 start;
    Vector2 expected;
};

class UiAspectRatioFitterTest : public UiTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(UiAspectRatioFitterTest, SizesTheBoxInLateUpdate) {
    const FitCase& c = GetParam();
    RectTransform* parent = Box("Panel", c.parent);
    RectTransform* box = Box("Picture", c.start, parent);
    auto* fitter = box->gameObject()->AddComponent<AspectRatioFitter>();
    fitter->aspectMode = c.mode;
    fitter->aspectRatio = c.ratio;
    // Setting the mode and ratio must not resize the box by itself; the step below does that.
    EXPECT_TRUE(ApproxEqual(box->size, c.start)) << "nothing before the frame";
    runtime.Step(0.02);
    EXPECT_TRUE(ApproxEqual(box->size, c.expected, 1e-3f)) << c.what << ": " << box->size;
}

// Fitting takes the largest size inside the panel, enveloping the smallest that covers it. At
// ratio 0.5 in 800x400, full height gives 200x400, which fits, while full width gives 800x1600,
// which covers. At ratio 4 the roles swap: 800x200 fits and 1600x400 covers. A zero ratio cannot
// be divided by, so the start size must survive.
INSTANTIATE_TEST_SUITE_P(Ui, UiAspectRatioFitterTest, ::testing::Values(
    FitCase{"none", AspectMode::None, 2.f, {800, 400}, {100, 100}, {100, 100}},
    FitCase{"width controls height", AspectMode::WidthControlsHeight, 2.f, {800, 400}, {300, 10}, {300, 150}},
    FitCase{"height controls width", AspectMode::HeightControlsWidth, 0.5f, {800, 400}, {1, 300}, {150, 300}},
    FitCase{"fit a tall picture in a wide panel", AspectMode::FitInParent, 0.5f, {800, 400}, {1, 1}, {200, 400}},
    FitCase{"fit a wide picture in a wide panel", AspectMode::FitInParent, 4.f, {800, 400}, {1, 1}, {800, 200}},
    FitCase{"envelop with a tall picture", AspectMode::EnvelopeParent, 0.5f, {800, 400}, {1, 1}, {800, 1600}},
    FitCase{"envelop with a wide picture", AspectMode::EnvelopeParent, 4.f, {800, 400}, {1, 1}, {1600, 400}},
    FitCase{"ratio of zero changes nothing", AspectMode::FitInParent, 0.f, {800, 400}, {7, 9}, {7, 9}}),
    test::CaseName());

TEST_F(UiTest, FitterWithoutAParentBoxFitsTheScreen) {
    RectTransform* box = Box("Feed", {1, 1});
    auto* fitter = box->gameObject()->AddComponent<AspectRatioFitter>();
    fitter->aspectMode = AspectMode::EnvelopeParent;
    // With no parent box the 1280x720 screen is the area to cover. Full height would give a width
    // of only 960, so the width decides: 1280 / (4/3) = 960 high.
    fitter->aspectRatio = 4.f / 3.f;
    runtime.Step(0.02);
    EXPECT_TRUE(ApproxEqual(box->size, {1280.f, 960.f}, 1e-3f)) << box->size;
}

TEST_F(UiTest, RatioSetDuringUpdateShowsInTheSameFrame) {
    RectTransform* box = Box("Feed", {640, 1});
    auto* fitter = box->gameObject()->AddComponent<AspectRatioFitter>();
    fitter->aspectMode = AspectMode::WidthControlsHeight;
    auto* feed = box->gameObject()->AddComponent<test::Scripted>();
    float feedRatio = 1.f;
    // The feed is added after the fitter, so the new ratio reaches the box in the same frame only
    // because the fitter waits for the late update. The variable is captured by reference, so
    // changing it between steps is enough: 640 / 1 = 640, then 640 / (16/9) = 360.
    feed->onUpdate = [&](test::Scripted&) { fitter->aspectRatio = feedRatio; };
    runtime.Step(0.02);
    EXPECT_FLOAT_EQ(box->size.y, 640.f);
    feedRatio = 16.f / 9.f;
    runtime.Step(0.02);
    EXPECT_FLOAT_EQ(box->size.y, 360.f);
}

TEST_F(UiTest, BoxesAreLaidOutInTheirParentFromAnchorAndPivot) {
    GameObject* canvasObject = runtime.CreateGameObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    auto* canvasBox = canvasObject->AddComponent<RectTransform>();
    EXPECT_TRUE(ApproxEqual(canvasBox->rectSize(), {1280, 720})) << "a screen-space canvas covers the screen";
    RectTransform* button = Box("Button", {200, 100}, canvasBox);
    button->anchor = {1, 0};  // bottom right
    button->pivot = {1, 0};
    button->anchoredPosition = {-10, 20};
    // The anchor picks the parent's corner (1280, 0), and the offset moves it to (1270, 20). The
    // pivot puts the box's own bottom-right corner there, so its left edge is at 1270 - 200 =
    // 1070.
    EXPECT_TRUE(ApproxEqual(button->rectInParent(), {1280 - 10 - 200, 20, 200, 100}));
    RectTransform* label = Box("Label", {50, 50}, button);
    // The leftover space is split evenly: (200 - 50) / 2 = 75 and (100 - 50) / 2 = 25.
    EXPECT_TRUE(ApproxEqual(label->rectInParent(), {75, 25, 50, 50}));  // centred by default

    canvasObject->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    // In world space the canvas box's own size counts instead of the screen's, and children must
    // see that change.
    canvasBox->size = {2, 1};
    EXPECT_TRUE(ApproxEqual(button->parentSize(), {2, 1}));
}

TEST_F(UiTest, UiComesFromContentByItsSettingNames) {
    content.Write("textures/stereo.json", R"({ "width": 1024, "height": 512 })");
    // The explicit length is needed because the literal contains zero bytes, where a plain C
    // string would end. The 24 bytes run from the PNG signature through the width of 8 and height
    // of 4 in the header, with no pixel data.
    content.Write("pics/dot.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x04", 24));
    // The camera and the raw image name the same texture path, and the canvas refers to its camera
    // by object name and component type. The checks below rely on both links.
    content.Scene("Menu", R"({ "name": "Menu", "objects": [
        { "name": "Eye", "components": [ { "type": "Camera", "targetTexture": { "asset": "textures/stereo.json" } } ] },
        { "name": "Canvas", "components": [
            { "type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": { "ref": "Eye", "component": "Camera" },
              "sortingOrder": 3 },
            { "type": "RectTransform", "size": [800, 600] } ],
          "children": [
            { "name": "Reticle", "components": [
                { "type": "RectTransform", "size": [64, 64], "anchor": [0.5, 0.5] },
                { "type": "Image", "sprite": { "asset": "pics/dot.png" }, "imageType": "Filled", "fillAmount": 0,
                  "color": [1, 1, 1, 0.5], "raycastTarget": false, "enabled": false } ] },
            { "name": "View", "components": [
                { "type": "RawImage", "texture": { "asset": "textures/stereo.json" }, "uvRect": [0, 0, 0.5, 1] },
                { "type": "RectTransform", "anchor": [0, 1] },
                { "type": "AspectRatioFitter", "aspectRatio": 2, "aspectMode": "HeightControlsWidth" } ] },
            { "name": "Title", "components": [
                { "type": "Text", "text": "Choose a book", "fontSize": 32, "alignment": "MiddleCenter" } ] } ] } ] })");
    runtime.scenes().LoadSceneNow("Menu");

    auto* canvas = GameObject::Find("Canvas")->GetComponent<Canvas>();
    EXPECT_EQ(canvas->renderMode, RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->worldCamera.get(), GameObject::Find("Eye")->GetComponent<Camera>());
    EXPECT_EQ(canvas->sortingOrder, 3);

    auto* reticle = GameObject::Find("Canvas/Reticle")->GetComponent<Image>();
    EXPECT_EQ(reticle->type, ImageType::Filled);
    // A new image starts at 1, so 0 can only have come from the scene.
    EXPECT_EQ(reticle->fillAmount(), 0.f);
    EXPECT_EQ(reticle->sprite->texture->width(), 8);
    EXPECT_FALSE(reticle->raycastTarget);
    EXPECT_FALSE(reticle->enabled());
    EXPECT_EQ(reticle->color.a, 0.5f);

    // The camera's target and the raw image's texture are one object, so the view shows the render.
    auto* view = GameObject::Find("Canvas/View")->GetComponent<RawImage>();
    EXPECT_EQ(view->texture, GameObject::Find("Eye")->GetComponent<Camera>()->targetTexture);
    EXPECT_TRUE(ApproxEqual(view->uvRect, {0, 0, 0.5f, 1}));
    runtime.Step(0.02);
    // The scene gives this box no size, so the height of 100 is its default. The fitter keeps that
    // height and sets the width to 100 * 2 = 200.
    EXPECT_TRUE(ApproxEqual(view->GetComponent<RectTransform>()->size, {200, 100}));

    auto* title = GameObject::Find("Canvas/Title")->GetComponent<Text>();
    EXPECT_EQ(title->text, "Choose a book");
    EXPECT_EQ(title->alignment, TextAlignment::MiddleCenter);

    // Every drawn UI element is a Graphic.
    const TypeInfo& graphic = *Registry::Get().Find("Graphic");
    // The lookup uses the base type's registry entry, so it must find Image, RawImage and Text
    // alike, even though the reticle's image is disabled.
    for (const char* path : {"Canvas/Reticle", "Canvas/View", "Canvas/Title"})
        EXPECT_NE(GameObject::Find(path)->GetComponent(graphic), nullptr) << path;
}

}  // namespace
}  // namespace lp

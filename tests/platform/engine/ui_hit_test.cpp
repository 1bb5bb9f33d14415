#include "platform/engine/ui/ui_hit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// On a 1280x720 screen: a back canvas with a 400x200 panel in the middle, holding a button at
// its lower-left corner under a label that lets hits through; a front canvas (earlier in the
// file, but sorted over) with a box in the top-right corner; a world-space panel; and an
// inactive full-screen cover.
constexpr const char* kScene = R"({ "name": "Ui", "objects": [
    { "name": "Front", "components": [ { "type": "Canvas", "sortingOrder": 1 } ], "children": [
        { "name": "Corner", "components": [
            { "type": "RectTransform", "size": [100, 100], "anchor": [1, 1], "pivot": [1, 1] }, { "type": "Image" } ] } ] },
    { "name": "Back", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Panel", "components": [ { "type": "RectTransform", "size": [400, 200] }, { "type": "Image" } ], "children": [
            { "name": "Ok", "components": [
                { "type": "RectTransform", "size": [100, 50], "anchor": [0, 0], "pivot": [0, 0], "anchoredPosition": [10, 10] },
                { "type": "Image" }, { "type": "Button" } ] },
            { "name": "Label", "components": [
                { "type": "RectTransform", "size": [100, 50], "anchor": [0, 0], "pivot": [0, 0], "anchoredPosition": [10, 10] },
                { "type": "Text", "text": "OK", "raycastTarget": false } ] },
            { "name": "Field", "components": [
                { "type": "RectTransform", "size": [200, 40], "anchor": [1, 1], "pivot": [1, 1] }, { "type": "InputField" } ] } ] },
        { "name": "Cover", "active": false, "components": [ { "type": "Image" } ] } ] },
    { "name": "Sign", "components": [ { "type": "Canvas", "renderMode": "WorldSpace" } ], "children": [
        { "name": "Board", "components": [ { "type": "Image" } ] } ] } ] })";

class UiHitTest : public ::testing::Test {
protected:
    UiHitTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        runtime.screen().width = 1280;
        runtime.screen().height = 720;
        content.Scene("Ui", kScene);
        runtime.scenes().LoadSceneNow("Ui");
    }
    std::string NameAt(float x, float y) {
        GameObject* hit = UiElementAt({x, y});
        return hit ? hit->name : "(none)";
    }
    GameObject& Find(const std::string& path) {
        GameObject* found = nullptr;
        runtime.ForEachRoot([&](GameObject* root) {
            const size_t cut = path.find('/');
            if (root->name != path.substr(0, cut)) return;
            found = cut == std::string::npos ? root : root->transform()->Find(path.substr(cut + 1))->gameObject();
        });
        return *found;
    }

    test::TempContent content;
    Runtime runtime;
};

TEST_F(UiHitTest, ThePointerHitsTheTopMostElementThatTakesHits) {
    const struct {
        float x, y;
        const char* expected;
    } cases[] = {
        {500, 300, "Ok"},          // under the label, which lets hits through
        {449, 300, "Panel"},       // just left of the button
        {460, 440, "Panel"},       // the panel's top-left, clear of the field
        {830, 450, "Field"},       // the field in the panel's top-right corner
        {1200, 700, "Corner"},     // the front canvas
        {100, 100, "(none)"},      // the back canvas itself is no target; the cover is inactive
        {640, -1, "(none)"},       // off the screen
    };
    for (const auto& c : cases) EXPECT_EQ(NameAt(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F(UiHitTest, BoxesFollowTheScreenAndTheRectTransforms) {
    EXPECT_EQ(ScreenBox(Find("Back/Panel/Ok")), (Vector4{450, 270, 100, 50}));
    EXPECT_EQ(ScreenBox(Find("Back/Cover")), (Vector4{0, 0, 1280, 720}));  // no RectTransform: its parent's box
    EXPECT_EQ(ScreenBox(Find("Sign/Board")), std::nullopt);

    runtime.screen().width = 800;
    runtime.screen().height = 600;
    EXPECT_EQ(ScreenBox(Find("Back/Panel/Ok")), (Vector4{210, 210, 100, 50}));
    EXPECT_EQ(NameAt(750, 550), "Corner");

    Find("Front").SetActive(false);
    EXPECT_EQ(NameAt(750, 550), "(none)");
    Find("Back/Cover").SetActive(true);
    EXPECT_EQ(NameAt(250, 230), "Cover");  // later siblings are drawn over the panel
}

}  // namespace
}  // namespace lp

// Drag events: only a press that begins over the element drags it (not one that starts beside it
// and slides on, nor one on a button over it); the first movement begins the drag, each later
// one moves it, the release ends it; a world-space element is hit through the main camera.
#include "platform/engine/ui/drag_trigger.h"

#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// On a 1280x720 screen: a 200x200 sticker in the middle of a screen canvas with a button over
// its lower-left quarter; a world canvas whose 2x2-unit board an orthographic camera sees in
// the middle of the screen's right half.
constexpr const char* kScene = R"({ "name": "Drags", "objects": [
    { "name": "Camera", "tag": "MainCamera", "transform": { "position": [0, 0, -10] },
      "components": [ { "type": "Camera", "orthographic": true, "orthographicSize": 3.6 } ] },
    { "name": "Screen", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Sticker", "components": [ { "type": "RectTransform", "size": [200, 200] }, { "type": "Image" }, { "type": "DragTrigger" } ] },
        { "name": "Button", "components": [
            { "type": "RectTransform", "size": [100, 100], "anchoredPosition": [-50, -50] }, { "type": "Image" }, { "type": "Button" } ] } ] },
    { "name": "World", "transform": { "position": [3.2, 0, 0], "scale": [0.01, 0.01, 0.01] },
      "components": [ { "type": "Canvas", "renderMode": "WorldSpace" }, { "type": "RectTransform", "size": [400, 400] } ],
      "children": [ { "name": "Board", "components": [ { "type": "RectTransform", "size": [200, 200] }, { "type": "Image" }, { "type": "DragTrigger" } ] } ] } ] })";

class DragTriggerTest : public ::testing::Test {
protected:
    DragTriggerTest() : runtime(RuntimeOptions{content.root(), content.data()}) {
        runtime.screen().width = 1280;
        runtime.screen().height = 720;
        content.Scene("Drags", kScene);
        runtime.scenes().LoadSceneNow("Drags");
        for (const char* path : {"Screen/Sticker", "World/Board"}) {
            auto* trigger = GameObject::Find(path)->GetComponent<DragTrigger>();
            Counts& c = counts[trigger];
            trigger->onBeginDrag.AddListener([&c] { ++c.begun; });
            trigger->onDrag.AddListener([&c] { ++c.moved; });
            trigger->onEndDrag.AddListener([&c] { ++c.ended; });
        }
    }
    struct Counts {
        int begun = 0, moved = 0, ended = 0;
        bool operator==(const Counts&) const = default;
    };
    Counts& Of(const char* path) { return counts[GameObject::Find(path)->GetComponent<DragTrigger>()]; }
    void Pointer(float x, float y, bool down) {
        runtime.input().SetMousePosition({x, y, 0});
        runtime.input().SetMouseButton(0, down);
        runtime.Step(1.0 / 60);
    }

    test::TempContent content;
    Runtime runtime;
    std::map<DragTrigger*, Counts> counts;
};

TEST_F(DragTriggerTest, APressOnTheElementBeginsMovesAndEndsADrag) {
    Pointer(690, 400, true);  // upper right of the sticker, clear of the button
    Pointer(690, 400, true);
    EXPECT_EQ(Of("Screen/Sticker"), (Counts{0, 0, 0})) << "held still: no drag yet";
    Pointer(700, 420, true);
    Pointer(720, 440, true);
    EXPECT_EQ(Of("Screen/Sticker"), (Counts{1, 2, 0}));
    Pointer(720, 440, false);
    EXPECT_EQ(Of("Screen/Sticker"), (Counts{1, 2, 1}));
}

TEST_F(DragTriggerTest, APressBesideItOrOnAButtonOverItDragsNothing) {
    Pointer(100, 100, true);  // beside it, then slid on
    Pointer(640, 380, true);
    Pointer(660, 400, true);
    Pointer(660, 400, false);
    Pointer(600, 320, true);  // on the button
    Pointer(620, 330, true);
    Pointer(620, 330, false);
    EXPECT_EQ(Of("Screen/Sticker"), (Counts{0, 0, 0}));
}

TEST_F(DragTriggerTest, AWorldElementIsHitThroughTheMainCamera) {
    // 100 pixels a unit: the board spans 1 unit either side of x 3.2, the screen's x 960.
    Pointer(1000, 380, true);
    Pointer(1010, 380, true);
    Pointer(1010, 380, false);
    EXPECT_EQ(Of("World/Board"), (Counts{1, 1, 1}));
    Pointer(1100, 380, true);  // past its edge at 1060
    Pointer(1090, 380, true);
    Pointer(1090, 380, false);
    EXPECT_EQ(Of("World/Board"), (Counts{1, 1, 1}));
}

}  // namespace
}  // namespace lp

// The VR doorways with a signed-in child: a click turns the page off, leaves the step with the
// floating recorder for the VR scene to book, hands over a film or a lab data set and loads the
// scene; a door without a recorder records nothing, one without a film keeps the earlier film.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/account/account_fixture.h"
#include "app/account/record_progress.h"
#include "app/account/record_progress_assist.h"
#include "app/ar/experiences/vr_launch_experience.h"
#include "app/interaction/interactive_vr.h"
#include "app/interaction/interactive_vr_lab.h"
#include "app/vr/lab_vr_data.h"
#include "app/vr/scene_hand_over.h"
#include "app/vr/stereo_vr_helper.h"
#include "platform/media/video_clip.h"
#include "support/media_files.h"

namespace lp {
namespace {

// Another experience of the page, to see the door turn the whole page off.
class Neighbour : public PageExperience {
public:
    int turnedOff = 0;

protected:
    void TurnOnExperienceBehavior() override {}
    void TurnOffExperienceBehavior() override { ++turnedOff; }
    void ResetExperienceBehavior() override {}
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override {}
};

class VRLaunchItemsTest : public test::AccountTest {
protected:
    void SetUp() override {
        test::UseDummyAudioUnlessSet();
        RememberParentWithChildren({"Ada"});
        LoadScreen();
        Settle();
        ASSERT_EQ(ParentData::state().childDocumentId, "C1");
        content.Scene("Room", R"({ "name": "Room", "objects": [ { "name": "Inside" } ] })");
        test::MakeClip(content.root() / "clips" / "film.mp4", 0.5, 32, 32, 8, false);
        content.Write("labs/comet.json", R"({ "videoClip": { "asset": "clips/film.mp4" }, "introDelay": 1.5 })");
    }

    // A page object holding `Kind` and a Neighbour, inactive until its doors are built.
    template <class Kind>
    Kind* Page() {
        GameObject* page = runtime.CreateGameObject("Page");
        page->SetActive(false);
        neighbour = page->AddComponent<Neighbour>();
        return page->AddComponent<Kind>();
    }
    template <class Door>
    Door* AddDoor(PageExperience* page, const std::string& name, const char* step) {
        GameObject* object = runtime.CreateGameObject(name);
        object->transform()->SetParent(page->transform(), false);
        runtime.CreateGameObject("Outline")->transform()->SetParent(object->transform(), false);
        if (step) {
            auto* recorder = object->AddComponent<RecordProgress>();
            recorder->appName = test::kAppName;
            recorder->expName = "Comets";
            recorder->stepNum = step;
        }
        auto* door = object->AddComponent<Door>();
        door->vrScene = "Room";
        return door;
    }
    std::string FloatingStep() const {
        const RecordProgress* floater = RecordProgressAssist::instance()->floatingRecorder();
        return floater ? floater->stepNum : "(none)";
    }
    void StepUntilScene(const std::string& scene) {
        for (int i = 0; i < 20 && runtime.scenes().activeSceneName() != scene; ++i) runtime.Step(0.05);
    }

    Neighbour* neighbour = nullptr;
};

TEST_F(VRLaunchItemsTest, AFilmDoorLeavesItsStepForLaterAndAPlainDoorKeepsTheEarlierFilm) {
    auto* page = Page<VRExperience>();
    auto* film = AddDoor<InteractiveVR>(page, "Film", "Tail");
    const auto clip = runtime.assets().Load<VideoClip>("clips/film.mp4");
    film->videoClip = clip;
    auto* plain = AddDoor<InteractiveVR>(page, "Plain", nullptr);
    plain->vrScene = "Elsewhere";
    page->gameObject()->SetActive(true);
    ASSERT_EQ(page->items().size(), 2u);
    page->TurnOnExperience();
    EXPECT_TRUE(film->gameObject()->activeSelf());

    film->Clicked();
    EXPECT_FALSE(film->gameObject()->activeSelf());
    EXPECT_EQ(neighbour->turnedOff, 1);
    EXPECT_EQ(page->vrScene, "Room");
    EXPECT_EQ(InteractiveVR::labVideo(), clip);
    EXPECT_EQ(FloatingStep(), "Tail");
    // No transition effect and no fade in this scene: the hand-off goes on at once.
    EXPECT_FALSE(StereoVRHelper::transitioning()) << "cleared just before the scene loads";
    StepUntilScene("Room");
    EXPECT_EQ(runtime.scenes().activeSceneName(), "Room");
    EXPECT_EQ(DocumentOf("AppExpProgress"), nullptr) << "booked by the VR scene once it has played, not here";

    // Back on a page (the doors above went with their scene): a plain door records nothing and
    // leaves the film handed over before.
    auto* again = Page<VRExperience>();
    auto* plainAgain = AddDoor<InteractiveVR>(again, "Plain", nullptr);
    plainAgain->vrScene = "Elsewhere";
    again->gameObject()->SetActive(true);
    RecordProgressAssist::instance()->floatingRecorder()->stepNum = "earlier";
    plainAgain->Clicked();
    EXPECT_EQ(again->vrScene, "Elsewhere");
    EXPECT_EQ(InteractiveVR::labVideo(), clip);
    EXPECT_EQ(FloatingStep(), "earlier");
}

TEST_F(VRLaunchItemsTest, ALabDoorHandsItsDataSetOver) {
    auto* page = Page<VRExperienceLab>();
    auto* lab = AddDoor<InteractiveVRLab>(page, "Lab", "Comet");
    const auto data = runtime.assets().Load<LabVRData>("labs/comet.json");
    lab->labVRData = data;
    AddDoor<InteractiveVR>(page, "NotALabDoor", nullptr);
    page->gameObject()->SetActive(true);
    ASSERT_EQ(page->items().size(), 1u) << "a lab page holds lab doors only";

    lab->Clicked();
    EXPECT_EQ(FloatingStep(), "Comet");
    StepUntilScene("Room");
    EXPECT_EQ(runtime.scenes().activeSceneName(), "Room");
    ASSERT_EQ(SceneHandOver::labVRData(), data) << "kept after the door went with its scene";
    EXPECT_EQ(SceneHandOver::labVRData()->VideoClip()->path, "clips/film.mp4");
    EXPECT_EQ(SceneHandOver::labVRData()->IntroDelay(), 1.5f);
    EXPECT_EQ(InteractiveVR::labVideo(), nullptr);
}

TEST_F(VRLaunchItemsTest, APageWithoutDoorsGoesAsSoonAsItIsTurnedOn) {
    auto* page = Page<VRExperience>();
    page->vrScene = "Room";
    page->gameObject()->SetActive(true);
    page->TurnOnExperience();
    EXPECT_NE(runtime.scenes().activeSceneName(), "Room") << "loaded at the next frame's start";
    StepUntilScene("Room");
    EXPECT_EQ(runtime.scenes().activeSceneName(), "Room");
}

}  // namespace
}  // namespace lp

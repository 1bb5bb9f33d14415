// The shell's small helpers: a scene object's children as a list, and the camera that becomes
// the floating head only when there is none yet.
#include "app/shell/helper_methods.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/shell/camera_is_good.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Builds small object trees in code and compares the child lists that come back. The fixture's
// Child creates an object and attaches it to a parent, so the order of the calls is the order of
// the children. The camera test stands outside the fixture because it needs a new runtime for each
// case.
class ShellHelpersTest : public ::testing::Test {
protected:
    ShellHelpersTest() : runtime(RuntimeOptions{content.root(), content.data()}) {}
    GameObject* Child(const char* name, GameObject* parent) {
        GameObject* child = runtime.CreateGameObject(name);
        child->transform()->SetParent(parent->transform(), false);
        return child;
    }
    // Comes before runtime, which is constructed from its folders.
    test::TempContent content;
    Runtime runtime;
};

TEST_F(ShellHelpersTest, GetChildrenListsTheDirectChildrenInOrderInactiveOnesIncluded) {
    GameObject* parent = runtime.CreateGameObject("Parent");
    GameObject* first = Child("First", parent);
    GameObject* second = Child("Second", parent);
    second->SetActive(false);
    // Sits one level too deep, so it would show up in the result if the listing were recursive.
    Child("Grandchild", first);
    EXPECT_THAT(HelperMethods::GetChildren(parent), ::testing::ElementsAre(first, second));
    // The grandchild has no children; this and the null parent below both give an empty list.
    EXPECT_THAT(HelperMethods::GetChildren(first->transform()->GetChild(0)->gameObject()), ::testing::IsEmpty());
    EXPECT_THAT(HelperMethods::GetChildren(nullptr), ::testing::IsEmpty());
}

TEST(CameraIsGoodTest, AHeadUserCameraBecomesTheFloatingHeadOnlyWhenThereIsNone) {
    const struct {
        const char* tag;
        bool floatingHeadExists;
        const char* after;
    } cases[] = {{"HeadUser", false, "FloatingHead"}, {"HeadUser", true, "HeadUser"}, {"MainCamera", false, "MainCamera"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.floatingHeadExists ? " beside a floating head" : " alone"));
        test::TempContent folder;
        Runtime fresh(RuntimeOptions{folder.root(), folder.data()});
        if (c.floatingHeadExists) fresh.CreateGameObject("Head")->tag = "FloatingHead";
        GameObject* camera = fresh.CreateGameObject("Camera");
        // Kept inactive while the tag and the component are set, so that the component first runs
        // at SetActive(true), with the tag in place.
        camera->SetActive(false);
        camera->tag = c.tag;
        camera->AddComponent<CameraIsGood>();
        camera->SetActive(true);
        // Checked without stepping a frame: the tag changes during activation itself.
        EXPECT_EQ(camera->tag, c.after);
    }
}

}  // namespace
}  // namespace lp

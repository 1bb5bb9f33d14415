// `lumipage types`: what each setting takes and does, from the registrations, and a description
// for everything the demo book uses, so an author reading its scenes can look each setting up.
#include "tools/types_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/engine/json_text.h"
#include "platform/engine/registry.h"

namespace lp::tools {
namespace {

using ::testing::HasSubstr;

// Checks whole lines of text, with their two-space indent and final newline, so a change in the
// layout of DescribeType's output shows up here as well as a change in a registration.
TEST(TypesCommandTest, ShowsEachSettingsValueDefaultWhatItNamesAndWhatItDoes) {
    std::ostringstream out;
    ASSERT_EQ(DescribeType("InteractiveImage", out), 0);
    const std::string text = out.str();
    EXPECT_THAT(text, HasSubstr("InteractiveImage : InteractiveItem\n  A hidden picture of an ImageExperience"));
    EXPECT_THAT(text, HasSubstr("  setting audioName = \"\"  (text, an audio item's name)\n"
                                "          the audio item played as it fades in\n"));
    EXPECT_THAT(text, HasSubstr("  setting image = null  (reference to a SpriteRenderer {\"ref\": path})\n"));
    EXPECT_THAT(text, HasSubstr("  setting fadeTime = 1.0  (number)\n"));
    EXPECT_THAT(text, HasSubstr("  setting enabled = true  (true or false)\n"));  // from the base

    std::ostringstream director;
    ASSERT_EQ(DescribeType("PlayableDirector", director), 0);
    EXPECT_THAT(director.str(), HasSubstr("  setting playableAsset = null  (asset {\"asset\": path}: timeline (.timeline.json))\n"));
    EXPECT_THAT(director.str(), HasSubstr("  setting wrapMode = null  (one of none, hold, loop, or null for the timeline's own)\n"));
}

TEST(TypesCommandTest, AnUnknownTypeNamesTheNearestOne) {
    std::ostringstream out;
    EXPECT_EQ(DescribeType("InteractiveAudo", out), 2);
    // The message goes to the same stream as a normal description; the exit code of 2 tells the
    // two apart.
    EXPECT_THAT(out.str(), HasSubstr("unknown type \"InteractiveAudo\" (did you mean \"InteractiveAudio\"?)"));
}

// Every component type the demo's scenes use, with every setting it has, is described.
TEST(TypesCommandTest, EverythingTheDemoBookUsesIsDescribed) {
    // A set, so a type used in many scenes is looked up and reported once.
    std::set<std::string> used;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content/demo/scenes")) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const Json scene = ParseJsonText(text, entry.path().string());
        // Objects still to visit. The pointers lead into scene, which is not changed and lives
        // until the end of this pass of the loop.
        std::vector<const Json*> objects;
        for (const Json& o : scene["objects"]) objects.push_back(&o);
        while (!objects.empty()) {
            // The reference is to the JSON object and not to the vector's slot, so it stays good
            // after pop_back and while children are pushed.
            const Json& object = *objects.back();
            objects.pop_back();
            if (object.contains("components"))
                for (const Json& c : object["components"]) used.insert(c["type"].get<std::string>());
            if (object.contains("children"))
                for (const Json& child : object["children"]) objects.push_back(&child);
        }
    }
    // Added by hand, so it is checked even if no scene lists it among its components.
    used.insert("Transform");
    // Guards against passing on nothing: if the walk found no components, the loop below would
    // have almost nothing to check. At least 11 types are needed.
    ASSERT_GT(used.size(), 10u);
    std::vector<std::string> undescribed;
    for (const std::string& name : used) {
        const TypeInfo* type = Registry::Get().Find(name);
        // Must stop the test, as type is dereferenced next.
        ASSERT_NE(type, nullptr) << name;
        if (type->description.empty()) undescribed.push_back(name);
        // Fields that are not marked authored may go without a description. Gaps are collected as
        // Type or Type.field, so one failure lists them all.
        for (const FieldInfo* field : type->AllFields())
            if (field->authored && field->description.empty()) undescribed.push_back(name + "." + field->name);
    }
    EXPECT_THAT(undescribed, ::testing::IsEmpty());
}

}  // namespace
}  // namespace lp::tools

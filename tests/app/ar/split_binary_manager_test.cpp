/*
 * Checks how a SplitBinaryManager copies tracker files from the content folder to the data folder
 * and then loads the next scene. Each test writes its source files first and then calls Run, which
 * writes the scenes, creates the runtime and steps it long enough for the copying to finish or
 * fail. Success shows in the copied bytes and the active scene. A failure leaves the first scene
 * active, with its reason in the text objects.
 */
#include "app/ar/split_binary_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/engine/runtime.h"
#include "platform/engine/render/text_mesh.h"
#include "support/temp_content.h"

namespace lp {
namespace {

constexpr double kDt = 1.0 / 60;

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened gives an
// empty string and no exception, so a missing copy fails the comparison.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Staging : public ::testing::Test {
protected:
    // names is pasted into the scene as it stands, so it must be a complete JSON array with its
    // brackets and quotes.
    void Run(const std::string& names) {
        content_.Scene("Stage", R"({ "name": "Stage", "objects": [
            { "name": "Stager", "components": [ { "type": "SplitBinaryManager", "sceneName": "Next", "dataFileName": )" + names + R"(,
                "uriText": { "ref": "Uri", "component": "TextMesh" }, "targetFilePathText": { "ref": "Target", "component": "TextMesh" },
                "errorText": { "ref": "Error", "component": "TextMesh" } } ] },
            { "name": "Uri", "components": [ { "type": "TextMesh" } ] },
            { "name": "Target", "components": [ { "type": "TextMesh" } ] },
            { "name": "Error", "components": [ { "type": "TextMesh" } ] } ] })");
        content_.Scene("Next", R"({ "name": "Next", "objects": [] })");
        // Created here and not with the fixture, so that the test's own files are written before
        // the runtime exists.
        runtime_ = std::make_unique<Runtime>(RuntimeOptions{content_.root(), content_.data(), 1, false, true});
        runtime_->scenes().LoadSceneNow("Stage");
        // Twenty frames, a third of a second, are the whole allowance for copying and changing
        // scene.
        for (int i = 0; i < 20; ++i) runtime_->Step(kDt);
    }
    // Works only while Stage is the active scene: the lookup is not checked for null, and Next has
    // no such objects.
    std::string Text(const char* object) { return GameObject::Find(object)->GetComponent<TextMesh>()->text; }

    test::TempContent content_;
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(Staging, CopiesEveryDataAndIndexFileInOrderThenLoadsTheScene) {
    for (const char* file : {"tracker/N1.dat", "tracker/N1.xml", "tracker/N2.dat", "tracker/N2.xml"})
        content_.Write(file, std::string("bytes of ") + file);
    // An old copy is already in place and must be overwritten, not kept.
    content_.Write("data/tracker/N1.dat", "stale");
    Run(R"(["N1", "N2"])");
    for (const char* file : {"tracker/N1.dat", "tracker/N1.xml", "tracker/N2.dat", "tracker/N2.xml"})
        EXPECT_EQ(Read(content_.data() / file), std::string("bytes of ") + file);
    EXPECT_EQ(runtime_->scenes().activeSceneName(), "Next");
    EXPECT_EQ(runtime_->log().Lines()[0].text, "Application Persistent Data Path: " + content_.data().string());
    EXPECT_EQ(runtime_->log().Lines()[1].text, "ANDROID");
}

TEST_F(Staging, AFailingFileStopsTheRestAndShowsWhy) {
    content_.Write("tracker/N1.dat", "1");
    content_.Write("tracker/N1.xml", "2");
    // This file does exist, so its absence from the data folder later shows that the copying
    // stopped at N2.dat and that the .dat goes before the .xml.
    content_.Write("tracker/N2.xml", "4");  // N2.dat is missing
    Run(R"(["N1", "N2"])");
    EXPECT_TRUE(std::filesystem::exists(content_.data() / "tracker/N1.xml"));
    EXPECT_FALSE(std::filesystem::exists(content_.data() / "tracker/N2.xml"));
    EXPECT_EQ(runtime_->scenes().activeSceneName(), "Stage");
    const std::string source = content_.root().string() + "/tracker/N2.dat";
    EXPECT_EQ(Text("Uri"), "uri: " + source);
    EXPECT_EQ(Text("Target"), "targetFilePath: " + content_.data().string() + "/tracker/N2.dat");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(Text("Error").rfind("error: cannot open", 0), 0u) << Text("Error");
    const auto& lines = runtime_->log().Lines();
    ASSERT_GE(lines.size(), 3u);
    // The failure ends the log with three lines, of which the source path is the first and an
    // error the last.
    EXPECT_EQ(lines[lines.size() - 3].text, source);
    EXPECT_EQ(lines.back().level, LogLevel::Error);
}

TEST_F(Staging, ANameThatLeavesTheDataFolderIsAnError) {
    // The path resolves to escape.dat in the content folder, so the source can be found and the
    // error has to come from the check of the name.
    content_.Write("tracker/../escape.dat", "x");
    Run(R"(["../escape"])");
    EXPECT_FALSE(std::filesystem::exists(content_.data() / "escape.dat"));
    EXPECT_EQ(Text("Error"), "error: not a data file name: \"../escape\"");
    EXPECT_EQ(runtime_->scenes().activeSceneName(), "Stage");
}

}  // namespace
}  // namespace lp

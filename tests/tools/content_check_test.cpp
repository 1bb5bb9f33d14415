// `lumipage check`: a small book that works, and one broken way after another, each with the
// problem line it must give; every problem of a scene on a line of its own; the JSON for editors.
#include "tools/content_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/ar/vision/target_tools.h"
#include "support/case_name.h"
#include "support/temp_content.h"
#include "tools/targets_command.h"
#include "tools/tracker_check.h"

namespace lp::tools {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A two-page book that passes: an AR scene whose pages name their targets, sounds, a scene to
// go back to and an intro each, and the menu scene.
const char* kArScene = R"({ "name": "AR", "objects": [
  { "name": "Camera", "components": [ { "type": "Camera" }, { "type": "GazeRaycast" } ] },
  { "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "audio.json" } } ] },
  { "name": "Page1", "components": [
      { "type": "ExtendedTrackableEventHandler", "targetName": "page1", "dataFile": "tracker/Book.xml" },
      { "type": "ExperienceControl", "playableDirector": { "ref": "Page1/Intro", "component": "PlayableDirector" } },
      { "type": "AudioExperience", "enableOnIntroComplete": true } ],
    "children": [
      { "name": "Intro", "components": [ { "type": "PlayableDirector", "playableAsset": { "asset": "timelines/intro.timeline.json" },
                                           "playOnAwake": false } ],
        "children": [ { "name": "Title" } ] },
      { "name": "Bird", "components": [ { "type": "BoxCollider" }, { "type": "InteractiveAudio", "audioID": "Bird" } ] },
      { "name": "Back", "components": [ { "type": "BoxCollider" }, { "type": "ARBackButton", "sceneName": "Menu" } ] } ] },
  { "name": "Page2", "components": [
      { "type": "ExtendedTrackableEventHandler", "targetName": "page2", "dataFile": "tracker/Book.xml" },
      { "type": "ExperienceControl", "playableDirector": { "ref": "Page2/Intro", "component": "PlayableDirector" } } ],
    "children": [
      { "name": "Intro", "components": [ { "type": "PlayableDirector", "playableAsset": { "asset": "timelines/intro.timeline.json" },
                                           "playOnAwake": false } ],
        "children": [ { "name": "Title" } ] } ] } ] })";

// The scene that kArScene's Back button goes to. Its Fade/Overlay object exists in no other scene
// here, which lets a case point at it from AR and get the problem line for a reference across
// scenes. Cases find text in it by exact spelling and spacing, so a change of layout here can
// break their edits.
const char* kMenuScene = R"({ "name": "Menu", "objects": [
  { "name": "Fade", "children": [ { "name": "Overlay" } ] },
  { "name": "Start", "components": [ { "type": "Button", "onClick": [
      { "target": "Fade", "component": "GameObject", "operation": "SetActive", "arg": false } ] } ] } ] })";

// Both pages play this one timeline. The target "Title" is looked up below the object that holds
// the director, so each page's Intro needs a child of that name. One misspelled audio item here
// gives two problem lines, one under Page1/Intro and one under Page2/Intro. The audio track comes
// second, hence /tracks/1/clips/0/item in the expected lines.
const char* kIntro = R"({ "duration": 2, "tracks": [
  { "type": "activation", "target": "Title", "clips": [ { "start": 0, "end": 1.5 } ] },
  { "type": "audio", "clips": [ { "time": 0.5, "item": "Chime" } ] } ] })";

// One sound for each way a name is looked up: Chime is named by the timeline, Bird by the
// InteractiveAudio. Names are matched with their case: "bird" is a problem, with "Bird" as the
// suggestion.
const char* kAudio = R"({ "items": [ { "name": "Chime", "clip": { "asset": "audio/chime.ogg" } },
                                     { "name": "Bird", "clip": { "asset": "audio/bird.ogg" } } ] })";

// The book's made-up pages and their tracker data, made once and copied for each test.
class ContentCheckTest : public ::testing::Test {
protected:
    // GoogleTest runs this once for a suite, not once for a test. BrokenBooks inherits it, so that
    // suite builds its own set again. The asserts are allowed here because the function returns
    // void; one that fails leaves the function at once, with the steps after it undone.
    static void SetUpTestSuite() {
        made_ = new test::TempContent;
        const auto pages = made_->root() / "pages";
        std::filesystem::create_directories(pages);
        // The last argument picks the picture: 0 for page1.png and 1 for page2.png. Tests that
        // need a different picture count on these two not being alike.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(vision::WriteBookPage(pages / ("page" + std::to_string(i + 1) + ".png"), 5, 400, 566, i));
        std::ostringstream quiet;
        // Writes tracker/Book.xml and tracker/Book.dat with one target for each picture, named
        // page1 and page2 like the files; the scenes' targetName values must match those names.
        // Both output streams are the same quiet one, so what the command says shows up only when
        // it fails.
        ASSERT_EQ(BuildTargets({{pages / "page1.png", pages / "page2.png"}, "Book", 190, made_->root() / "tracker"}, quiet, quiet), 0)
            << quiet.str();
        // Made after the pictures by a moment: a checkout's order, not a changed picture.
        const auto dat = made_->root() / "tracker/Book.dat";
        std::filesystem::last_write_time(pages / "page1.png", std::filesystem::last_write_time(dat) + std::chrono::seconds(1));
    }
    static void TearDownTestSuite() { delete made_; }

    void SetUp() override {
        // Tests delete files, write over them and change their times, so each gets its own copy
        // and the shared set stays as it was built. Building the tracker data once and copying it
        // also spares every test that work.
        for (const char* folder : {"pages", "tracker"})
            std::filesystem::copy(made_->root() / folder, content_.root() / folder,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        std::filesystem::create_directories(content_.root() / "audio");
        // Real sound files from the demo content, under the paths that kAudio names. The audio
        // folder has to exist before the copy, since copying a file does not make its parent
        // folder.
        for (const char* sound : {"chime.ogg", "bird.ogg"})
            std::filesystem::copy(std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content/demo/audio" / sound,
                                  content_.root() / "audio" / sound);
        content_.Write("audio.json", kAudio);
        content_.Write("timelines/intro.timeline.json", kIntro);
        content_.Scene("AR", kArScene);
        content_.Scene("Menu", kMenuScene);
    }

    // `from` in `file` becomes `to`; the test fails when it is not there.
    void Edit(const std::string& file, const std::string& from, const std::string& to) {
        // Read as binary so that line ends come through unchanged; some `from` texts run over
        // several lines and must match them to the byte.
        std::ifstream in(content_.root() / file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Takes the first match and leaves later ones alone. The edit of { "name": "Title" } in
        // kArScene therefore lands on Page1's Title, not Page2's, and the expected line names
        // Page1/Intro/Title. A `from` meant for a later place must carry enough text around it to
        // match nowhere earlier.
        const size_t at = text.find(from);
        // Leaves Edit, not the test that called it: the test is marked as failed but goes on, with
        // the file unedited. The lines that fail after it are then a result of this one.
        ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
        text.replace(at, from.size(), to);
        content_.Write(file, text);
    }

    // Returns the command's exit code and adds its output to out_. Nothing empties out_ in
    // between, so a second call in one test would leave both outputs in Lines().
    int Check(bool json = false) { return CheckContent(content_.root(), {json}, out_); }
    // Splits the whole output anew at each call, so it must come after Check(). The line ends are
    // dropped, and no output gives an empty list.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Static, because the suite's set-up runs before any fixture object exists and its result must
    // outlast each of them. It is owned here: made in SetUpTestSuite, deleted in
    // TearDownTestSuite, and read by SetUp in between.
    static inline test::TempContent* made_ = nullptr;
    // GoogleTest makes a new fixture object for each test, so this folder and the output below
    // start fresh every time.
    test::TempContent content_;
    std::ostringstream out_;
};

TEST_F(ContentCheckTest, ABookThatWorksHasNoProblems) {
    EXPECT_EQ(Check(), 0) << out_.str();
    // The full list in order, not just the exit code: a warning also returns 0, so only the
    // missing lines show that there was none.
    EXPECT_THAT(Lines(), ::testing::ElementsAre("scenes/AR.json: ok", "scenes/Menu.json: ok", "2 scenes checked: no problems"));
}

// The data keeps each picture's checksum: a picture copied or checked out after its data, the
// same bytes, is the one the data was made from however new it looks.
TEST_F(ContentCheckTest, APictureOnlyNewerThanItsDataIsNoProblem) {
    // Five minutes past the data file is well clear of any coarse file time. The bytes are
    // untouched, so a check that went by age would warn here and one that goes by checksum does
    // not.
    std::filesystem::last_write_time(content_.root() / "pages/page2.png",
                                     std::filesystem::last_write_time(content_.root() / "tracker/Book.dat") + std::chrono::minutes(5));
    EXPECT_EQ(Check(), 0) << out_.str();
    EXPECT_THAT(Lines(), ::testing::ElementsAre("scenes/AR.json: ok", "scenes/Menu.json: ok", "2 scenes checked: no problems"));
}

// By the checksum the data keeps; without one (or without a picture to read) it cannot say.
TEST_F(ContentCheckTest, MadeFromPictureGoesByTheChecksumTheDataKeeps) {
    // Relies on the targets coming in the order the pictures were given to BuildTargets, so that
    // targets[0] is page1. The size is asserted before the first one is used.
    const auto summary = vision::SummariseDatabase(content_.root() / "tracker/Book.xml", nullptr);
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->targets.size(), 2u);
    const vision::TargetSummary& page1 = summary->targets[0];
    ASSERT_TRUE(page1.pictureCrc);
    // A copy of page1 with its checksum taken out, so that the last case differs from the first in
    // that alone.
    vision::TargetSummary unknown = page1;
    unknown.pictureCrc.reset();
    const auto pages = content_.root() / "pages";
    struct Case {
        const char* what;
        // A reference, not a copy: page1 lives in summary and unknown is a local, and both outlast
        // the array.
        const vision::TargetSummary& target;
        std::filesystem::path picture;
        // Three answers: true for the same picture, false for a different one, and no value when
        // it cannot be told. The last must not turn into false, or a missing picture would be
        // reported as a changed one.
        std::optional<bool> made;
    } cases[] = {
        {"its own picture", page1, pages / "page1.png", true},
        {"another picture", page1, pages / "page2.png", false},
        {"no picture there", page1, pages / "page9.png", std::nullopt},
        {"no checksum kept", unknown, pages / "page1.png", std::nullopt},
    };
    // Compares the optionals themselves: no value equals only no value, so an answer of false
    // where none is expected fails the case.
    for (const Case& c : cases) EXPECT_EQ(MadeFromPicture(c.target, c.picture), c.made) << c.what;
}

// One change to a file under the content folder. An empty `to` cuts the text out, as the case
// without an AudioManager does. The fields are unpacked by position in the test below, so their
// order matters.
struct FileEdit {
    std::string file, from, to;  // an empty `from` writes `to` as the whole file
};

// One row of the table: a working book, what is done to it, and what the check must then say.
struct BrokenBook {
    const char* what;
    std::vector<FileEdit> edits;
    // Runs after the edits with the content folder's path, for what a text edit cannot do:
    // deleting a file or painting a new picture.
    std::function<void(const std::filesystem::path& content)> also;  // may be empty
    std::vector<std::string> lines;  // among the lines printed; "…" stands for the reader's own words
    // 2 as soon as there is one error, 0 when there are only warnings. It covers the whole book,
    // not just the lines listed: the case of the experience away from its controller lists a
    // warning and still expects 2, for the error beside it.
    int exitCode;
};

// GoogleTest finds this by its name and the argument's namespace, and prints the case's words in a
// failure instead of the struct's raw bytes. It has to stay in the same namespace as BrokenBook.
void PrintTo(const BrokenBook& book, std::ostream* out) { *out << book.what; }

// Takes SetUp from ContentCheckTest, so each case begins with the working book and breaks it in
// its own way, whatever the cases before it did.
class BrokenBooks : public ContentCheckTest, public ::testing::WithParamInterface<BrokenBook> {};

TEST_P(BrokenBooks, GiveTheProblemLine) {
    const BrokenBook& book = GetParam();
    // Edits run in the order listed, and a later one sees what an earlier one left: the case that
    // moves Bird to Page2 first cuts it out of Page1, then adds it at the end of the same file. An
    // empty `from` must not reach Edit, where it would match at 0 and put `to` in front of the old
    // text instead of replacing it.
    for (const auto& [file, from, to] : book.edits) {
        if (from.empty()) content_.Write(file, to);
        else Edit(file, from, to);
    }
    if (book.also) book.also(content_.root());
    EXPECT_EQ(Check(), book.exitCode) << out_.str();
    for (const std::string& line : book.lines) {
        // The mark is three bytes long in UTF-8, hence gap + 3. A line such as "…Book.dat: …
        // [/objects/2/components/0/dataFile]" is cut in two at the first mark found: one printed
        // line must both start with the part before it and end with the part after it. So a case
        // can have one mark to a line, and none at its very start as this example shows.
        const size_t gap = line.find("…");
        if (gap == std::string::npos) EXPECT_THAT(Lines(), Contains(line)) << out_.str();
        else
            EXPECT_THAT(Lines(), Contains(AllOf(StartsWith(line.substr(0, gap)), EndsWith(line.substr(gap + 3))))) << out_.str();
    }
}

// The path as Edit takes it, from the content folder; printed lines about this scene begin with
// the same text.
const std::string kAr = "scenes/AR.json";

// The pointers in brackets count from 0 in the file as edited. In kArScene Camera is /objects/0,
// Audio /objects/1 and Page1 /objects/2; the case that cuts Audio out expects Page1 at /objects/1.
// In the same way, Bird's InteractiveAudio is components/1 behind its BoxCollider and components/0
// without it. Adding or moving an object in kArScene therefore means recounting the pointers here.
// Other lines may be printed besides those listed, so a case need not name what its change also
// sets off.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenBooks,
    ::testing::Values(
        BrokenBook{"misspelled type",
                   {{kAr, R"("type": "AudioExperience")", R"("type": "AudioExperiance")"}},
                   {},
                   {R"(scenes/AR.json: error: Page1: unknown component type "AudioExperiance" (did you mean "AudioExperience"?) [/objects/2/components/2/type])"},
                   2},
        BrokenBook{"target not in the tracker data",
                   {{kAr, R"("targetName": "page1")", R"("targetName": "pag1")"}},
                   {},
                   {R"(scenes/AR.json: error: Page1: no target "pag1" in tracker/Book.xml (did you mean "page1"?) [/objects/2/components/0/targetName])",
                    "tracker/Book.xml: warning: page1: no page of the scenes has this target (an ExtendedTrackableEventHandler with "
                    "targetName \"page1\"): finding it shows nothing"},
                   2},
        BrokenBook{"tracker data that is not there",
                   {{kAr, R"("targetName": "page2", "dataFile": "tracker/Book.xml")", R"("targetName": "page2", "dataFile": "tracker/Bok.xml")"}},
                   {},
                   {R"(scenes/AR.json: error: Page2: no tracker data at tracker/Bok.xml (did you mean "tracker/Book.xml"?) [/objects/3/components/0/dataFile])"},
                   2},
        BrokenBook{"damaged tracker data",
                   {{"tracker/Book.dat", "", "not tracker data at all"}},
                   {},
                   {"scenes/AR.json: error: Page1: tracker/Book.dat: … [/objects/2/components/0/dataFile]"},
                   2},
        BrokenBook{"tracker data without its .dat",
                   {},
                   [](const std::filesystem::path& content) { std::filesystem::remove(content / "tracker/Book.dat"); },
                   {"scenes/AR.json: error: Page1: tracker/Book.dat: … [/objects/2/components/0/dataFile]"},
                   2},
        BrokenBook{"page picture changed after its tracker data was made",
                   {},
                   [](const std::filesystem::path& content) {
                       // Picture 2 is neither page1's 0 nor page2's 1, so its checksum matches no
                       // target. The size stays the same, which leaves the picture itself as the
                       // only difference. ASSERT_TRUE fits in the lambda because it returns
                       // nothing.
                       ASSERT_TRUE(vision::WriteBookPage(content / "pages/page2.png", 5, 400, 566, 2));
                   },
                   {"tracker/Book.xml: warning: page2: pages/page2.png is not the picture its tracker data was made from: "
                    "build the data again"},
                   0},
        BrokenBook{"page without its picture",
                   {},
                   [](const std::filesystem::path& content) { std::filesystem::remove(content / "pages/page2.png"); },
                   {"tracker/Book.xml: warning: page2: no picture of it in pages/ (page2.png or .jpg): book print needs the one the "
                    "data was made from"},
                   0},
        BrokenBook{"two pages on one target",
                   {{kAr, R"("targetName": "page2")", R"("targetName": "page1")"}},
                   {},
                   {R"(scenes/AR.json: error: Page2: "page1" is the target of Page1 too: the tracker shows only that page for it [/objects/3/components/0/targetName])"},
                   2},
        BrokenBook{"misspelled scene name",
                   {{kAr, R"("sceneName": "Menu")", R"("sceneName": "Manu")"}},
                   {},
                   {R"(scenes/AR.json: error: Page1/Back: no scene "Manu" (scenes/Manu.json) (did you mean "Menu"?) [/objects/2/children/2/components/1/sceneName])"},
                   2},
        BrokenBook{"misspelled audio item in a timeline",
                   {{"timelines/intro.timeline.json", R"("item": "Chime")", R"("item": "Chim")"}},
                   {},
                   {R"(scenes/AR.json: error: Page1/Intro: timelines/intro.timeline.json: at /tracks/1/clips/0/item: no audio item "Chim" in audio.json (did you mean "Chime"?) [/objects/2/children/0/components/0/playableAsset])",
                    R"(scenes/AR.json: error: Page2/Intro: timelines/intro.timeline.json: at /tracks/1/clips/0/item: no audio item "Chim" in audio.json (did you mean "Chime"?) [/objects/3/children/0/components/0/playableAsset])"},
                   2},
        BrokenBook{"misspelled audio item of an item",
                   {{kAr, R"("audioID": "Bird")", R"("audioID": "bird")"}},
                   {},
                   {R"(scenes/AR.json: error: Page1/Bird: no audio item "bird" in audio.json (did you mean "Bird"?) [/objects/2/children/1/components/1/audioID])"},
                   2},
        BrokenBook{"misspelled audio item in a button's call",
                   {{"scenes/Menu.json", R"({ "name": "Fade")",
                     R"({ "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "audio.json" } } ] },
                        { "name": "Ping", "components": [ { "type": "Button", "onClick": [
                            { "target": "Audio", "component": "AudioManager", "operation": "Play", "arg": "Chimes" } ] } ] },
                        { "name": "Fade")"}},
                   {},
                   {R"(scenes/Menu.json: error: Ping: no audio item "Chimes" in audio.json (did you mean "Chime"?) [/objects/1/components/0/onClick/0/arg])"},
                   2},
        BrokenBook{"sounds in a scene without an AudioManager",
                   {{kAr, R"({ "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "audio.json" } } ] },)", ""}},
                   {},
                   {R"(scenes/AR.json: warning: Page1/Bird: the sound "Bird" plays nothing: this scene has no AudioManager [/objects/1/children/1/components/1/audioID])",
                    R"(scenes/AR.json: warning: Page1/Intro: timelines/intro.timeline.json: at /tracks/1/clips/0/item: the sound "Chime" plays nothing: this scene has no AudioManager [/objects/1/children/0/components/0/playableAsset])"},
                   0},
        BrokenBook{"gaze item without a collider",
                   {{kAr, R"({ "type": "BoxCollider" }, { "type": "InteractiveAudio")", R"({ "type": "InteractiveAudio")"}},
                   {},
                   {"scenes/AR.json: error: Page1/Bird: InteractiveAudio cannot be chosen: its object has no collider for the gaze "
                    "to hit (add a BoxCollider) [/objects/2/children/1/components/0]"},
                   2},
        BrokenBook{"gaze items without a gaze ray",
                   {{kAr, R"({ "type": "GazeRaycast" })", R"({ "type": "PinchZoom" })"}},
                   {},
                   {"scenes/AR.json: warning: Page1/Bird: nothing chooses InteractiveAudio and the other gaze items of this scene: it "
                    "has no GazeRaycast [/objects/2/children/1/components/1]"},
                   0},
        BrokenBook{"reference to another scene's object",
                   {{kAr, R"({ "name": "Camera", "components": [ { "type": "Camera" },)",
                     R"({ "name": "Camera", "components": [ { "type": "Camera" }, { "type": "ScreenFade", "fade": { "ref": "Fade/Overlay" } },)"}},
                   {},
                   {R"(scenes/AR.json: error: Camera: broken reference: no object at "Fade/Overlay" (scene "Menu" has one, but a reference reaches only objects of its own scene) [/objects/0/components/1/fade])"},
                   2},
        BrokenBook{"misspelled timeline target",
                   {{"timelines/intro.timeline.json", R"("target": "Title")", R"("target": "Titel")"}},
                   {},
                   {R"(scenes/AR.json: error: Page1/Intro: broken reference in timeline "timelines/intro.timeline.json" at /tracks/0/target: no object at "Titel" below "Page1/Intro" (did you mean "Title"?) [/objects/2/children/0/components/0/playableAsset])"},
                   2},
        BrokenBook{"experience waiting for an intro the page does not have",
                   {{kAr, R"({ "type": "ExperienceControl", "playableDirector": { "ref": "Page1/Intro", "component": "PlayableDirector" } })",
                     R"({ "type": "ExperienceControl" })"}},
                   {},
                   {"scenes/AR.json: warning: Page1: waits for an intro its page does not have (the ExperienceControl has no "
                    "playableDirector): it never turns on by itself [/objects/2/components/2/enableOnIntroComplete]"},
                   0},
        BrokenBook{"item away from its experience",
                   {{kAr, R"({ "name": "Bird", "components": [ { "type": "BoxCollider" }, { "type": "InteractiveAudio", "audioID": "Bird" } ] },)", ""},
                    {kAr, R"("children": [ { "name": "Title" } ] } ] } ] })",
                     R"("children": [ { "name": "Title" } ] },
                        { "name": "Bird", "components": [ { "type": "BoxCollider" }, { "type": "InteractiveAudio", "audioID": "Bird" } ] } ] } ] })"}},
                   {},
                   {"scenes/AR.json: error: Page2/Bird: InteractiveAudio does nothing here: it works within an AudioExperience, on "
                    "its object or one above it [/objects/3/children/1/components/1]"},
                   2},
        BrokenBook{"experience away from its page's controller",
                   {{kAr, R"( } },
      { "type": "AudioExperience", "enableOnIntroComplete": true } ],
    "children": [)", R"( } } ],
    "children": [ { "name": "Sounds", "components": [ { "type": "AudioExperience", "enableOnIntroComplete": true } ] },)"}},
                   {},
                   {"scenes/AR.json: warning: Page1/Sounds: AudioExperience is never turned on: a page's experiences sit on the "
                    "object of its ExperienceControl [/objects/2/children/0/components/0]"},
                   2},  // and the page's sound icon, beside it, is away from it
        BrokenBook{"scene calling itself by another name",
                   {{"scenes/Menu.json", R"({ "name": "Menu")", R"({ "name": "Main")"}},
                   {},
                   {R"(scenes/Menu.json: warning: the scene calls itself "Main" but is loaded by its file's name, "Menu": rename one of them [/name])"},
                   0},
        BrokenBook{"damaged model file",
                   {{"models/broken.glb", "", "glTF but not really"},
                    {kAr, R"({ "name": "Title" })",
                     R"({ "name": "Title", "components": [ { "type": "MeshRenderer", "mesh": { "asset": "models/broken.glb" } } ] })"}},
                   {},
                   {"scenes/AR.json: error: Page1/Intro/Title: mesh \"models/broken.glb\" cannot be drawn: … "
                    "[/objects/2/children/0/children/0/components/0/mesh]"},
                   2}),
    test::CaseName());

// A scene that does not parse is one problem of its own; the rest of the book is still checked.
TEST_F(ContentCheckTest, AFileThatIsNoSceneIsOneProblemAndTheOthersAreStillChecked) {
    // The array is closed by a brace, so the file is not JSON at all and no object in it can be
    // checked.
    content_.Write("scenes/Menu.json", "{ \"name\": \"Menu\", \"objects\": [ }");
    // A problem in the other scene, to prove that scene is really read: without it, a check that
    // stopped at the damaged file would look the same.
    Edit("scenes/AR.json", R"("audioID": "Bird")", R"("audioID": "Brd")");
    EXPECT_EQ(Check(), 2);
    const auto lines = Lines();
    // Exactly one, so the parse error must not bring further errors about the same file with it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("scenes/Menu.json: error: "); }), 1)
        << out_.str();
    EXPECT_THAT(lines, Contains(HasSubstr(R"(Page1/Bird: no audio item "Brd")")));
}

// Three problems in one scene: three lines, each with its object's path of names.
TEST_F(ContentCheckTest, EveryProblemOfASceneIsALineWithItsObjectPath) {
    // Three different kinds of mistake: a value of the wrong type, a setting's name in the wrong
    // case, and an unknown component type. None of them may hide the others or add a second line
    // of its own.
    Edit(kAr, R"({ "type": "AudioExperience", "enableOnIntroComplete": true })",
         R"({ "type": "AudioExperience", "enableOnIntroComplete": "yes" })");
    Edit(kAr, R"({ "type": "InteractiveAudio", "audioID": "Bird" })", R"({ "type": "InteractiveAudio", "audioId": "Bird" })");
    Edit(kAr, R"({ "type": "ARBackButton", "sceneName": "Menu" })", R"({ "type": "ARBackButon", "sceneName": "Menu" })");
    EXPECT_EQ(Check(), 2);
    // The order is that of the scene file: Page1's own component, then its children 1 and 2. A
    // scene with problems gets no ok line, while Menu keeps its own, and the last line gives
    // counts in place of "no problems".
    EXPECT_THAT(Lines(), ::testing::ElementsAre(
                             R"(scenes/AR.json: error: Page1: expected true or false, got the string "yes" [/objects/2/components/2/enableOnIntroComplete])",
                             R"(scenes/AR.json: error: Page1/Bird: InteractiveAudio has no setting "audioId" (did you mean "audioID"?) [/objects/2/children/1/components/1/audioId])",
                             R"(scenes/AR.json: error: Page1/Back: unknown component type "ARBackButon" (did you mean "ARBackButton"?) [/objects/2/children/2/components/1/type])",
                             "scenes/Menu.json: ok", "2 scenes checked: 3 errors, 0 warnings"));
}

TEST_F(ContentCheckTest, JsonListsEveryProblemWithItsPlace) {
    // An error in one scene and a warning in the other, so that both severities and both files
    // appear in the list.
    Edit(kAr, R"("audioID": "Bird")", R"("audioID": "Brid")");
    Edit("scenes/Menu.json", R"({ "name": "Menu")", R"({ "name": "Main")");
    EXPECT_EQ(Check(true), 2);
    // parse throws on any text around the array, so this also proves that the ok lines and the
    // closing count stay out of the JSON output.
    const nlohmann::json problems = nlohmann::json::parse(out_.str());
    ASSERT_TRUE(problems.is_array());
    ASSERT_EQ(problems.size(), 2u) << problems.dump(2);
    // The whole object is compared, so a member added, dropped or renamed fails here. The
    // suggestion is a member by itself and not part of the message, as it is in the printed line.
    EXPECT_EQ(problems[0], (nlohmann::json{{"severity", "error"},
                                           {"scene", "AR"},
                                           {"file", "scenes/AR.json"},
                                           {"object", "Page1/Bird"},
                                           {"pointer", "/objects/2/children/1/components/1/audioID"},
                                           {"message", "no audio item \"Brid\" in audio.json"},
                                           {"suggestion", "Bird"}}));
    // A problem of the scene as a whole has no object, and this one has no suggestion. Both
    // members are still there as empty strings, so a reader need not test for them.
    EXPECT_EQ(problems[1]["severity"], "warning");
    EXPECT_EQ(problems[1]["object"], "");
    EXPECT_EQ(problems[1]["suggestion"], "");
    // The comparisons above cannot see the order, as nlohmann::json sorts its keys: it would put
    // "file" first. So the raw text is looked at, and it must begin with the severity of the first
    // problem.
    EXPECT_EQ(out_.str().find("[\n  {\n    \"severity\""), 0u) << "members in the documented order";
}

TEST_F(ContentCheckTest, AFolderWithoutScenesIsAnError) {
    // A folder with nothing to check must not count as a book without problems, which a mistyped
    // path would otherwise seem to be.
    std::filesystem::remove_all(content_.root() / "scenes");
    EXPECT_EQ(Check(), 2);
    EXPECT_THAT(out_.str(), HasSubstr("has no scenes folder"));
}

// The README's timeline, in a scene with what it names: the example an author copies must pass.
TEST_F(ContentCheckTest, TheReadmesTimelinePasses) {
    std::ifstream in(std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    const size_t section = readme.find("## Writing a timeline");
    ASSERT_NE(section, std::string::npos);
    // The opening fence with its line end is nine characters, so start is the block's first
    // character and end the next fence after it. Only the first jsonc block below the heading is
    // taken.
    const size_t start = readme.find("```jsonc\n", section) + 9, end = readme.find("```", start);
    content_.Write("timelines/readme.timeline.json", readme.substr(start, end - start));
    // Replaces the fixture's sounds with the one the example plays, on a sound file that is
    // already there.
    content_.Write("audio.json", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/chime.ogg" } } ] })");
    // Takes the place of the fixture's AR scene; Menu stays. The objects are here for the timeline
    // to find, so a name added to the README's example needs its object in this scene too.
    content_.Scene("AR", R"({ "name": "AR", "objects": [
      { "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "audio.json" } } ] },
      { "name": "Page1", "children": [
          { "name": "Hint", "components": [ { "type": "TextMesh" } ] },
          { "name": "Intro", "components": [ { "type": "PlayableDirector", "playableAsset": { "asset": "timelines/readme.timeline.json" } } ],
            "children": [ { "name": "Title" }, { "name": "Star", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] } ] } ] })");
    // No page of this scene has a target, so tracker data left here would bring warnings about
    // pages nobody shows, which have nothing to do with the timeline.
    std::filesystem::remove_all(content_.root() / "tracker");
    std::filesystem::remove_all(content_.root() / "pages");
    EXPECT_EQ(Check(), 0) << out_.str();
    EXPECT_THAT(Lines(), Contains("scenes/AR.json: ok")) << out_.str();
}

// The book docs/authoring.md builds, file by file from its blocks (each opens with its path),
// on the made-up pages: the guide an author follows must give a book that passes.
TEST_F(ContentCheckTest, TheAuthoringGuidesBookPasses) {
    std::ifstream in(std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "docs/authoring.md");
    const std::string guide((std::istreambuf_iterator<char>(in)), {});
    // Only the guide's own scenes and timelines may count, or a file the guide forgot could be
    // filled in by the fixture's. The pictures and tracker data stay, as the guide's pages need
    // them.
    std::filesystem::remove_all(content_.root() / "scenes");
    std::filesystem::remove_all(content_.root() / "timelines");
    size_t files = 0;
    for (size_t at = guide.find("```jsonc\n// "); at != std::string::npos; at = guide.find("```jsonc\n// ", at)) {
        // The mark searched for is twelve characters, so start is the first character of the path
        // and eol ends it. The content is taken from start - 3, which keeps the "// path" line:
        // what is checked is the block as an author would paste it, comment included. Going on
        // from end is enough, since a closing fence is not followed by jsonc.
        const size_t start = at + 12, eol = guide.find('\n', start), end = guide.find("```", eol);
        content_.Write(guide.substr(start, eol - start), guide.substr(start - 3, end - start + 3));
        ++files;
        at = end;
    }
    // Catches a block whose opening changed so that the search passes it by. A file added to the
    // guide or taken out of it means changing this number.
    ASSERT_EQ(files, 4u);
    // Its sounds: any sound file will do.
    const nlohmann::json audio = nlohmann::json::parse(std::ifstream(content_.root() / "audio.json"), nullptr, true, true);
    for (const auto& item : audio["items"]) {
        // The asset path counts from the content folder, like the paths in the scenes.
        const auto file = content_.root() / item["clip"]["asset"].get<std::string>();
        // The check for an existing file is needed because copy reports an error when the target
        // is already there, as chime.ogg itself may be. The target's folder must exist too; SetUp
        // makes audio/.
        if (!std::filesystem::exists(file)) std::filesystem::copy(content_.root() / "audio/chime.ogg", file);
    }
    EXPECT_EQ(Check(), 0) << out_.str();
    // The made-up data has two targets and the guide's scene uses page1 alone, so one warning
    // about page2 is expected and the exit code is still 0. This also pins the singular forms, "1
    // scene" and "1 warning", beside "0 errors".
    EXPECT_THAT(Lines(), ::testing::ElementsAre("scenes/AR.json: ok", HasSubstr("warning: page2: no page of the scenes has this target"),
                                                "1 scene checked: 0 errors, 1 warning"));
}

}  // namespace
}  // namespace lp::tools

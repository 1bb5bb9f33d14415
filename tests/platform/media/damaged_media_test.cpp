// A damaged clip or sound in a book: the player's scene loads without it and whatever plays it
// says so; anywhere else (checks, tests) the scene fails to load, naming the file.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/load_error.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"
#include "platform/media/video_player.h"
#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Builds a scene with one damaged sound and one damaged clip beside an intact sound, so the tests
// can tell a failure of one file from a failure of all of them.
class DamagedMediaTest : public ::testing::Test {
protected:
    DamagedMediaTest() {
        test::UseDummyAudioUnlessSet();
        // The whole files are made under scratch names and only their cut copies go where the
        // scene looks, so nothing in the scene refers to an intact version of them.
        test::MakeClip(content.root() / "scratch.mp4", 1, 64, 48, 10, false);
        test::WriteTruncated(content.root() / "scratch.mp4", content.root() / "clips/cut.mp4", 0.3);
        test::MakeTone(content.root() / "audio/chime.ogg", 0.3, test::SoundFormat::Ogg);
        test::MakeTone(content.root() / "scratch.ogg", 0.3, test::SoundFormat::Ogg);
        test::WriteTruncated(content.root() / "scratch.ogg", content.root() / "audio/cut.ogg", 0.2);
        content.Write("audio.json", R"({ "items": [
            { "name": "Chime", "clip": { "asset": "audio/chime.ogg" } },
            { "name": "Pop", "clip": { "asset": "audio/cut.ogg" } } ] })");
        content.Scene("Page", R"({ "name": "Page", "objects": [
            { "name": "Audio", "components": [ { "type": "AudioManager", "audioData": { "asset": "audio.json" } } ] },
            { "name": "Screen", "components": [
                { "type": "VideoPlayer", "clip": { "asset": "clips/cut.mp4" }, "playOnAwake": false } ] } ] })");
    }
    // The two tests load the same scene and differ just in this switch: true loads the scene
    // without the damaged files, false makes loading throw.
    RuntimeOptions Options(bool keepDamaged) {
        RuntimeOptions options{content.root(), content.data()};
        options.keepDamagedMedia = keepDamaged;
        return options;
    }
    test::TempContent content;
};

TEST_F(DamagedMediaTest, ThePlayersSceneLoadsAndEachDamagedFileIsReportedWhereItPlays) {
    Runtime runtime(Options(true));
    runtime.scenes().LoadSceneNow("Page");
    // Both errors are expected straight after loading, before anything has tried to play.
    for (const char* file : {"clips/cut.mp4", "audio/cut.ogg"})
        EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, file)) << file << " is reported when the scene loads";

    auto* player = GameObject::Find("Screen")->GetComponent<VideoPlayer>();
    std::string reported;
    // Subscribed before Prepare, so the error cannot be raised before there is a listener.
    player->errorReceived.Subscribe([&](VideoPlayer*, const std::string& message) { reported = message; });
    player->Prepare();
    // The error may take a few steps to arrive; the loop ends at the first message and gives up
    // after five.
    for (int i = 0; i < 5 && reported.empty(); ++i) runtime.Step(0.05);
    EXPECT_NE(reported.find("clips/cut.mp4"), std::string::npos) << reported;
    EXPECT_FALSE(player->isPrepared());

    AudioManager* audio = AudioManager::Instance();
    // Ends the test here if the scene made no manager, since the lines below use the pointer.
    ASSERT_NE(audio, nullptr);
    audio->Play("Pop");  // silent, and over at once
    runtime.Step(0.05);
    EXPECT_FALSE(audio->IsPlaying("Pop"));
    audio->Play("Chime");  // the sound beside it plays as ever
    runtime.Step(0.05);
    // One step of 0.05 s is well inside the 0.3 s chime, so it must still be playing.
    EXPECT_TRUE(audio->IsPlaying("Chime"));
}

TEST_F(DamagedMediaTest, ElsewhereTheSceneFailsNamingTheFirstDamagedFile) {
    Runtime runtime(Options(false));
    try {
        runtime.scenes().LoadSceneNow("Page");
        FAIL() << "the scene loaded";
    } catch (const LoadError& e) {
        // The Audio object stands before the Screen in the scene, so its sound is the one named,
        // not clips/cut.mp4.
        EXPECT_NE(std::string(e.what()).find("audio/cut.ogg"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace lp

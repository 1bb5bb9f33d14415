// Sound files and the audio list: what loading reads from real files, and the one clear error
// for every kind of bad file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/load_error.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_clip_asset.h"
#include "platform/media/audio_data.h"
#include "support/media_files.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using test::SoundFormat;

// Writes small sound files and audio lists into a temporary content folder, loads them through a
// real Runtime, and checks either the fields that were read or the text of the AssetError. One
// base fixture owns the folder and the runtime; the parameterized fixtures derive from it and add
// only a table of cases. Each test puts its files in place first and then loads them by a path
// relative to the content root.
class AudioClipTest : public ::testing::Test {
public:
    AudioClipTest() : runtime(RuntimeOptions{content.root(), content.data()}) {}

    // Writes the file under the content root but returns the relative path, which is the form Load
    // takes and the form the error messages are checked for.
    std::string Tone(const std::string& stem, double seconds, SoundFormat format, int channels = 1) {
        const std::string path = "audio/" + stem + test::ExtensionOf(format);
        test::MakeTone(content.root() / path, seconds, format, 440, channels);
        return path;
    }
    // Turns the outcome into text, so a load that unexpectedly succeeds gives "(loaded)" and fails
    // the caller's substring match with a readable message. Only AssetError is caught; another
    // exception type escapes and fails the test.
    std::string LoadFailure(const std::string& path) {
        try {
            runtime.assets().Load<AudioClipAsset>(path);
        } catch (const AssetError& e) {
            return e.what();
        }
        return "(loaded)";
    }

    // Must stay above runtime: members are built in declaration order, and the runtime's options
    // are read from this folder. Destruction runs in reverse, so the folder also outlasts the
    // runtime.
    test::TempContent content;
    Runtime runtime;
};

struct DurationCase {
    SoundFormat format;
    double seconds;
    int channels;
    const char* container;
};

class AudioClipDurationTest : public AudioClipTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(AudioClipDurationTest, ReadsTheRealDurationAndFormat) {
    const DurationCase& c = GetParam();
    const std::string path = Tone("tone", c.seconds, c.format, c.channels);
    const auto clip = runtime.assets().Load<AudioClipAsset>(path);
    // The 5 ms margin is tighter than one MP3 frame. A 0.5 s tone is 22050 samples, and rounding
    // up to whole frames of 1152 gives 23040, or 0.522 s, which would fail here.
    EXPECT_NEAR(clip->duration, c.seconds, 0.005);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->channels, c.channels);
    EXPECT_EQ(clip->container, c.container);
    // The name is the file's stem, without folder or extension, while file is the full path on
    // disk.
    EXPECT_EQ(clip->name, "tone");
    EXPECT_EQ(clip->file, content.root() / path);
}

// Every format appears once in mono and once in stereo with different lengths, so a reader that
// returned a fixed duration or channel count could not pass.
INSTANTIATE_TEST_SUITE_P(Formats, AudioClipDurationTest,
                         ::testing::Values(DurationCase{SoundFormat::Wav, 0.5, 1, "wav"},
                                           DurationCase{SoundFormat::Wav, 1.75, 2, "wav"},
                                           DurationCase{SoundFormat::Ogg, 0.5, 1, "ogg"},
                                           DurationCase{SoundFormat::Ogg, 2.3, 2, "ogg"},
                                           DurationCase{SoundFormat::Mp3, 0.5, 1, "mp3"},
                                           DurationCase{SoundFormat::Mp3, 2.3, 2, "mp3"}));

struct BadFileCase {
    const char* what;
    const char* path;
    // These functions are not members of the fixture, so they can reach Tone and content only
    // because AudioClipTest keeps them public.
    std::function<void(AudioClipTest&, const std::filesystem::path& root)> make;
    const char* reason;
};

class AudioClipBadFileTest : public AudioClipTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(AudioClipBadFileTest, FailsWithOneErrorNamingTheFileAndTheReason) {
    const BadFileCase& c = GetParam();
    c.make(*this, content.root());
    // Both texts must be in the same message. The path is the one passed to Load, so a case's make
    // function has to write exactly that file, or nothing for the missing one.
    EXPECT_THAT(LoadFailure(c.path), AllOf(HasSubstr(c.path), HasSubstr(c.reason)));
}

// The tone is written while the first argument is evaluated, so it exists before WriteTruncated
// reads it. It keeps its own "whole" name, and the cut copy goes to target, the path the case
// loads.
void Truncate(AudioClipTest& t, SoundFormat format, const std::filesystem::path& root, const char* target) {
    test::WriteTruncated(root / t.Tone("whole", 1.0, format), root / target, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AudioClipBadFileTest,
    ::testing::Values(
        BadFileCase{"missing", "audio/none.wav", [](auto&, auto&) {}, "missing file"},
        BadFileCase{"empty", "audio/empty.ogg", [](auto&, auto& root) { test::WriteRandomBytes(root / "audio/empty.ogg", 0); },
                    "empty"},
        BadFileCase{"random bytes", "audio/noise.wav",
                    [](auto&, auto& root) { test::WriteRandomBytes(root / "audio/noise.wav", 20000); }, "not a sound file"},
        BadFileCase{"text", "audio/notes.mp3",
                    [](AudioClipTest& fixture, auto&) { fixture.content.Write("audio/notes.mp3", "these are not sounds\n"); },
                    "not a sound file"},
        BadFileCase{"truncated wav", "audio/cut.wav",
                    [](AudioClipTest& fixture, auto& root) { Truncate(fixture, SoundFormat::Wav, root, "audio/cut.wav"); }, "truncated"},
        BadFileCase{"truncated ogg", "audio/cut.ogg",
                    [](AudioClipTest& fixture, auto& root) { Truncate(fixture, SoundFormat::Ogg, root, "audio/cut.ogg"); }, "truncated"},
        BadFileCase{"truncated mp3", "audio/cut.mp3",
                    [](AudioClipTest& fixture, auto& root) { Truncate(fixture, SoundFormat::Mp3, root, "audio/cut.mp3"); }, "truncated"},
        BadFileCase{"damaged ogg", "audio/whole.ogg",
                    [](AudioClipTest& fixture, auto& root) {
                        // The damage is done in place, so the stem has to stay "whole" to match
                        // the "audio/whole.ogg" that this case loads.
                        test::CorruptBytes(root / fixture.Tone("whole", 2.0, SoundFormat::Ogg), 0.6, 1000);
                    },
                    "damaged"},
        BadFileCase{"video only", "video/clip.mp4",
                    [](auto&, auto& root) { test::MakeClip(root / "video/clip.mp4", 0.5, 64, 48, 10, false); },
                    "no sound, only video"}),
    test::CaseName());

// The counterpart of the "video only" case: the same kind of MP4 is accepted by the sound loader
// once the last MakeClip argument gives it a sound track.
TEST_F(AudioClipTest, AVideoWithASoundTrackLoadsAsItsSound) {
    test::MakeClip(content.root() / "video/talk.mp4", 1.0, 64, 48, 10, true);
    const auto clip = runtime.assets().Load<AudioClipAsset>("video/talk.mp4");
    // The margin is wider than for plain sound files because AAC codes sound in blocks of 1024
    // samples, about 23 ms at 44100 Hz, so the track's length need not match the request closely.
    EXPECT_NEAR(clip->duration, 1.0, 0.05);
    EXPECT_EQ(clip->codec, "aac");
}

// ---- audio.json --------------------------------------------------------------------------

TEST_F(AudioClipTest, TheAudioListReadsEveryItemWithItsDefaults) {
    Tone("pop", 0.25, SoundFormat::Wav);
    Tone("song", 0.5, SoundFormat::Ogg);
    // Pop has just the two required keys, so its checks below show the defaults. Song sets each
    // optional key to something other than its default, so a key that was ignored would show.
    content.Write("audio.json", R"({ "items": [
        { "name": "Pop", "clip": { "asset": "audio/pop.wav" } },
        { "name": "Song", "clip": { "asset": "audio/song.ogg" }, "volume": 0.5, "pitch": 1.5, "loop": true, "spatial": true } ] })");
    const auto data = runtime.assets().Load<AudioData>("audio.json");
    // An ASSERT, because the lines below dereference what Find returns without a null check. Find
    // gives null for an unknown name, as the last line of this test confirms.
    ASSERT_EQ(data->items.size(), 2u);
    const AudioItem& pop = *data->Find("Pop");
    EXPECT_EQ(pop.clip->path, "audio/pop.wav");
    EXPECT_NEAR(pop.clip->duration, 0.25, 0.005);
    EXPECT_EQ(pop.volume, 1.f);
    EXPECT_EQ(pop.pitch, 1.f);
    EXPECT_FALSE(pop.loop);
    EXPECT_FALSE(pop.spatial);
    const AudioItem& song = *data->Find("Song");
    EXPECT_EQ(song.volume, 0.5f);
    EXPECT_EQ(song.pitch, 1.5f);
    EXPECT_TRUE(song.loop);
    EXPECT_TRUE(song.spatial);
    EXPECT_EQ(data->Find("Nothing"), nullptr);
}

struct ListCase {
    const char* what;
    const char* json;
    // Where in the list the fault lies, with items counted from 0, so "/items/1/name" is the
    // second item's name. Cases about the document as a whole have no such place and repeat the
    // file name here.
    const char* jsonPath;
    const char* problem;
};

class AudioListErrorTest : public AudioClipTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(AudioListErrorTest, NamesTheFileTheJsonPathAndTheProblem) {
    // Both sound files exist in every case, so only the JSON differs between them.
    // "audio/gone.wav" is deliberately never written.
    Tone("pop", 0.25, SoundFormat::Wav);
    test::WriteRandomBytes(content.root() / "audio/noise.wav", 5000);
    content.Write("audio.json", GetParam().json);
    std::string message = "(loaded)";
    try {
        runtime.assets().Load<AudioData>("audio.json");
    } catch (const AssetError& e) {
        message = e.what();
    }
    // A clip that fails to load inside the list must still be reported against the list: file
    // name, item path and the clip's own reason in one message.
    EXPECT_THAT(message, AllOf(HasSubstr("audio.json"), HasSubstr(GetParam().jsonPath), HasSubstr(GetParam().problem)));
}

// A duplicate name is blamed on the later item, not the first. A pitch of 0 is refused because a
// sound lasts its duration divided by its pitch, which would have no end.
INSTANTIATE_TEST_SUITE_P(
    Lists, AudioListErrorTest,
    ::testing::Values(
        ListCase{"not json", "{ items: ", "audio.json", "not valid JSON"},
        ListCase{"no list", "{}", "audio.json", "\"items\""},
        ListCase{"unknown key", R"({ "items": [], "sounds": [] })", "/sounds", "unknown field"},
        ListCase{"unknown item field", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/pop.wav" }, "gain": 1 } ] })",
                 "/items/0/gain", "unknown field"},
        ListCase{"no name", R"({ "items": [ { "clip": { "asset": "audio/pop.wav" } } ] })", "/items/0", "needs a \"name\""},
        ListCase{"no clip", R"({ "items": [ { "name": "Pop" } ] })", "/items/0", "needs a \"clip\""},
        ListCase{"missing clip", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/gone.wav" } } ] })",
                 "/items/0/clip", "missing file"},
        ListCase{"bad clip", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/noise.wav" } } ] })",
                 "/items/0/clip", "not a sound file"},
        ListCase{"twice", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/pop.wav" } },
                                         { "name": "Pop", "clip": { "asset": "audio/pop.wav" } } ] })",
                 "/items/1/name", "a second audio item named \"Pop\""},
        ListCase{"volume type", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/pop.wav" }, "volume": "loud" } ] })",
                 "/items/0/volume", "expected a number"},
        ListCase{"volume range", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/pop.wav" }, "volume": 2 } ] })",
                 "/items/0/volume", "between 0 and 1"},
        ListCase{"pitch", R"({ "items": [ { "name": "Pop", "clip": { "asset": "audio/pop.wav" }, "pitch": 0 } ] })",
                 "/items/0/pitch", "above 0"}),
    test::CaseName());

}  // namespace
}  // namespace lp

/*
 * Exercises the engine's services one at a time and without a Runtime: log, preferences, random
 * numbers, time, screen, input and application. Tests hand in frame durations, button reports or
 * seeds themselves, so results do not hang on a real clock or device. Many walk a table of inputs
 * with expected results and use SCOPED_TRACE to name the row that failed. Where the disk or the
 * environment is touched, TempFolder and ScopedEnv undo the change at the end of their scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/services/application.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/preferences.h"
#include "platform/engine/services/process_spawn.h"
#include "platform/engine/services/random.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/services/time.h"
#include "platform/engine/services/web_url.h"

namespace lp {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temp dir, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::random_device entropy;
        // Two random numbers in the name keep test processes that run at the same time out of one
        // another's folder.
        path_ = fs::temp_directory_path() /
                ("lumipage_services_" + std::to_string(entropy()) + "_" + std::to_string(entropy()));
        // Throws if the folder cannot be made, so a test does not carry on without it.
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The overload with an error code reports a failed removal through `ec`. An exception
        // leaving a destructor would end the whole test process.
        fs::remove_all(path_, ec);
    }
    // Not copyable, since the first copy to go would delete the folder under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void WriteText(const fs::path& file, const std::string& text) {
    // Binary mode and truncation put exactly these bytes in the file, which the byte-for-byte
    // comparisons below rely on. The stream closes on return, so a reader opened next finds the
    // complete text.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------------------------------------
// Logger

TEST(LogTest, StoresLevelTextAndFrameInOrder) {
    Logger log;
    log.SetFrame(7);
    log.Info("first");
    log.Warning("second");
    // The frame number is stamped when a line is written; "first" and "second" keep 7 after this
    // call.
    log.SetFrame(8);
    log.Error("third");

    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Lines()[0].text, "first");
    EXPECT_EQ(log.Lines()[0].frame, 7);
    EXPECT_EQ(log.Lines()[1].level, LogLevel::Warning);
    EXPECT_EQ(log.Lines()[1].frame, 7);
    EXPECT_EQ(log.Lines()[2].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[2].text, "third");
    EXPECT_EQ(log.Lines()[2].frame, 8);

    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(log.Contains("first"));
}

TEST(LogTest, ContainsMatchesSubstringsAndOptionallyLevel) {
    Logger log;
    log.Warning("texture 'cover.png' missing");
    EXPECT_TRUE(log.Contains("cover.png"));
    EXPECT_TRUE(log.Contains(""));
    EXPECT_FALSE(log.Contains("back.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "missing"));
    EXPECT_FALSE(log.Contains(LogLevel::Error, "missing"));
}

TEST(LogTest, CapDropsOldestLinesFirst) {
    Logger log;
    EXPECT_EQ(log.MaxLines(), Logger::kDefaultMaxLines);
    log.SetMaxLines(3);
    // Writes "0" to "4" into a log that holds three: "0" and "1" fall out, "2" to "4" stay, and
    // the dropped count is 2.
    for (int i = 0; i < 5; ++i) log.Info(std::to_string(i));
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines().front().text, "2");
    EXPECT_EQ(log.Lines().back().text, "4");
    EXPECT_EQ(log.DroppedCount(), 2u);

    log.SetMaxLines(1);  // lowering the cap trims what is already stored
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines().front().text, "4");
    // The two lines trimmed by the lower cap, "2" and "3", are added to the earlier two.
    EXPECT_EQ(log.DroppedCount(), 4u);
}

TEST(LogTest, ZeroCapStoresNothingButStillNotifies) {
    Logger log;
    log.SetMaxLines(0);
    std::vector<std::string> seen;
    // Listeners are served independently of storage, so a log that keeps nothing still delivers
    // its lines.
    log.Subscribe([&](const LogLine& line) { seen.push_back(line.text); });
    log.Error("boom");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(seen, std::vector<std::string>{"boom"});
}

TEST(LogTest, EchoIsOffByDefaultAndFormatsEachLevel) {
    Logger log;
    std::ostringstream out;
    // Choosing a stream does not turn echo on; that takes SetEcho(true).
    log.SetEchoStream(out);
    log.Info("quiet");
    EXPECT_EQ(out.str(), "");

    log.SetEcho(true);
    const struct {
        LogLevel level;
        const char* expected;
    } cases[] = {
        {LogLevel::Info, "[info] hello\n"},
        {LogLevel::Warning, "[warning] hello\n"},
        {LogLevel::Error, "[error] hello\n"},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so the comparison sees this one line with its prefix and newline.
        out.str("");
        log.Write(c.level, "hello");
        EXPECT_EQ(out.str(), c.expected);
    }

    log.SetEcho(false);
    out.str("");
    log.Error("quiet again");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(log.Contains("quiet again"));  // echo never affects storage
}

TEST(LogTest, ListenersSeeEachLineUntilUnsubscribed) {
    Logger log;
    log.SetFrame(3);
    std::vector<LogLine> a;
    std::vector<LogLine> b;
    const int tokenA = log.Subscribe([&](const LogLine& line) { a.push_back(line); });
    const int tokenB = log.Subscribe([&](const LogLine& line) { b.push_back(line); });
    // Tokens have to differ, or removing one listener could take the other with it.
    EXPECT_NE(tokenA, tokenB);

    log.Warning("one");
    log.Unsubscribe(tokenA);
    log.Info("two");
    log.Unsubscribe(tokenA);  // twice is harmless
    log.Unsubscribe(12345);   // unknown too

    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].text, "one");
    EXPECT_EQ(a[0].level, LogLevel::Warning);
    EXPECT_EQ(a[0].frame, 3);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].text, "two");
}

TEST(LogTest, ListenersMayChangeSubscriptionsWhileNotified) {
    Logger log;
    int selfRemoving = 0;
    int lateCalls = 0;
    // Declared ahead of the listener, which captures it by reference; it receives its value when
    // Subscribe returns, before a line is written.
    int token = 0;
    token = log.Subscribe([&](const LogLine&) {
        ++selfRemoving;
        // Removes the function that is running right now. It still uses its captures on the next
        // line, so the logger has to keep it alive until it returns.
        log.Unsubscribe(token);
        log.Subscribe([&](const LogLine&) { ++lateCalls; });
    });
    int steady = 0;
    log.Subscribe([&](const LogLine&) { ++steady; });

    log.Info("a");
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(lateCalls, 0);  // added during the dispatch: starts with the next line
    EXPECT_EQ(steady, 1);
    // For the second line the listener that removed itself stays at 1, the one added during the
    // first line gets its first call, and the steady one reaches 2.
    log.Info("b");
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(lateCalls, 1);
    EXPECT_EQ(steady, 2);
}

TEST(LogTest, EmptyListenerIsSkipped) {
    Logger log;
    // Calling an empty std::function throws std::bad_function_call, so the logger has to pass over
    // it to reach the listener below.
    log.Subscribe(std::function<void(const LogLine&)>());
    int calls = 0;
    log.Subscribe([&](const LogLine&) { ++calls; });
    log.Info("a");
    EXPECT_EQ(calls, 1);
}

TEST(LogTest, ListenerThatLogsDoesNotFeedBack) {
    Logger log;
    int calls = 0;
    log.Subscribe([&](const LogLine& line) {
        ++calls;
        // Writes to the log from inside a notification. The line is stored, but listeners are not
        // told about it; otherwise this listener would call itself without end.
        log.Info("seen: " + line.text);
    });
    log.Error("x");
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1].text, "seen: x");
}

TEST(LogTest, ListenerAtCapGetsItsOwnCopy) {
    Logger log;
    // With room for one line, the listener's own Info pushes out the line it is being told about.
    // A reference into the stored lines would then be invalid.
    log.SetMaxLines(1);
    std::string received;
    log.Subscribe([&](const LogLine& line) {
        log.Info("pushes the handed line out");
        received = line.text;  // must still be the original
    });
    // Longer than any small-string buffer, so a dangling reference would read freed memory.
    const std::string original = "the original line, long enough to live on the heap";
    log.Warning(original);
    EXPECT_EQ(received, original);
}

TEST(LogTest, ThrowingListenerLeavesLoggerWorking) {
    Logger log;
    int calls = 0;
    const int thrower = log.Subscribe([](const LogLine&) { throw std::runtime_error("bad listener"); });
    // The exception travels through Info to the caller.
    EXPECT_THROW(log.Info("a"), std::runtime_error);
    log.Unsubscribe(thrower);
    log.Subscribe([&](const LogLine&) { ++calls; });
    log.Info("b");
    // A dispatch cut short by an exception must not leave the logger believing it is still
    // notifying, or this listener would be skipped.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("b"));
}

// ---------------------------------------------------------------------------------------------
// Preferences

class PreferencesTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Initialised from `folder`, which therefore has to be declared first. This is just a path; no
    // file exists until something is saved.
    fs::path file = folder.path() / "prefs.json";
};

TEST_F(PreferencesTest, ValuesSurviveReload) {
    {
        // The inner scope destroys this object before the file is opened again, so the values
        // checked below can come from disk alone.
        Preferences prefs(file);
        EXPECT_EQ(prefs.LoadError(), "");
        prefs.SetString("name", "Jürgen \"the\" reader\n");
        prefs.SetString("empty", "");
        // The extremes check that numbers survive being turned into text and back without rounding
        // or overflow.
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetInt("max", std::numeric_limits<int>::max());
        prefs.SetFloat("tenth", 0.1f);
        prefs.SetFloat("big", std::numeric_limits<float>::max());
        prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        // JSON has no number for infinity or NaN, so these three need a representation of their
        // own in the file.
        prefs.SetFloat("inf", std::numeric_limits<float>::infinity());
        prefs.SetFloat("-inf", -std::numeric_limits<float>::infinity());
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(prefs.SaveError(), "");
    }
    Preferences prefs(file);
    EXPECT_EQ(prefs.LoadError(), "");
    EXPECT_EQ(prefs.GetString("name"), "Jürgen \"the\" reader\n");
    EXPECT_TRUE(prefs.HasKey("empty"));
    EXPECT_EQ(prefs.GetString("empty", "default"), "");
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(prefs.GetFloat("tenth"), 0.1f);
    EXPECT_EQ(prefs.GetFloat("big"), std::numeric_limits<float>::max());
    EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(prefs.GetFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.GetFloat("-inf"), -std::numeric_limits<float>::infinity());
    // NaN is unequal to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
}

TEST_F(PreferencesTest, StoresTypedEntriesAsJson) {
    Preferences prefs(file);
    prefs.SetInt("volume", 3);
    prefs.SetString("lang", "de");
    prefs.SetFloat("speed", 1.5f);
    // Compared as parsed JSON, so key order and white space in the file do not matter. The type
    // stored beside the value is what lets a reader tell an int from a float.
    const auto json = nlohmann::json::parse(ReadText(file));
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "volume": {"type": "int", "value": 3},
        "lang": {"type": "string", "value": "de"},
        "speed": {"type": "float", "value": 1.5}
    })"));
}

TEST_F(PreferencesTest, WrongTypeOrMissingKeyReadsAsDefault) {
    Preferences prefs(file);
    prefs.SetInt("i", 3);
    prefs.SetFloat("f", 2.5f);
    prefs.SetString("s", "7");

    // Types are not converted, even where it would be possible: the int 3 is not read as a float,
    // nor the text "7" as an int. The defaults differ from the stored values so that falling back
    // is visible.
    EXPECT_EQ(prefs.GetString("i", "d"), "d");
    EXPECT_EQ(prefs.GetFloat("i", -1.f), -1.f);
    EXPECT_EQ(prefs.GetInt("f", -1), -1);
    EXPECT_EQ(prefs.GetString("f", "d"), "d");
    EXPECT_EQ(prefs.GetInt("s", -1), -1);
    EXPECT_EQ(prefs.GetFloat("s", -1.f), -1.f);
    EXPECT_EQ(prefs.GetInt("missing", 42), 42);
    EXPECT_EQ(prefs.GetInt("missing"), 0);
    EXPECT_EQ(prefs.GetFloat("missing"), 0.f);
    EXPECT_EQ(prefs.GetString("missing"), "");

    prefs.SetString("i", "now a string");  // a Set replaces the type
    EXPECT_EQ(prefs.GetInt("i", -1), -1);
    EXPECT_EQ(prefs.GetString("i"), "now a string");
}

TEST_F(PreferencesTest, EveryChangeIsOnDiskAtOnce) {
    Preferences writer(file);
    writer.SetInt("a", 1);
    writer.SetInt("b", 2);
    // Read by a second object while `writer` still exists, so the value cannot have been saved by
    // a destructor.
    EXPECT_EQ(Preferences(file).GetInt("a"), 1);

    writer.DeleteKey("a");
    // Deleting a key that was not set changes nothing; `b` is still there below.
    writer.DeleteKey("never-set");
    {
        Preferences reader(file);
        EXPECT_FALSE(reader.HasKey("a"));
        EXPECT_EQ(reader.GetInt("b"), 2);
    }

    writer.DeleteAll();
    Preferences reader(file);
    EXPECT_FALSE(reader.HasKey("b"));
    // DeleteAll leaves a file without entries instead of removing the file.
    EXPECT_TRUE(fs::exists(file));
    // Saving goes through this scratch file, which is renamed over the real one. A leftover would
    // mean the last step did not happen.
    EXPECT_FALSE(fs::exists(folder.path() / "prefs.json.tmp"));
}

TEST_F(PreferencesTest, MissingFileIsEmptyWithoutError) {
    Preferences prefs(folder.path() / "never-written.json");
    EXPECT_EQ(prefs.LoadError(), "");
    EXPECT_FALSE(prefs.HasKey("anything"));
    EXPECT_FALSE(fs::exists(folder.path() / "never-written.json"));  // reading creates nothing
}

TEST_F(PreferencesTest, CorruptFileIsEmptyWithErrorAndRepairedByNextChange) {
    // The rows go from text that is not JSON, through documents of the wrong shape, to entries
    // whose value does not fit their type. 3000000000 is above the largest int, 2147483647, and
    // 1e300 is above the largest float, about 3.4e38. One row puts a valid "ok" entry next to a
    // bad one to show that neither is taken.
    const char* cases[] = {
        "",
        "{ \"a\": {\"type\": \"int\", \"val",  // cut off mid-write
        "[1, 2]",
        "{\"a\": 3}",
        "{\"a\": {\"type\": \"int\"}}",
        "{\"a\": {\"type\": \"int\", \"value\": \"3\"}}",
        "{\"a\": {\"type\": \"int\", \"value\": 1.5}}",
        "{\"a\": {\"type\": \"int\", \"value\": 3000000000}}",
        "{\"a\": {\"type\": \"float\", \"value\": 1e300}}",
        "{\"a\": {\"type\": \"float\", \"value\": \"fast\"}}",
        "{\"a\": {\"type\": \"bool\", \"value\": true}}",
        "{\"ok\": {\"type\": \"int\", \"value\": 1}, \"a\": {\"type\": 5, \"value\": 1}}",
        "\xff\xfe garbage",
    };
    for (const char* contents : cases) {
        SCOPED_TRACE(contents);
        WriteText(file, contents);
        Preferences prefs(file);
        EXPECT_NE(prefs.LoadError(), "");
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_FALSE(prefs.HasKey("ok"));  // all or nothing
        EXPECT_EQ(ReadText(file), contents);  // not overwritten just by loading

        // The first change writes the whole file anew from what is in memory, so the unreadable
        // content is gone and the reload succeeds.
        prefs.SetInt("fixed", 5);
        Preferences reloaded(file);
        EXPECT_EQ(reloaded.LoadError(), "");
        EXPECT_EQ(reloaded.GetInt("fixed"), 5);
    }
}

TEST_F(PreferencesTest, StaleHalfWrittenScratchFileIsIgnored) {
    {
        Preferences prefs(file);
        prefs.SetInt("level", 4);
    }
    // What a crash between writing the scratch file and renaming it leaves behind.
    const fs::path scratch = folder.path() / "prefs.json.tmp";
    // Text cut off in the middle of a value, so reading this file by mistake would give a load
    // error.
    WriteText(scratch, "{ \"level\": {\"type\": \"int\", \"va");

    Preferences prefs(file);
    EXPECT_EQ(prefs.LoadError(), "");
    EXPECT_EQ(prefs.GetInt("level"), 4);

    // Saving reuses the scratch name: the stale content is replaced and the rename then takes the
    // file away.
    prefs.SetInt("page", 12);
    EXPECT_FALSE(fs::exists(scratch));
    Preferences reloaded(file);
    EXPECT_EQ(reloaded.GetInt("level"), 4);
    EXPECT_EQ(reloaded.GetInt("page"), 12);
}

TEST_F(PreferencesTest, CreatesMissingFolders) {
    // Neither "a" nor "b" exists yet, so saving has to create two levels of folders.
    const fs::path nested = folder.path() / "a" / "b" / "prefs.json";
    Preferences prefs(nested);
    prefs.SetString("k", "v");
    EXPECT_EQ(prefs.SaveError(), "");
    EXPECT_EQ(Preferences(nested).GetString("k"), "v");
}

TEST_F(PreferencesTest, WriteFailureIsReportedAndValueKeptInMemory) {
    // A regular file where a folder is needed makes the save fail whatever the user's permissions,
    // so the test also works when run as root.
    const fs::path blocker = folder.path() / "not-a-folder";
    WriteText(blocker, "x");
    Preferences prefs(blocker / "prefs.json");
    prefs.SetInt("k", 9);
    EXPECT_NE(prefs.SaveError(), "");
    // The explicit save tries again and reports failure by its return value, while the change
    // above left its error in SaveError().
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(prefs.GetInt("k"), 9);
}

TEST_F(PreferencesTest, UnreadablePathIsReported) {
    // Something exists at the path but cannot be read as a file. That has to be told apart from a
    // missing file, which is no error.
    fs::create_directories(file);  // a folder where the file should be
    Preferences prefs(file);
    EXPECT_NE(prefs.LoadError(), "");
    EXPECT_FALSE(prefs.HasKey("k"));
}

// ---------------------------------------------------------------------------------------------
// Random

TEST(RandomTest, FollowsTheStandardEngineWithOurMapping) {
    // The first outputs of std::mt19937 seeded with 5489 are fixed by the C++ standard's
    // definition of the engine; pinning them keeps recorded runs replayable everywhere.
    Random random(5489);
    // These four calls use up one engine output apiece, in order, so a method that drew more or
    // fewer would shift the expected values. Worked through: 581869302 % 10 is 2, and 3890346734 %
    // 10 is 4, which gives -5 + 4 = -1.
    EXPECT_EQ(random.Value(), Random::UnitFromBits(3499211612u));
    EXPECT_EQ(random.Range(0, 10), static_cast<int>(581869302u % 10));
    EXPECT_EQ(random.Range(-5, 5), -5 + static_cast<int>(3890346734u % 10));
    EXPECT_EQ(random.Range(2.f, 4.f), Random::Lerp(2.f, 4.f, Random::UnitFromBits(3586334585u)));
}

TEST(RandomTest, SameSeedSameSequenceAndInitStateRestarts) {
    Random a(1234);
    Random b(99);
    b.InitState(1234);
    // Mixing the methods matters: if one of them used a different number of draws on one side, the
    // later comparisons would drift apart.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(a.Value(), b.Value());
        EXPECT_EQ(a.Range(-100, 100), b.Range(-100, 100));
        const Vector3 pa = a.OnUnitSphere();
        const Vector3 pb = b.OnUnitSphere();
        EXPECT_EQ(pa.x, pb.x);
        EXPECT_EQ(pa.z, pb.z);
        EXPECT_EQ(a.InsideUnitCircle().y, b.InsideUnitCircle().y);
    }
    a.InitState(7);
    const float first = a.Value();
    // Moves the sequence on, so the equality below can come only from InitState starting it again.
    a.Value();
    a.InitState(7);
    EXPECT_EQ(a.Value(), first);
}

TEST(RandomTest, UnitMappingReachesBothEnds) {
    EXPECT_EQ(Random::UnitFromBits(0), 0.f);
    EXPECT_EQ(Random::UnitFromBits(0xFFFFFFFFu), 1.f);
    EXPECT_EQ(Random::UnitFromBits(0x000000FFu), 0.f);  // only the top 24 bits count
    // 0x100 sets the lowest bit that counts, and 0xFFFFFEFF has the top 24 bits one below their
    // maximum. Both ends are thus reached by exactly one pattern of those bits.
    EXPECT_GT(Random::UnitFromBits(0x00000100u), 0.f);
    EXPECT_LT(Random::UnitFromBits(0xFFFFFEFFu), 1.f);
}

TEST(RandomTest, FloatRangeIncludesExactEndsAndStaysInside) {
    constexpr float kMax = std::numeric_limits<float>::max();
    // Besides plain ranges there are reversed ones, an empty one, and -kMax to kMax. The width of
    // that last range is too large for a float, so a Lerp built on max - min would yield infinity.
    const struct {
        float min, max;
    } cases[] = {{0.f, 1.f}, {0.1f, 0.3f}, {-5.f, -2.f}, {5.f, 1.f}, {-kMax, kMax}, {3.f, 3.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        // Compared exactly, because min + (max - min) * 1 need not round back to max.
        EXPECT_EQ(Random::Lerp(c.min, c.max, 0.f), c.min);
        EXPECT_EQ(Random::Lerp(c.min, c.max, 1.f), c.max);
        // A range may be given the wrong way round, so the bounds are sorted before checking.
        const float lo = std::min(c.min, c.max);
        const float hi = std::max(c.min, c.max);
        for (float t : {0.25f, 0.5f, 0.999999f}) {
            const float v = Random::Lerp(c.min, c.max, t);
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, lo);
            EXPECT_LE(v, hi);
        }
    }
    Random random(3);
    for (int i = 0; i < 10000; ++i) {
        const float v = random.Range(-2.f, 6.f);
        // ASSERT stops at the first bad draw instead of printing up to 10000 failures.
        ASSERT_GE(v, -2.f);
        ASSERT_LE(v, 6.f);
        const float u = random.Value();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
    }
}

TEST(RandomTest, IntRangeCoversExactlyMinToBelowMax) {
    Random random(11);
    // The upper end is exclusive, so -3 to 4 has seven outcomes, -3 to 3, and adding 3 turns them
    // into indexes 0 to 6.
    std::vector<int> counts(7, 0);
    for (int i = 0; i < 7000; ++i) {
        const int v = random.Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        ++counts[static_cast<size_t>(v + 3)];
    }
    // About 1000 hits are expected per value; 800 leaves room for chance and still catches an end
    // value that is drawn too rarely.
    for (int count : counts) EXPECT_GT(count, 800);

    // An empty or reversed range gives min, and 9 to 10 holds just 9.
    const struct {
        int min, max, expected;
    } degenerate[] = {{5, 5, 5}, {5, 2, 5}, {-1, -8, -1}, {9, 10, 9}};
    for (const auto& c : degenerate) EXPECT_EQ(random.Range(c.min, c.max), c.expected);

    // This span is 2^32 - 1, which does not fit an int, so the width has to be computed in a wider
    // or unsigned type.
    constexpr int kLow = std::numeric_limits<int>::min();
    constexpr int kHigh = std::numeric_limits<int>::max();
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < 100; ++i) {
        const int v = random.Range(kLow, kHigh);
        EXPECT_LT(v, kHigh);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(RandomTest, IntRangeHasNoModuloBias) {
    // A span of 3 * 2^30: plain `bits % span` would give the lowest third half of all draws.
    constexpr int kLow = std::numeric_limits<int>::min();
    // Gives -2^31 + 3 * 2^30 = 2^30, worked out in 64 bits because 3 * 2^30 is too large for an
    // int. The 2^32 engine outputs form four blocks of 2^30; with a plain remainder the fourth
    // block would land on the first third again, giving it two blocks of four.
    constexpr int kHigh = static_cast<int>(int64_t{kLow} + 3 * (int64_t{1} << 30));
    constexpr int kFirstThirdEnd = kLow + (1 << 30);
    Random random(5);
    int inFirstThird = 0;
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i) inFirstThird += random.Range(kLow, kHigh) < kFirstThirdEnd;
    // At 30000 draws chance moves the share by about 0.003, so 0.02 is a wide margin and still far
    // from the biased one half.
    EXPECT_NEAR(static_cast<double>(inFirstThird) / kDraws, 1.0 / 3.0, 0.02);
}

TEST(RandomTest, GeometricSamplesHaveTheRightShape) {
    Random random(21);
    constexpr int kDraws = 20000;
    double sumX = 0, sumY = 0, sumZ = 0;
    int nearSurface = 0;
    int octants[8] = {};
    for (int i = 0; i < kDraws; ++i) {
        const Vector3 in = random.InsideUnitSphere();
        const float inLength2 = in.x * in.x + in.y * in.y + in.z * in.z;
        ASSERT_LE(inLength2, 1.f);
        // Compares squared lengths, so 0.81 stands for a radius of 0.9.
        nearSurface += inLength2 > 0.81f;
        // Builds an index from 0 to 7 out of three signs; << binds tighter than |, so x is bit 0,
        // y bit 1 and z bit 2. With x and z positive and y negative the index is 1 + 4 = 5.
        ++octants[(in.x > 0) | (in.y > 0) << 1 | (in.z > 0) << 2];

        const Vector3 on = random.OnUnitSphere();
        // Points on the surface are allowed a rounding error in length, while points inside must
        // not exceed 1 at all.
        ASSERT_NEAR(std::sqrt(on.x * on.x + on.y * on.y + on.z * on.z), 1.0, 1e-5);
        sumX += on.x;
        sumY += on.y;
        sumZ += on.z;

        const Vector2 disc = random.InsideUnitCircle();
        ASSERT_LE(disc.x * disc.x + disc.y * disc.y, 1.f);
    }
    // Uniform in volume: the outer shell 0.9..1 holds 1 - 0.9^3 = 27% of the ball.
    EXPECT_NEAR(static_cast<double>(nearSurface) / kDraws, 0.271, 0.02);
    // An octant should get 2500 of the 20000 points, give or take 500.
    for (int count : octants) EXPECT_NEAR(count, kDraws / 8, kDraws / 40);
    // Points spread evenly over the sphere cancel out, so a mean away from 0 would reveal a
    // preferred direction.
    EXPECT_NEAR(sumX / kDraws, 0, 0.02);
    EXPECT_NEAR(sumY / kDraws, 0, 0.02);
    EXPECT_NEAR(sumZ / kDraws, 0, 0.02);
}

// ---------------------------------------------------------------------------------------------
// Time

TEST(TimeTest, AdvanceClampsThenScales) {
    const struct {
        double dt;
        float timeScale;
        float maximumDeltaTime;
        float expectedDelta;
        float expectedUnscaled;
    } cases[] = {
        {0.016, 1.f, 1.f / 3.f, 0.016f, 0.016f},
        {1.0, 1.f, 1.f / 3.f, 1.f / 3.f, 1.f},      // a stall is capped for gameplay only
        {1.0, 2.f, 1.f / 3.f, 2.f / 3.f, 1.f},      // cap first, then scale
        {0.1, 0.5f, 1.f / 3.f, 0.05f, 0.1f},
        {0.1, 0.f, 1.f / 3.f, 0.f, 0.1f},           // paused
        {0.1, -1.f, 1.f / 3.f, 0.f, 0.1f},          // negative scale is treated as paused
        {-0.5, 1.f, 1.f / 3.f, 0.f, 0.f},           // a clock going backwards
        {std::nan(""), 1.f, 1.f / 3.f, 0.f, 0.f},
        {0.5, 1.f, 1.f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << " scale " << c.timeScale);
        // A new state for each row, so the totals equal this one delta and the frame count is 1.
        TimeState time;
        time.timeScale = c.timeScale;
        time.maximumDeltaTime = c.maximumDeltaTime;
        // With dt 1, scale 2 and a cap of 1/3, the step is first cut to 1/3 and then doubled to
        // 2/3, while the unscaled delta stays 1. NaN and negative durations count as 0 seconds,
        // but the frame is still counted.
        time.Advance(c.dt);
        EXPECT_FLOAT_EQ(time.deltaTime, c.expectedDelta);
        EXPECT_FLOAT_EQ(time.unscaledDeltaTime, c.expectedUnscaled);
        EXPECT_NEAR(time.time, c.expectedDelta, 1e-6);
        EXPECT_NEAR(time.unscaledTime, c.expectedUnscaled, 1e-6);
        EXPECT_EQ(time.frameCount, 1);
    }
}

TEST(TimeTest, DefaultsAndAccumulation) {
    TimeState time;
    EXPECT_FLOAT_EQ(time.fixedDeltaTime, 0.02f);
    EXPECT_FLOAT_EQ(time.maximumDeltaTime, 1.f / 3.f);
    EXPECT_EQ(time.timeScale, 1.f);
    // 0.25 lies below the default cap of 1/3, so it passes uncut, and it is exact in binary, so
    // the sums carry no rounding.
    time.Advance(0.25);
    time.timeScale = 0;
    // With scale 0 this frame adds to the unscaled and real time but not to game time.
    time.Advance(0.25);
    EXPECT_EQ(time.frameCount, 2);
    EXPECT_DOUBLE_EQ(time.time, 0.25);
    EXPECT_DOUBLE_EQ(time.unscaledTime, 0.5);
    EXPECT_DOUBLE_EQ(time.realtimeSinceStartup, 0.5);
}

TEST(TimeTest, FixedStepsForCountsWholeStepsUpToTheCap) {
    // 0.0599999999 / 0.02 is just under 3 and still counts as 3, so rounding in added-up times
    // does not cost a step; 0.019 is clearly short of one and gives 0. One second holds 50 steps,
    // cut to 8 by the first cap and let through by the cap of 100. A step that is zero or negative
    // gives 0 steps.
    const struct {
        double owed, step;
        int cap;
        int expected;
    } cases[] = {
        {0.0, 0.02, 8, 0},   {0.019, 0.02, 8, 0},  {0.02, 0.02, 8, 1},  {0.0599999999, 0.02, 8, 3},
        {0.05, 0.02, 8, 2},  {1.0, 0.02, 8, 8},    {1.0, 0.02, 100, 50}, {-1.0, 0.02, 8, 0},
        {1.0, 0.0, 8, 0},    {1.0, -0.02, 8, 0},   {std::nan(""), 0.02, 8, 0}, {1.0, 0.02, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owed << " / " << c.step << " cap " << c.cap);
        EXPECT_EQ(TimeState::FixedStepsFor(c.owed, c.step, c.cap), c.expected);
    }
}

TEST(TimeTest, SixtyHertzFramesRunFiftyFixedStepsPerSecond) {
    TimeState time;
    int steps = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // A frame lasts 16.7 ms and a fixed step 20 ms, so a frame owes at most one step and some
        // owe none. Sixty frames make one second, which is 50 steps.
        time.Advance(1.0 / 60.0);
        const int owed = time.TakeFixedSteps();
        EXPECT_LE(owed, 1);
        // Taking the steps yields their number; the caller then has to advance fixed time once per
        // step, or the same time would be owed again.
        for (int i = 0; i < owed; ++i) time.AdvanceFixedStep();
        steps += owed;
    }
    EXPECT_EQ(steps, 50);
    EXPECT_NEAR(time.fixedTime, 1.0, 1e-6);
    EXPECT_EQ(time.FixedStepsOwed(), 0);
}

TEST(TimeTest, SlowFrameRunsCappedStepsAndDropsTheBacklog) {
    TimeState time;
    // Raised from the default of 1/3 so that the whole half second below reaches game time.
    time.maximumDeltaTime = 1.f;
    time.Advance(0.5);  // 25 steps owed
    EXPECT_EQ(time.FixedStepsOwed(), TimeState::kMaxFixedStepsPerFrame);
    const int steps = time.TakeFixedSteps();
    EXPECT_EQ(steps, TimeState::kMaxFixedStepsPerFrame);
    for (int i = 0; i < steps; ++i) time.AdvanceFixedStep();
    EXPECT_EQ(time.FixedStepsOwed(), 0);
    // With the backlog dropped, fixed time is less than one step behind game time, so a slow frame
    // does not burden the frames after it.
    EXPECT_LT(time.time - time.fixedTime, time.fixedDeltaTime);

    time.Advance(0.02);  // the next normal frame is normal again
    EXPECT_EQ(time.TakeFixedSteps(), 1);
}

TEST(TimeTest, PausedGameRunsNoFixedSteps) {
    TimeState time;
    time.timeScale = 0;
    // Game time stands still at scale 0, so no fixed steps come due however many frames pass.
    for (int frame = 0; frame < 10; ++frame) {
        time.Advance(0.1);
        EXPECT_EQ(time.TakeFixedSteps(), 0);
    }
    EXPECT_EQ(time.fixedTime, 0);
}

TEST(ScreenTest, DiagonalFollowsDpiAndIgnoresUnknownDpi) {
    ScreenState screen;
    // The defaults are 1280 by 720 at 96 dpi: the diagonal is about 1469 pixels, or 15.3 inches.
    EXPECT_NEAR(screen.DiagonalInches(), std::sqrt(1280.0 * 1280.0 + 720.0 * 720.0) / 96.0, 1e-4);
    // Zero or negative dpi gives a diagonal of 0, so callers get neither a division by zero nor a
    // negative length.
    screen.dpi = 0;
    EXPECT_EQ(screen.DiagonalInches(), 0.f);
    screen.dpi = -3;
    EXPECT_EQ(screen.DiagonalInches(), 0.f);
}

// ---------------------------------------------------------------------------------------------
// Input

Touch MakeTouch(int finger, float x, float y, TouchPhase phase, float dx = 0, float dy = 0) {
    // Filled by position, so the order has to match the fields of Touch: finger, position, delta,
    // phase.
    return Touch{finger, Vector2{x, y}, Vector2{dx, dy}, phase};
}

TEST(InputTest, PendingStateShowsOnlyAfterBeginFrame) {
    Input input;
    // The setters write to a pending state that BeginFrame publishes, so the app sees one
    // unchanging picture for the whole frame.
    input.SetMousePosition(Vector3{10, 20, 0});
    input.SetMouseButton(0, true);
    input.SetKey("space", true);
    input.SetTouches({MakeTouch(1, 5, 5, TouchPhase::Began)});
    EXPECT_EQ(input.mousePosition().x, 0.f);
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetKey("space"));
    EXPECT_EQ(input.touchCount(), 0);

    input.BeginFrame();
    EXPECT_EQ(input.mousePosition().x, 10.f);
    EXPECT_EQ(input.mousePosition().y, 20.f);
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_TRUE(input.GetKey("space"));
    EXPECT_EQ(input.touchCount(), 1);
}

TEST(InputTest, ButtonAndKeyEdgesFollowPreviousVersusCurrent) {
    // What the backend reports before each frame (nullopt: nothing), and what the app sees.
    const struct {
        // Told apart from false: no report keeps the previous state, while false is a release.
        std::optional<bool> report;
        bool held, down, up;
    } frames[] = {
        {std::nullopt, false, false, false},
        {true, true, true, false},
        {std::nullopt, true, false, false},  // still held without new reports
        {true, true, false, false},          // repeated "down" is not a new press
        {false, false, false, true},
        {std::nullopt, false, false, false},
        {true, true, true, false},
    };
    Input input;
    int frameIndex = 0;
    // One Input lives through the whole table, so a row builds on the ones before it and their
    // order matters. `down` means held now but not in the previous frame, `up` the reverse.
    for (const auto& f : frames) {
        SCOPED_TRACE(frameIndex++);
        if (f.report) {
            // Button and key get the same reports because both are expected to follow the same
            // edge rule.
            input.SetMouseButton(1, *f.report);
            input.SetKey("escape", *f.report);
        }
        input.BeginFrame();
        EXPECT_EQ(input.GetMouseButton(1), f.held);
        EXPECT_EQ(input.GetMouseButtonDown(1), f.down);
        EXPECT_EQ(input.GetMouseButtonUp(1), f.up);
        EXPECT_EQ(input.GetKey("escape"), f.held);
        EXPECT_EQ(input.GetKeyDown("escape"), f.down);
        EXPECT_EQ(input.GetKeyUp("escape"), f.up);
        EXPECT_FALSE(input.GetMouseButton(0));  // other buttons untouched
    }
}

TEST(InputTest, ClickShorterThanAFrameIsNotLost) {
    Input input;
    // Press and release arrive before the same BeginFrame. If the last report simply won, the
    // click would vanish; instead the first frame shows the press, the second the release, and the
    // third nothing.
    input.SetMouseButton(0, true);
    input.SetMouseButton(0, false);
    input.SetKey("a", true);
    input.SetKey("a", false);
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetKeyDown("a"));
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_TRUE(input.GetKeyUp("a"));
    input.BeginFrame();
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetMouseButtonUp(0));
}

TEST(InputTest, KeyNamesIgnoreCaseAndUnknownKeysAreUp) {
    Input input;
    input.SetKey("Left Shift", true);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKey("left shift"));
    EXPECT_TRUE(input.GetKeyDown("LEFT SHIFT"));
    // Case is ignored, but the name has to match as a whole: a shortened name or a trailing space
    // is another key.
    EXPECT_FALSE(input.GetKey("left"));
    EXPECT_FALSE(input.GetKey("left shift "));
    EXPECT_FALSE(input.GetKey("never seen"));
    EXPECT_FALSE(input.GetKeyUp("never seen"));
}

TEST(InputTest, OutOfRangeMouseButtonsAreIgnored) {
    Input input;
    input.SetMouseButton(-1, true);
    // The count is one past the last valid index, so this and -1 test the nearest wrong values on
    // both sides.
    input.SetMouseButton(Input::kMouseButtonCount, true);
    input.BeginFrame();
    EXPECT_FALSE(input.GetMouseButton(-1));
    EXPECT_FALSE(input.GetMouseButtonDown(Input::kMouseButtonCount));
    // Shows that the out-of-range reports did not end up on a valid button.
    for (int b = 0; b < Input::kMouseButtonCount; ++b) EXPECT_FALSE(input.GetMouseButton(b));
}

TEST(InputTest, TouchesAgeWhenTheBackendReportsNoChange) {
    Input input;
    // One finger that has just landed and one that is moving, to see both phases age in the next
    // frame.
    input.SetTouches({MakeTouch(3, 10, 10, TouchPhase::Began), MakeTouch(4, 50, 50, TouchPhase::Moved, 2, 1)});
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 3);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(1).deltaPosition.x, 2.f);

    input.BeginFrame();  // no new report: both are now stationary and not moving
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.GetTouch(1).deltaPosition.x, 0.f);
    // Ageing clears the movement but keeps the position.
    EXPECT_EQ(input.GetTouch(1).position.x, 50.f);

    // The backend does not have to report the fingers as gone afterwards; an ended or cancelled
    // touch drops out by itself one frame later.
    input.SetTouches({MakeTouch(3, 10, 10, TouchPhase::Ended), MakeTouch(4, 50, 50, TouchPhase::Canceled)});
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 2);  // the ending is seen once...
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Canceled);
    input.BeginFrame();
    EXPECT_EQ(input.touchCount(), 0);  // ...then the fingers are gone
}

TEST(InputTest, SingleTouchModeAndOutOfRangeTouches) {
    Input input;
    EXPECT_TRUE(input.multiTouchEnabled());
    // The limit is applied when a frame is published. The second finger's report is kept, which is
    // why it shows up later without a new report.
    input.SetMultiTouchEnabled(false);
    input.SetTouches({MakeTouch(1, 1, 1, TouchPhase::Began), MakeTouch(2, 2, 2, TouchPhase::Began)});
    input.BeginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);
    // An index out of range gives a touch with finger id -1 instead of failing, so callers can
    // test for it.
    EXPECT_EQ(input.GetTouch(1).fingerId, -1);
    EXPECT_EQ(input.GetTouch(-1).fingerId, -1);

    input.SetMultiTouchEnabled(true);
    input.BeginFrame();
    EXPECT_EQ(input.touchCount(), 2);  // the second finger was still down
}

TEST(InputTest, GyroscopeReportsOnlyWhileEnabled) {
    Input input;
    // A quarter turn about y, with sin 45° = cos 45° = 0.7071068, easy to tell from the resting
    // attitude, where w is 1.
    const Quaternion tilted{0.f, 0.7071068f, 0.f, 0.7071068f};
    input.SetGyroAttitude(tilted);
    input.SetGyroRotationRate(Vector3{0, 1, 0});
    input.BeginFrame();
    EXPECT_FALSE(input.gyro().enabled);
    EXPECT_EQ(input.gyro().attitude.w, 1.f);
    EXPECT_EQ(input.gyro().rotationRate.y, 0.f);

    // The sensor values are not sent again; those reported while the gyroscope was off were kept
    // and appear with the next frame.
    input.gyro().enabled = true;
    input.BeginFrame();
    EXPECT_EQ(input.gyro().attitude.y, tilted.y);
    EXPECT_EQ(input.gyro().attitude.w, tilted.w);
    EXPECT_EQ(input.gyro().rotationRate.y, 1.f);

    input.gyro().enabled = false;
    input.BeginFrame();
    EXPECT_EQ(input.gyro().attitude.y, 0.f);
    EXPECT_EQ(input.gyro().attitude.w, 1.f);
}

// ---------------------------------------------------------------------------------------------
// Application

TEST(ApplicationTest, OpenableUrlTable) {
    const struct {
        const char* url;
        const char* expected;  // nullptr: rejected
    } cases[] = {
        {"https://example.com/books/42?page=3&lang=de#top", "https://example.com/books/42?page=3&lang=de#top"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://Example.COM/Path", "https://Example.COM/Path"},
        {"Http://example.com:8080/", "http://example.com:8080/"},
        {"https://user@example.com/", "https://user@example.com/"},
        {"http://[::1]:8000/x", "http://[::1]:8000/x"},
        {"https://example.com/a%20b", "https://example.com/a%20b"},
        {"javascript:alert(1)", nullptr},
        {"javascript://example.com/%0Aalert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"mailto:someone@example.com", nullptr},
        {"ftp://example.com/", nullptr},
        {"http://", nullptr},
        {"https://", nullptr},
        {"https:///path", nullptr},
        {"http://user@/", nullptr},
        {"http://:80/", nullptr},
        {"http://example.com:/", nullptr},
        {"http://example.com:80a/", nullptr},
        {"http://[::1/", nullptr},
        {"https://a b", nullptr},
        {"http://x\n", nullptr},
        {"http://x/\ty", nullptr},
        {" https://example.com", nullptr},
        {"https://example.com/\x7f", nullptr},
        {"https://exa\xc3\xa4mple.com/", nullptr},  // non-ASCII must be encoded first
        {"https://example.com/\"quoted\"", nullptr},
        {"https://example.com/`cmd`", nullptr},
        {"https://example.com/%zz", nullptr},
        {"https://example.com/%4", nullptr},
        {"http:/example.com", nullptr},
        {"example.com", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto normalized = NormalizeWebUrl(c.url);
        if (c.expected) {
            ASSERT_TRUE(normalized.has_value());
            EXPECT_EQ(*normalized, c.expected);
        } else {
            // The value is read for the message only when the expectation fails, which is when
            // there is one.
            EXPECT_FALSE(normalized.has_value()) << *normalized;
        }
    }
    EXPECT_FALSE(NormalizeWebUrl(std::string_view("http://x\0y", 10)).has_value());
}

TEST(ApplicationTest, OpenURLHandsOnlyValidUrlsToTheLauncher) {
    std::vector<std::string> launched;
    ApplicationOptions options;
    // Stands in for the system's opener, so no browser starts and the test sees exactly what would
    // have been opened.
    options.urlLauncher = [&](const std::string& url) {
        launched.push_back(url);
        return true;
    };
    Application app(std::move(options));

    EXPECT_TRUE(app.OpenURL("HTTPS://example.com/help?q=1"));
    EXPECT_FALSE(app.OpenURL("javascript:alert(1)"));
    EXPECT_FALSE(app.OpenURL("https://a b"));
    // The launcher got the normalized form with its lower-case scheme, and nothing for the two
    // rejected URLs.
    EXPECT_EQ(launched, std::vector<std::string>{"https://example.com/help?q=1"});

    app.SetUrlLauncher([](const std::string&) { return false; });
    EXPECT_FALSE(app.OpenURL("https://example.com/"));  // the opener could not start
}

TEST(ApplicationTest, SpawnPassesTheArgumentVerbatimAndReportsMissingPrograms) {
    TempFolder folder;
    // `touch` creates exactly the file named by its one argument, so a shell never saw it.
    const fs::path target = folder.path() / "a b;$(echo x)";
    EXPECT_TRUE(SpawnDetached("touch", target.string()));
    // The program runs on its own, so the test polls for its file, for up to 2000 * 5 ms = 10
    // seconds, and goes on as soon as it appears.
    for (int i = 0; i < 2000 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(target));
    // A program that does not exist has to be reported by the call itself, although the caller
    // does not wait for the program.
    EXPECT_FALSE(SpawnDetached("lumipage-no-such-program", "x"));
}

TEST(ApplicationTest, ContentPathIsAlsoAssetAndDataPath) {
    ApplicationOptions options;
    options.contentPath = "/opt/book/content";
    Application app(std::move(options));
    EXPECT_EQ(app.contentPath(), fs::path("/opt/book/content"));
    EXPECT_EQ(app.streamingAssetsPath(), app.contentPath());
    EXPECT_EQ(app.dataPath(), app.contentPath());
    app.SetContentPath("/elsewhere");
    // The data path follows the change, so it is not fixed when the Application is built.
    EXPECT_EQ(app.dataPath(), fs::path("/elsewhere"));
    EXPECT_EQ(app.platformName(), "Linux");
}

TEST(ApplicationTest, PersistentDataFolderIsCreatedOnFirstUse) {
    TempFolder folder;
    ApplicationOptions options;
    options.persistentDataPath = folder.path() / "save" / "slot";
    Application app(std::move(options));
    // Building the Application creates nothing; asking for the path does, including the missing
    // parent folder.
    EXPECT_FALSE(fs::exists(folder.path() / "save"));
    EXPECT_EQ(app.persistentDataPath(), folder.path() / "save" / "slot");
    EXPECT_TRUE(fs::is_directory(folder.path() / "save" / "slot"));
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before the change, because the pointer from getenv may stop being valid once the
        // variable is set. A null `value` removes the variable instead of setting it.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty `old_` means the variable was not set before, so it is removed again and not
        // left behind as an empty one.
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    // A copy would restore the old value a second time, possibly after someone else had changed
    // it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(ApplicationTest, DefaultPersistentDataPathFollowsXdgThenHome) {
    TempFolder folder;
    // The table below keeps pointers into `xdg`, so these strings have to outlive it.
    const std::string home = (folder.path() / "home").string();
    const std::string xdg = (folder.path() / "xdg").string();
    const struct {
        const char* xdgValue;
        fs::path expected;
    } cases[] = {
        {xdg.c_str(), fs::path(xdg) / "lumipage"},
        {nullptr, fs::path(home) / ".local/share/lumipage"},
        {"", fs::path(home) / ".local/share/lumipage"},
        {"relative/data", fs::path(home) / ".local/share/lumipage"},  // XDG says: ignore
    };
    // Set for the whole loop, so the rows that fall back to HOME also create their folders inside
    // the temporary one.
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgValue ? c.xdgValue : "(unset)");
        // Restored at the end of each pass, so a row does not see the value of the one before it.
        // It has to be in place before the Application is used.
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgValue);
        Application app;
        EXPECT_EQ(app.persistentDataPath(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
}

}  // namespace
}  // namespace lp

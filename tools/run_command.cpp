/*
 * Plays a book in a window or headless, from checked options to an exit code. RunPlayer validates
 * the options, sets up the runtime, cameras, window and recording in that order, loads the first
 * scene and hands over to Player. Player's loop polls input, steps the runtime, draws, and feeds
 * the measurements, the story and the recording. Headless runs advance by a fixed step instead of
 * the clock, which is what makes them repeatable. A recording's report is written after the loop,
 * from what Player gathered.
 */
#include "tools/run_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <random>
#include <vector>

#include "app/player/camera_choice.h"
#include "app/vr/xr_helper.h"
#include "platform/ar/camera/device_cameras.h"
#include "platform/ar/tracker.h"
#include "platform/backend/remote_location.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/load_error.h"
#include "platform/engine/runtime.h"
#include "platform/engine/services/temp_folder.h"
#include "platform/device/gallery_saver.h"
#include "platform/render/gl_window.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/window_input.h"
#include "tools/demo_parent.h"
#include "tools/first_scene.h"
#include "tools/run_recording.h"
#include "tools/run_report.h"
#include "tools/run_story.h"
#include "tools/status_line.h"
#include "tools/terminal_line.h"

namespace lp::tools {
namespace {

using Clock = std::chrono::steady_clock;

// Makes 216,000 frames, the limit that keeps a long windowed run's timings from growing without
// end.
constexpr size_t kWindowFramesTimed = 60 * 60 * 60;

std::string Fixed(double value, int digits = 2) {
    // Longer text is cut to 31 characters by snprintf instead of running past the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::vector<std::string> SceneNames(const std::filesystem::path& content) {
    std::vector<std::string> names;
    // RunPlayer calls this before the content folder has been checked, so a missing folder must
    // give an empty list here; ProblemWith then explains it.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(content / "scenes", ec))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// What is wrong with the options, before anything opens; empty when nothing is.
// The picture a virtual:PICTURE device camera shows; empty for colour bars.
std::filesystem::path DeviceCameraPicture(const RunOptions& o) {
    if (o.deviceCamera.rfind("virtual:", 0) != 0) return {};
    // Skips the eight characters of "virtual:". A relative picture is looked up in the content
    // folder, so virtual:a.png means a.png there.
    const std::filesystem::path picture = o.deviceCamera.substr(8);
    return picture.is_absolute() ? picture : o.content / picture;
}

// Returns the first problem found, so basic faults come before those that depend on them. The
// scenes must be the sorted names from the same content folder.
std::string ProblemWith(const RunOptions& o, const std::vector<std::string>& scenes) {
    if (!ParseSize(o.size)) return "--size \"" + o.size + "\": expected WIDTHxHEIGHT, each 16 to 16384 (like 1280x720)";
    if (!std::filesystem::is_directory(o.content)) return "no content folder at " + o.content.string();
    if (scenes.empty()) return o.content.string() + " has no scenes (scenes/NAME.json)";
    if (!o.scene.empty() && std::find(scenes.begin(), scenes.end(), o.scene) == scenes.end())
        return "--scene " + o.scene + ": " + o.content.string() + " has no such scene (it has " + Listed(scenes) + ")";
    if (o.frames && *o.frames <= 0) return "--frames must be 1 or more";
    // Written as a negation so that a NaN is refused too; every comparison with it is false.
    if (o.seconds && !(*o.seconds > 0)) return "--seconds must be more than 0";
    if (o.frames && o.seconds) return "give --frames or --seconds, not both";
    if (o.every < 1) return "--every must be 1 or more";
    if (o.headless && !o.frames && !o.seconds) return "--headless needs an end: --frames N or --seconds S";
    if (!o.out.empty() && !o.headless) return "--out records headless runs only: add --headless and --frames or --seconds";
    if (o.demoParent && !o.headless) return "--demo-parent needs --headless: the demo parent lives in the run's throwaway store";
    // Parsed here just for its error; RunPlayer passes the text itself on to UseLocation later.
    if (std::string error; !o.backend.empty() && !backend::ParseRemoteLocation(o.backend, &error)) return "--backend: " + error;
    if (o.demoParent && !o.backend.empty()) return "--demo-parent makes its parent in the run's throwaway store, not on a --backend server";
    if (!o.deviceCamera.empty() && o.deviceCamera != "virtual" && o.deviceCamera.rfind("virtual:", 0) != 0)
        return "--device-camera \"" + o.deviceCamera + "\": expected virtual or virtual:PICTURE";
    if (o.deviceCamera.rfind("virtual:", 0) == 0 && !std::filesystem::is_regular_file(DeviceCameraPicture(o)))
        return "--device-camera: no picture at " + DeviceCameraPicture(o).string();
    return {};
}

// Runs the frame loop and gathers what the summary and the report need. It keeps references to the
// options, runtime, window, stream and status line, so all of them must outlive it; RunPlayer
// declares them first.
class Player {
public:
    Player(const RunOptions& options, Runtime& runtime, render::GlWindow& window, std::ostream& out, StatusLine& status)
        : o_(options), runtime_(runtime), window_(window), out_(out), status_(status),
          input_(runtime.input(), runtime.screen(), window.sdlWindow()) {}

    // Plays until the end asked for, a quit, or the back key in the first scene; the exit code.
    int Play(const std::string& firstScene, RunRecording* recording, std::ostream& err) {
        // Borrowed from RunPlayer and null when nothing is recorded, in which case no frame is
        // read back.
        recording_ = recording;
        // Only headless frames are measured, and their number is known.
        if (o_.headless && o_.frames) measurements_.Reserve(static_cast<size_t>(*o_.frames));
        // Rounds up to whole frames, with one to spare for rounding in the loop's running sum.
        if (o_.headless && o_.seconds) measurements_.Reserve(static_cast<size_t>(std::ceil(*o_.seconds / kHeadlessFrameSeconds)) + 1);
        Clock::time_point last = Clock::now();
        const Clock::time_point start = last;
        double played = 0;
        for (long frame = 0;; ++frame) {
            if (o_.frames && frame >= *o_.frames) break;
            // The tolerance absorbs rounding in the sum. Ten steps of 0.1 add up to slightly less
            // than 1, and without it a one-second run would play an eleventh frame.
            if (o_.seconds && played >= *o_.seconds - 1e-9) break;
            // Polled before the quit and back tests, so both act on this frame's events.
            input_.PollEvents();
            if (input_.quitRequested() || runtime_.application().quitRequested()) break;
            if (input_.backPressed()) {
                // In any other scene, back asks for the first scene and the frame goes on; only in
                // the first scene does it end the run.
                if (runtime_.scenes().activeSceneName() == firstScene) break;
                runtime_.scenes().LoadScene(firstScene);
            }
            const Clock::time_point now = Clock::now();
            // A window follows the clock, so its first step is close to zero. A headless step does
            // not depend on how fast the machine is.
            const double dt = o_.headless ? kHeadlessFrameSeconds : std::chrono::duration<double>(now - last).count();
            last = now;

            // The timing covers both BeginFrame and Step, but not the event polling above.
            const Clock::time_point stepStart = Clock::now();
            input_.BeginFrame(dt);
            runtime_.Step(dt);
            const double stepMs = MsSince(stepStart);
            // The story is given the time at the end of this frame; played itself moves on only
            // after a successful draw.
            story_.Observe(runtime_, played + dt);
            // A failed recording ends the run at once, without the summary, and this frame is not
            // counted.
            if (!Draw(frame, stepMs, err)) return 1;
            played += dt;
            frames_ = frame + 1;
            // Each second on a terminal, where the line is written over; else each ten.
            if (o_.headless && frames_ % (status_.terminal() ? 30 : 300) == 0) Progress();
        }
        // Removes the progress line first, so the summary does not run into it.
        status_.Clear();
        // Real time taken, as opposed to played, which adds up the steps; headless, the two can
        // differ widely.
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        out_ << "played " << frames_ << " frames (" << Fixed(played) << " s) in " << Fixed(wall) << " s";
        if (wall > 0) out_ << " (" << Fixed(static_cast<double>(frames_) / wall, 1) << " frames a second)";
        out_ << ", last scene \"" << runtime_.scenes().activeSceneName() << "\"";
        if (recording_ && frames_ > 0)
            out_ << "; render " << Fixed(measurements_.RenderMs(50)) << " ms a frame (median), p99 " << Fixed(measurements_.RenderMs(99))
                 << " ms, " << measurements_.DrawCalls(50) << " draw calls";
        out_ << "\n";
        if (measurements_.frames() > 0) {
            out_ << "main-thread frame (stepping the runtime): " << Fixed(measurements_.StepMs(50)) << " ms median, p99 "
                 << Fixed(measurements_.StepMs(99)) << " ms";
            // True for a window that ran past kWindowFramesTimed, where later frames were not
            // timed.
            if (measurements_.frames() < static_cast<size_t>(frames_)) out_ << " over the first " << measurements_.frames() << " frames";
            out_ << "\n";
        }
        story_.Print(out_);
        // The application's own code counts only when it asked to quit. A closed window, the back
        // key or the requested end gives 0.
        return runtime_.application().quitRequested() ? runtime_.application().exitCode() : 0;
    }

    const RunMeasurements& measurements() const { return measurements_; }
    const RunStory& story() const { return story_; }

private:
    // Draws and shows one frame, then passes its timings and pixels on. Returns false only when
    // the recording refuses the frame.
    bool Draw(long frame, double stepMs, std::ostream& err) {
        const int width = window_.drawableWidth(), height = window_.drawableHeight();
        const Clock::time_point renderStart = Clock::now();
        renderer_.RenderFrame(width, height);
        // Reading the picture back waits for the GPU, so the time includes its drawing.
        if (recording_) renderer_.ReadPixels(width, height, pixels_);
        // Taken before Present, so waiting for the display is not counted as rendering.
        const double renderMs = MsSince(renderStart);
        window_.Present();
        sinceProgressMs_ += renderMs;
        ++framesSinceProgress_;
        // A window's frames are not read back, so only their stepping is timed, and a long run's
        // first hour (at 60 frames a second) is enough for its spread.
        if (o_.headless) measurements_.Add(stepMs, renderMs, renderer_.stats());
        else if (measurements_.frames() < kWindowFramesTimed) measurements_.AddStep(stepMs);
        std::string problem;
        if (recording_ && !recording_->Add(frame, pixels_, &problem)) {
            err << "lumipage run: " << problem << "\n";
            return false;
        }
        return true;
    }

    // Shows how far a headless run has come, with the average render time since the previous call.
    void Progress() {
        std::string text = "frame " + std::to_string(frames_);
        if (o_.frames) text += " of " + std::to_string(*o_.frames);
        // Uses the same tolerance as the loop: a quotient of 10.0000000001 counts as 10 frames,
        // not 11.
        if (o_.seconds) text += " of " + std::to_string(static_cast<long>(std::ceil(*o_.seconds / kHeadlessFrameSeconds - 1e-9)));
        text += ": scene \"" + runtime_.scenes().activeSceneName() + "\", " + std::to_string(renderer_.stats().drawCalls) + " draw calls";
        // Only a frame read back has been drawn by the time it is timed.
        if (recording_ && framesSinceProgress_ > 0)
            text += ", render " + Fixed(sinceProgressMs_ / static_cast<double>(framesSinceProgress_)) + " ms a frame";
        status_.Show(text);
        // Restarted for the next line, so a slow stretch shows up instead of being evened out over
        // the whole run.
        sinceProgressMs_ = 0;
        framesSinceProgress_ = 0;
    }

    const RunOptions& o_;
    Runtime& runtime_;
    render::GlWindow& window_;
    std::ostream& out_;
    StatusLine& status_;
    render::WindowInput input_;
    render::SceneRenderer renderer_;
    RunRecording* recording_ = nullptr;
    RunMeasurements measurements_;
    RunStory story_;
    std::vector<uint8_t> pixels_;
    long frames_ = 0;
    double sinceProgressMs_ = 0;
    long framesSinceProgress_ = 0;
};

}  // namespace

// Splits at the first x, so "1280x720x3" leaves "720x3" as the height and is refused.
std::optional<Size> ParseSize(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    auto side = [](const char* begin, const char* end) -> std::optional<int> {
        int value = 0;
        const auto [at, ec] = std::from_chars(begin, end, value);
        // Requiring the number to end at the end of its side refuses "720p", and an empty side
        // fails as well. A number too large for int sets ec.
        if (ec != std::errc() || at != end || begin == end || value < 16 || value > 16384) return std::nullopt;
        return value;
    };
    const auto width = side(text.data(), text.data() + x), height = side(text.data() + x + 1, text.data() + text.size());
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

// Returns 2 when the options or the setup are at fault, 1 when the recording fails, and otherwise
// what Play returns.
int RunPlayer(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const auto bad = [&err](const std::string& problem) {
        err << "lumipage run: " << problem << "\n";
        return 2;
    };
    const std::vector<std::string> scenes = SceneNames(options.content);
    if (const std::string problem = ProblemWith(options, scenes); !problem.empty()) return bad(problem);
    // ProblemWith has already refused a size that does not parse, so the optional holds a value
    // here.
    const Size size = *ParseSize(options.size);
    std::string firstScene = options.scene;
    // With --scene given, book.json is not read at all, so a fault in it does not stop the run.
    if (firstScene.empty()) {
        const FirstScene opening = FindFirstScene(options.content, scenes);
        if (!opening.problem.empty()) return bad((options.content / "book.json").string() + ": " + opening.problem);
        firstScene = opening.name;
    }

    // Headless runs repeat: a fixed seed, fresh stored data, and work beside the frame waited for.
    std::optional<TempFolder> data;
    // The folder's variable stands before the runtime, so it is destroyed after it and the stored
    // data keeps its place while the runtime lives.
    if (options.headless) data.emplace("lumipage-run-");
    RuntimeOptions runtimeOptions;
    runtimeOptions.contentPath = options.content;
    if (data) runtimeOptions.persistentDataPath = data->path();
    // A window gets a new seed each time, so chance differs from one run to the next.
    runtimeOptions.seed = options.headless ? 1 : std::random_device{}();
    runtimeOptions.deterministicLoads = options.headless;
    runtimeOptions.keepDamagedMedia = true;  // one damaged clip must not take the book down
    Runtime runtime(runtimeOptions);
    if (!options.backend.empty()) backend::UseLocation(options.backend);
    // A headless run's photos stay with the run: beside its recording, or in its throwaway folder.
    if (data) device::GallerySaver::Get().SetPicturesFolder((options.out.empty() ? data->path() : options.out) / "Pictures");
    if (!options.deviceCamera.empty()) {
        // Real cameras are switched off, leaving the virtual one for the app to find.
        ar::DeviceCameras::Get().UseWebcams(false);
        ar::DeviceCameras::Get().AddVirtualDevice(
            {.name = "Virtual camera", .isFrontFacing = true, .picture = DeviceCameraPicture(options)});
    }

    if (!options.camera.empty()) {
        std::string problem;
        // Headless, the camera is given the frame rate that matches the fixed step, so its
        // pictures and the run's frames advance together.
        auto tracker = player::MakeNamedCameraTracker(options.camera, options.content,
                                                      options.headless ? 1 / kHeadlessFrameSeconds : kRecordingFramesPerSecond,
                                                      &problem);
        if (!tracker) return bad(problem);
        ar::Tracker::Get().SetBackend(std::move(tracker));
    }
    // As the menu would have set it before the first scene: each scene reads it on creation.
    XRHelper::SetStereoMode(options.stereo || options.mixed);
    // Mixed mode also turned stereo on above, so --mixed works without --stereo.
    XRHelper::SetMixedMode(options.mixed);

    render::WindowOptions windowOptions;
    windowOptions.width = size.width;
    windowOptions.height = size.height;
    // A headless run ignores --fullscreen instead of refusing it.
    windowOptions.fullscreen = options.fullscreen && !options.headless;
    windowOptions.headless = options.headless;
    windowOptions.title = "lumipage - " + options.content.filename().string();
    std::unique_ptr<render::GlWindow> window;
    try {
        window = render::GlWindow::Open(windowOptions);
    } catch (const render::WindowError& e) {
        return bad(e.what());
    }

    // Opened after the window because the recording needs the drawable size, which may differ from
    // the size asked for.
    std::unique_ptr<RunRecording> recording;
    if (!options.out.empty()) {
        std::string problem;
        recording = RunRecording::Open(options.out, window->drawableWidth(), window->drawableHeight(), options.every, &problem);
        if (!recording) {
            err << "lumipage run: " << problem << "\n";
            return 1;
        }
    }

    // The terminal test knows only about standard output, so another stream passed as out must not
    // be treated as a terminal, even if the process has one.
    StatusLine status(out, &out == &std::cout && StandardOutputIsTerminal());
    // Subscribed before the sign-in and the first load, so that their messages appear too. Each
    // line first clears the progress line it would otherwise be mixed with.
    runtime.log().Subscribe([&out, &status](const LogLine& line) {
        status.Clear();
        out << "  f" << line.frame << " " << LogLevelName(line.level) << ": " << line.text << "\n";
    });
    DemoParent demoParent;
    if (options.demoParent) {
        // The path is resolved first because a content folder given as "." has no usable name of
        // its own.
        std::string problem;
        // The app is named after its content folder, as the demo's sign-in screen names it.
        const std::string app = std::filesystem::weakly_canonical(options.content).filename().string();
        // data is set here, since ProblemWith allows --demo-parent only with --headless.
        if (!demoParent.Start(data->path(), app, &problem)) return bad(problem);
    }
    Player player(options, runtime, *window, out, status);
    out << "playing " << options.content.string() << " from \"" << firstScene << "\" at " << window->drawableWidth() << "x"
        << window->drawableHeight() << (options.headless ? " headless" : "") << " (" << window->glDescription() << ")\n";
    try {
        // Loaded at once, before the first frame, so a scene that cannot be read ends the run here
        // with its reason.
        runtime.scenes().LoadSceneNow(firstScene);
    } catch (const LoadError& e) {
        return bad(e.what());
    }

    const int exitCode = player.Play(firstScene, recording.get(), err);
    // Printed even after a failed recording, as the sign-in and the steps are still of use.
    if (options.demoParent) demoParent.Print(out);
    // After a failure no report is written, and without a recording there is nowhere to put one.
    if (exitCode == 1 || !recording) return exitCode;

    nlohmann::json report = player.measurements().Report();
    report["story"] = player.story().Report();
    if (options.demoParent) report["demoParent"] = demoParent.Report();
    report["content"] = options.content.string();
    report["firstScene"] = firstScene;
    report["lastScene"] = runtime.scenes().activeSceneName();
    report["frameSeconds"] = kHeadlessFrameSeconds;
    // Becomes a two-element array, such as [1280, 720].
    report["size"] = {window->drawableWidth(), window->drawableHeight()};
    report["gl"] = window->glDescription();
    std::string problem;
    // Called once the report is complete, as Finish takes it along with the recording. A failure
    // here gives 1 even though the play itself went well.
    if (!recording->Finish(report, &problem)) {
        err << "lumipage run: " << problem << "\n";
        return 1;
    }
    out << "wrote " << recording->pngsWritten() << " PNGs, run.mp4 and report.json to " << recording->folder().string() << "\n";
    // An exit code set by the application is passed on even when the recording was written in
    // full.
    return exitCode;
}

}  // namespace lp::tools

// Video: a generated 10-second 1280x720 H.264 clip (30 fps), decoded to RGBA frames by our
// decoder front end on one decoding thread, against `ffmpeg -threads 1 -i CLIP -f null -`
// (decoding only, no conversion) timed in the same run; then the resident memory a
// VideoPlayer adds while it plays the clip headless at a fixed dt.
//   build/dev/bench/bench_video [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/media/ffmpeg/video_decoder.h"
#include "platform/media/video_clip.h"
#include "platform/media/video_player.h"
#include "allocation_counter.h"
#include "results_reporter.h"

extern char** environ;

namespace {

constexpr int kFrames = 300;
constexpr double kPlayerDt = 1.0 / 30.0;

struct Folder {
    std::filesystem::path root;
    Folder() {
        std::random_device entropy;
        root = std::filesystem::temp_directory_path() / ("lumipage-bench-video-" + std::to_string(entropy()));
        std::filesystem::create_directories(root / "clips");
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Folder* folder = nullptr;
std::filesystem::path Clip() { return folder->root / "clips" / "hd.mp4"; }

// Runs ffmpeg without a shell, its messages into `messages`; the wall time in seconds, or -1.
double RunFfmpeg(std::vector<std::string> args, std::string* messages = nullptr) {
    const std::filesystem::path log = folder->root / "ffmpeg.log";
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (messages) {
        std::ifstream in(log);
        std::ostringstream text;
        text << in.rdbuf();
        *messages = text.str();
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Our decode path: every frame of the clip through the worker, the pool and a swap into a
// texture's pixels, until the end marker.
void BM_DecodeRgbaOneThread(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        lp::VideoDecoderOptions options;
        options.threads = 1;
        lp::VideoDecoder decoder(lp::VideoSource::File("hd.mp4", Clip().string()), options);
        std::vector<lp::Color32> texture;
        frames = 0;
        lp::VideoFrameEntry entry;
        while (decoder.WaitFront(entry) && entry.kind == lp::VideoFrameEntry::Kind::Frame) {
            decoder.PopInto(texture);
            ++frames;
        }
        benchmark::DoNotOptimize(texture.data());
    }
    if (frames != kFrames) state.SkipWithError(("decoded " + std::to_string(frames) + " frames").c_str());
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: FFmpeg's own command decoding the same clip on one thread, whole process
// (start-up included) in the wall time, and its own processing time from -benchmark.
void BM_FfmpegNullOneThread(benchmark::State& state) {
    double processing = 0;
    for (auto _ : state) {
        std::string messages;
        const double wall = RunFfmpeg({"-benchmark", "-threads", "1", "-i", Clip().string(), "-f", "null", "-"}, &messages);
        if (wall < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const size_t at = messages.find("rtime=");
        if (at != std::string::npos) processing += std::stod(messages.substr(at + 6));
        state.SetIterationTime(wall);
    }
    state.counters["frames/s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["processing frames/s"] = kFrames * static_cast<double>(state.iterations()) / processing;
}

BENCHMARK(BM_DecodeRgbaOneThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FfmpegNullOneThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// ---- memory ---------------------------------------------------------------------------------

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size() + 1));
    return -1;
}

// Plays the clip through a VideoPlayer at a fixed dt, headless (each frame waits for the
// decoder), before anything else has run in the process: the peak resident size, and the
// baseline just before Play, in KiB. `threads` as the player's decodeThreads.
struct PlayerMemory {
    long baselineKb = 0, peakKb = 0;
    int frames = 0;
    double seconds = 0;
    size_t steadyAllocations = 0;  // C++ allocations from frame 30 to 270 (FFmpeg's own use malloc)
};

PlayerMemory MeasurePlayer(int threads) {
    PlayerMemory m;
    lp::Runtime runtime(lp::RuntimeOptions{folder->root, folder->root / "data"});
    auto clip = runtime.assets().Load<lp::VideoClip>("clips/hd.mp4");
    lp::GameObject* screen = runtime.CreateGameObject("Screen");
    auto* player = screen->AddComponent<lp::VideoPlayer>();
    player->playOnAwake = false;
    player->renderMode = lp::VideoRenderMode::APIOnly;
    player->decodeThreads = threads;
    player->SetClip(clip);
    runtime.Step(kPlayerDt);
    malloc_trim(0);  // what earlier runs freed must not count as the player's, nor hide its use
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts from what is resident now
    m.baselineKb = StatusKb("VmHWM:");
    const auto start = std::chrono::steady_clock::now();
    player->Play();
    size_t allocations = 0;
    while (player->isPlaying() && m.frames < 2 * kFrames) {
        if (m.frames == 30) allocations = lp::bench::allocationCount;
        if (m.frames == 270) m.steadyAllocations = lp::bench::allocationCount - allocations;
        runtime.Step(kPlayerDt);
        ++m.frames;
    }
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKb = StatusKb("VmHWM:");
    return m;
}

void PrintSummary(const lp::bench::ResultsReporter& results) {
    const auto* ours = results.Find("BM_DecodeRgbaOneThread");
    const auto* theirs = results.Find("BM_FfmpegNullOneThread");
    if (!ours || !theirs) return;
    const double oursFps = ours->counters.at("frames/s");
    const double wallFps = theirs->counters.at("frames/s");
    const double processingFps = theirs->counters.at("processing frames/s");
    std::printf("\ndecode 1280x720 H.264, one thread: ours to RGBA %.0f frames/s; ffmpeg -f null %.0f frames/s whole run "
                "(ratio %.2f), %.0f frames/s of its own processing (ratio %.2f); goal >= 0.8\n",
                oursFps, wallFps, oursFps / wallFps, processingFps, oursFps / processingFps);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Folder made;
    folder = &made;
    std::printf("making a 10 s 1280x720 H.264 clip ...\n");
    std::fflush(stdout);
    if (RunFfmpeg({"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-c:v",
                   "libx264", "-pix_fmt", "yuv420p", Clip().string()}) < 0) {
        std::fprintf(stderr, "bench_video: ffmpeg could not make the clip (is it installed?)\n");
        return 1;
    }
    // Memory first, while nothing else has touched the heap.
    {
        const int threads = 0;  // the default
        const PlayerMemory m = MeasurePlayer(threads);
        std::printf("player (decodeThreads %d): %d frames at dt 1/30 in %.2f s; peak resident %.1f MiB over a baseline of "
                    "%.1f MiB: +%.1f MiB (goal < 64 MiB); %zu C++ allocations in frames 30-270\n",
                    threads, m.frames, m.seconds, m.peakKb / 1024.0, m.baselineKb / 1024.0,
                    (m.peakKb - m.baselineKb) / 1024.0, m.steadyAllocations);
    }
    lp::bench::ResultsReporter results;
    benchmark::RunSpecifiedBenchmarks(&results);
    PrintSummary(results);
    folder = nullptr;
    benchmark::Shutdown();
    return 0;
}

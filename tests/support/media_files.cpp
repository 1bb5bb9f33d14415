/*
 * Builds small sound and video files by running ffmpeg as a child process, and makes damaged files
 * by rewriting bytes directly. The tone and clip makers only assemble arguments; RunFfmpeg starts
 * the process, waits for it and turns a failure into an exception carrying ffmpeg's messages. The
 * damaging functions read a whole file into memory, cut or overwrite it there and write it back,
 * so they need a source file that already exists. Noise comes from a seeded generator, which keeps
 * failures repeatable.
 */
#include "support/media_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace lp::test {
namespace {

// A file that cannot be opened reads as empty; WriteTruncated and CorruptBytes both throw on empty
// content, which covers a missing source.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}



std::string Seconds(double seconds) { return std::to_string(seconds); }

// The standard fixes mt19937's sequence, so a seed gives the same bytes with every standard
// library.
std::string RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 engine(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(engine() & 0xFF);
    return bytes;
}

}  // namespace

void RunFfmpeg(std::vector<std::string> args) {
    // The process id and this counter together keep logs apart, both between test processes
    // running at once and between threads of one process.
    static std::atomic<int> counter{0};
    const auto log = std::filesystem::temp_directory_path() /
                     ("lumipage-ffmpeg-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".log");
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change until the spawn; the
    // null that follows ends the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    std::string command;
    // Joined for error messages only; the child gets the separate arguments, so spaces in a path
    // need no quoting.
    for (const auto& a : args) command += (command.empty() ? "" : " ") + a;
    if (spawned != 0) throw std::runtime_error("cannot start ffmpeg (is it installed?): " + command);
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR means wait again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string messages = ReadAll(log);
    std::error_code ec;
    std::filesystem::remove(log, ec);
    // Death by a signal is a failure too; the exit code has meaning only after a normal exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ffmpeg failed: " + command + "\n" + messages);
}

void UseDummyAudioUnlessSet() {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    // An empty value counts as unset, so setenv must be allowed to overwrite it.
    if (!chosen || !*chosen) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

const char* ExtensionOf(SoundFormat format) {
    switch (format) {
        case SoundFormat::Wav: return ".wav";
        case SoundFormat::Ogg: return ".ogg";
        case SoundFormat::Mp3: return ".mp3";
    }
    return "";
}

void MakeTone(const std::filesystem::path& path, double seconds, SoundFormat format, int frequency, int channels) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    const char* codec = format == SoundFormat::Wav ? "pcm_s16le" : format == SoundFormat::Ogg ? "libvorbis" : "libmp3lame";
    RunFfmpeg({"-f", "lavfi", "-i",
               "sine=frequency=" + std::to_string(frequency) + ":sample_rate=44100:duration=" + Seconds(seconds),
               "-ac", std::to_string(channels), "-c:a", codec, path.string()});
}

void MakeClip(const std::filesystem::path& path, double seconds, int width, int height, int fps, bool withAudio) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // ffmpeg applies options to the file that follows them, so the order is inputs, then encoding
    // options, then the output path last.
    std::vector<std::string> args = {
        "-f", "lavfi", "-i",
        "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + std::to_string(fps) +
            ":duration=" + Seconds(seconds)};
    if (withAudio)
        args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + Seconds(seconds)});
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", std::to_string(fps)});
    if (withAudio) args.insert(args.end(), {"-c:a", "aac"});
    // faststart moves the index to the front of the file, so a copy cut short by WriteTruncated
    // can keep it while losing picture data.
    args.insert(args.end(), {"-movflags", "+faststart", path.string()});
    RunFfmpeg(std::move(args));
}

void WriteTruncated(const std::filesystem::path& source, const std::filesystem::path& target, double keepFraction) {
    const std::string bytes = ReadAll(source);
    if (bytes.empty()) throw std::runtime_error("nothing to truncate in " + source.string());
    // Rounds down: half of 1001 bytes keeps 500. A fraction above 1 keeps the whole file, since
    // substr stops at the end.
    const auto keep = static_cast<size_t>(static_cast<double>(bytes.size()) * keepFraction);
    WriteAll(target, bytes.substr(0, keep));
}

void WriteRandomBytes(const std::filesystem::path& path, size_t count, uint32_t seed) {
    WriteAll(path, RandomBytes(count, seed));
}

void CorruptBytes(const std::filesystem::path& path, double atFraction, size_t count, uint32_t seed) {
    std::string bytes = ReadAll(path);
    const auto start = static_cast<size_t>(static_cast<double>(bytes.size()) * atFraction);
    if (start >= bytes.size()) throw std::runtime_error("nothing to corrupt at that point of " + path.string());
    // The noise is cut to what remains, so the file keeps its size: with 1000 bytes, 0.9 and a
    // count of 200, bytes 900 to 999 change.
    const std::string noise = RandomBytes(std::min(count, bytes.size() - start), seed);
    bytes.replace(start, noise.size(), noise);
    WriteAll(path, bytes);
}

}  // namespace lp::test

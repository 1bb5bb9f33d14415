#pragma once
// `lumipage run`: plays a book in a window, from its first scene (the one its book.json names,
// else the first by name) or the one asked for. In the window the frame follows the clock and the display's refresh; headless
// (SDL's off-screen driver) every frame is 1/30 s, so a run repeats exactly, and the frames can
// be written as PNGs with an H.264 MP4 of the whole run and a report of what it measured.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace lp::tools {

struct RunOptions {
    std::filesystem::path content;
    std::string scene;  // empty: the first
    std::string size = "1280x720";
    bool fullscreen = false;
    bool stereo = false;  // headset mode: every scene in the viewer
    bool mixed = false;   // mixed mode: AR scenes on the bare screen, VR scenes in the viewer
    std::string camera;  // empty: no camera, the tracker sees nothing
    bool headless = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::filesystem::path out;  // empty: nothing written
    long every = 1;             // every Kth frame as a PNG
    // Headless: a parent with one child made in the run's throwaway store and signed in, so the
    // steps the child finishes are recorded (under the app named after the content folder).
    bool demoParent = false;
    // The photo booth's camera instead of the machine's webcams: "virtual" (colour bars) or
    // "virtual:PICTURE" (a picture, relative to the content folder or absolute); empty: webcams.
    std::string deviceCamera;
    // A lumipage-server location ("https://…", or "http://" to this machine) for the backend
    // in place of the settings' one; empty: the settings decide.
    std::string backend;
};

constexpr double kHeadlessFrameSeconds = 1.0 / 30;
constexpr int kRecordingFramesPerSecond = 30;

struct Size {
    int width = 0, height = 0;
};
// "1280x720": both sides whole numbers from 16 to 16384; nullopt for anything else.
std::optional<Size> ParseSize(const std::string& text);

// Exit codes: 0 played to the end, or the window was closed; 2 bad input, one line on `err`
// (also when there is no display to open a window on); 1 when writing the output failed.
// An application that quits with a code of its own exits with it.
int RunPlayer(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lp::tools

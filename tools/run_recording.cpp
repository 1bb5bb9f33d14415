/*
 * Puts a headless run on disk while it plays: each frame goes to the video, and those whose number
 * is a multiple of the PNG step also become pictures. Open has to succeed before the first Add,
 * and Finish comes last, since it closes the video and then puts the video's own figures into the
 * report.
 */
#include "tools/run_recording.h"

#include <cstdio>

#include "platform/render/png.h"
#include "tools/run_report.h"
#include "tools/run_command.h"

namespace lp::tools {

std::unique_ptr<RunRecording> RunRecording::Open(const std::filesystem::path& folder, int width, int height, long every,
                                                 std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // An existing folder is no error. The second test also catches a path that is no folder
    // although ec stayed clear, which is why the message adds ec's text only when there is one.
    if (ec || !std::filesystem::is_directory(folder)) {
        *error = folder.string() + ": cannot make the output folder" + (ec ? " (" + ec.message() + ")" : "");
        return nullptr;
    }
    std::unique_ptr<RunRecording> recording(new RunRecording);
    recording->folder_ = folder;
    recording->width_ = width;
    recording->height_ = height;
    recording->every_ = every;
    recording->video_ = VideoWriter::Open(folder / "run.mp4", width, height, kRecordingFramesPerSecond, error);
    if (!recording->video_) return nullptr;
    return recording;
}

bool RunRecording::Add(long frame, const std::vector<uint8_t>& rgba, std::string* error) {
    // With every_ at 3, frames 0, 3 and 6 become pictures. every_ must not be 0, as it divides
    // here.
    if (frame % every_ == 0) {
        std::snprintf(name_, sizeof name_, "frame_%05ld.png", frame);
        if (!render::WritePng(folder_ / name_, width_, height_, rgba.data(), error)) return false;
        ++pngs_;
    }
    return video_->WriteFrame(rgba.data(), error);
}

bool RunRecording::Finish(nlohmann::json report, std::string* error) {
    // Closing comes first: when it fails, no report.json is written.
    if (!video_->Finish(error)) return false;
    report["pngs"] = pngs_;
    report["every"] = every_;
    report["video"] = {{"file", "run.mp4"},
                       {"encoder", video_->encoderName()},
                       {"frames", video_->framesWritten()},
                       {"size", {video_->videoWidth(), video_->videoHeight()}},
                       {"framesPerSecond", kRecordingFramesPerSecond}};
    return WriteReport(folder_ / "report.json", report, error);
}

}  // namespace lp::tools

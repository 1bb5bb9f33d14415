#pragma once
// RunRecording: what a headless run writes into its --out folder: every Kth frame as
// frame_00000.png (numbered by frame), every frame into run.mp4, and at the end report.json.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/media/video_writer.h"

namespace lp::tools {

class RunRecording {
public:
    // Makes the folder and opens the video; null, with the reason, when either fails.
    static std::unique_ptr<RunRecording> Open(const std::filesystem::path& folder, int width, int height, long every,
                                              std::string* error);

    // `rgba`: the frame, top row first. False, with the reason, when a file cannot be written.
    bool Add(long frame, const std::vector<uint8_t>& rgba, std::string* error);
    // Closes the video and writes report.json, with what the recording knows added to `report`.
    bool Finish(nlohmann::json report, std::string* error);

    long pngsWritten() const { return pngs_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    RunRecording() = default;
    std::filesystem::path folder_;
    int width_ = 0, height_ = 0;
    long every_ = 1;
    long pngs_ = 0;
    std::unique_ptr<VideoWriter> video_;
    char name_[32] = {};
};

}  // namespace lp::tools

#pragma once
// VideoWriter: an H.264 MP4 file written frame by frame, for recordings of a run. Frames come
// as RGBA, top row first, all of the size given at Open; they are coded as yuv420p, which needs
// even sides, so an odd last column or row is left out. libx264 when FFmpeg has it, else the
// first H.264 encoder that opens. Plain C++: the FFmpeg side stays inside the implementation.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace lp {

class VideoWriter {
public:
    // Null, with the reason in `error`, when the file or the encoder cannot be opened.
    static std::unique_ptr<VideoWriter> Open(const std::filesystem::path& file, int width, int height, int framesPerSecond,
                                             std::string* error);
    ~VideoWriter();  // finishes the file if Finish was not called
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // `rgba` holds width * height * 4 bytes. False, with the reason, when encoding fails; the
    // file is then unusable and later calls fail too.
    bool WriteFrame(const uint8_t* rgba, std::string* error);
    // Drains the encoder and writes the index. False, with the reason, when that fails.
    bool Finish(std::string* error);

    int framesWritten() const;
    // The video's own size: the frames' rounded down to even sides.
    int videoWidth() const;
    int videoHeight() const;
    // "libx264", or whichever encoder was used.
    const std::string& encoderName() const;

private:
    struct Impl;
    explicit VideoWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lp

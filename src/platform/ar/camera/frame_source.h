#pragma once
// FrameSource: where camera pictures come from — a webcam, a video file, a folder of images or
// the virtual camera. Pictures are 8-bit BGR.
#include <opencv2/core.hpp>
#include <string>

#include "platform/ar/camera/camera_intrinsics.h"

namespace lp::vision {

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // False, with the reason in `error`, when the source cannot be opened.
    virtual bool Open(std::string* error) = 0;
    // The next picture; false when there is none (the end of a file, a camera that stopped).
    virtual bool Read(cv::Mat& bgr) = 0;
    virtual void Close() {}
    virtual CameraIntrinsics intrinsics() const = 0;
    // How many pictures a second a live run takes from a recording (a file, the virtual camera),
    // as a camera would deliver them; 0 for a camera, whose Read waits for its next picture.
    virtual double framesPerSecond() const { return 0; }
    // For messages: "webcam /dev/video0", "video book.mp4".
    virtual std::string description() const = 0;

    // What the picture last read shows, for a source that knows it (the virtual camera): the
    // index of the page in view, or kNoPage; kNotKnown for a real camera.
    static constexpr int kNoPage = -1, kNotKnown = -2;
    virtual int pageShown() const { return kNotKnown; }
    // The name the tracker data gives page `page` of pageShown (the page picture's file name,
    // without its extension); empty when not known.
    virtual std::string pageName(int /*page*/) const { return {}; }
};

}  // namespace lp::vision

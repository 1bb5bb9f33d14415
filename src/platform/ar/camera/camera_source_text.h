#pragma once
// Camera sources named by a text, as the command line gives them:
//   "webcam:0", "webcam:/dev/video2"  a V4L2 camera
//   "video:clip.mp4"                  a video file
//   "images:frames/"                  a folder of images
//   "clip.mp4", "frames/"             a bare path: a folder reads as images, a file as video
// An unknown scheme, an empty text or a bare path that does not exist gives nullptr, with the
// reason in `error`.
#include <memory>
#include <string>

#include "platform/ar/camera/frame_source.h"

namespace lp::vision {

// The source the text names, not yet open.
std::unique_ptr<FrameSource> MakeCameraSource(const std::string& text, std::string* error = nullptr, double verticalFov = 60);

// The source the text names, opened; nullptr with the reason when it cannot be made or opened.
std::unique_ptr<FrameSource> OpenCameraSource(const std::string& text, std::string* error = nullptr, double verticalFov = 60);

}  // namespace lp::vision

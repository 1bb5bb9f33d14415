#pragma once
// The virtual camera's picture and timing, apart from the camera itself, so code that only sets
// them up needs no OpenCV.
#include <cstdint>

namespace lp::vision {

struct VirtualCameraOptions {
    int width = 640, height = 480;
    double verticalFov = 60;
    double fps = 30;
    uint32_t seed = 1;  // the desk's look and the noise of every frame
};

}  // namespace lp::vision

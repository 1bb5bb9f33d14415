#pragma once
// A pinhole camera: focal lengths and principal point in pixels, and the picture's size.
#include <cmath>

namespace lp::vision {

struct CameraIntrinsics {
    double fx = 0, fy = 0, cx = 0, cy = 0;
    int width = 0, height = 0;

    // Square pixels, principal point at the centre, the given vertical field of view.
    static CameraIntrinsics FromFieldOfView(int width, int height, double verticalFovDegrees) {
        const double f = 0.5 * height / std::tan(verticalFovDegrees * 3.14159265358979323846 / 360.0);
        return {f, f, 0.5 * width, 0.5 * height, width, height};
    }
};

}  // namespace lp::vision

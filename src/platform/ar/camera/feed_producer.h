#pragma once
// Where a live camera feed's pictures come from: a virtual device or a webcam. Internal to the
// feed (the feed's own header stays free of OpenCV).
#include <opencv2/core.hpp>
#include <string>

namespace lp::ar {

class FeedProducer {
public:
    virtual ~FeedProducer() = default;
    // False with the reason when the camera cannot start; the size is known afterwards.
    virtual bool Start(std::string* error) = 0;
    virtual void Stop() = 0;
    // The newest picture (BGR, as the sensor delivers it) if there is one since the last call.
    virtual bool Next(cv::Mat& bgr) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

}  // namespace lp::ar

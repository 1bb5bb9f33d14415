/*
 * Feeds one camera's pictures into a texture. Start picks a producer by device name, Update
 * converts the producer's newest picture, and Stop discards the producer. playing_ is set once a
 * producer has started, and Update relies on it before touching producer_. The texture object is
 * made in the constructor and afterwards just resized, so whoever shares it keeps seeing the feed
 * across restarts.
 */
#include "platform/ar/camera/live_camera_feed.h"

#include <opencv2/core.hpp>

#include "platform/ar/camera/device_cameras.h"
#include "platform/ar/camera/virtual_device_feed.h"
#include "platform/ar/camera/webcam_device_feed.h"
#include "platform/engine/current.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/services/log.h"

namespace lp::ar {

namespace {
void LogFeedError(const std::string& text) {
    if (HasRuntime()) LogError(text);
}
}  // namespace

// Keeps cv::Mat out of the header and lets the frame buffer be reused between updates.
struct LiveCameraFeed::Scratch {
    cv::Mat frame;
};

LiveCameraFeed::LiveCameraFeed(std::string deviceName, int requestedWidth, int requestedHeight)
    : deviceName_(std::move(deviceName)), requestedWidth_(requestedWidth), requestedHeight_(requestedHeight),
      texture_(std::make_shared<Texture>()), scratch_(std::make_unique<Scratch>()) {}

// Defined here, where Scratch is complete, as its unique_ptr needs for deletion.
LiveCameraFeed::~LiveCameraFeed() { Stop(); }

bool LiveCameraFeed::Start() {
    if (playing_) return true;
    producer_.reset();
    // Cleared so that a restart which finds a webcam does not keep a virtual device's orientation.
    rotationAngle_ = 0;
    verticallyMirrored_ = false;
    const DeviceCameras* cameras = HasRuntime() ? &DeviceCameras::Get() : nullptr;
    const VirtualDeviceSettings* device = cameras ? cameras->FindVirtualDevice(deviceName_) : nullptr;
    // Virtual devices are looked up first, so one named "/dev/video0" takes the place of that
    // webcam. Without a runtime, device paths still work.
    if (device) {
        producer_ = std::make_unique<VirtualDeviceFeed>(*device, requestedWidth_, requestedHeight_);
        rotationAngle_ = device->rotationAngle;
        verticallyMirrored_ = device->verticallyMirrored;
    } else if (deviceName_.rfind("/dev/video", 0) == 0) {
        producer_ = std::make_unique<WebcamDeviceFeed>(deviceName_, requestedWidth_, requestedHeight_);
    } else {
        LogFeedError("camera feed: no camera named \"" + deviceName_ + "\"");
        return false;
    }
    std::string error;
    if (!producer_->Start(&error)) {
        LogFeedError("camera feed: cannot start camera \"" + deviceName_ + "\": " + error);
        producer_.reset();
        return false;
    }
    width_ = producer_->width();
    height_ = producer_->height();
    if (texture_->width() != width_ || texture_->height() != height_) texture_->Resize(width_, height_);
    playing_ = true;
    return true;
}

void LiveCameraFeed::Stop() {
    if (producer_) producer_->Stop();
    producer_.reset();
    playing_ = false;
}

void LiveCameraFeed::Update() {
    if (!playing_ || !producer_->Next(scratch_->frame)) return;
    const cv::Mat& frame = scratch_->frame;
    // The picture may differ from the size reported at the start. The loop below indexes by the
    // frame's size, so the texture must match before pixels are written.
    if (frame.cols != texture_->width() || frame.rows != texture_->height()) {
        width_ = frame.cols;
        height_ = frame.rows;
        texture_->Resize(width_, height_);
    }
    // BGR rows from the top into RGBA rows from the bottom.
    Color32* out = texture_->pixels().data();
    for (int y = 0; y < frame.rows; ++y) {
        // For 480 rows, texture row 0 takes frame row 479. Asking for each row's pointer also
        // copes with padded rows.
        const uint8_t* in = frame.ptr<uint8_t>(frame.rows - 1 - y);
        Color32* row = out + static_cast<size_t>(y) * frame.cols;
        for (int x = 0; x < frame.cols; ++x, in += 3) row[x] = {in[2], in[1], in[0], 255};
    }
    texture_->Apply();
}

}  // namespace lp::ar

#pragma once
// LiveCameraFeed: the running picture of one device camera as a texture, for the photo booth.
// Opened by device name (see DeviceCameras); Update() brings the newest picture into the texture.
#include <memory>
#include <string>

namespace lp {
class Texture;
}

namespace lp::ar {

class FeedProducer;

class LiveCameraFeed {
public:
    // A requested size of 0 takes the camera's own.
    explicit LiveCameraFeed(std::string deviceName, int requestedWidth = 0, int requestedHeight = 0);
    ~LiveCameraFeed();
    LiveCameraFeed(const LiveCameraFeed&) = delete;
    LiveCameraFeed& operator=(const LiveCameraFeed&) = delete;

    // False, with an error in the runtime's log, for an unknown device or a camera that cannot
    // start. Starting a playing feed does nothing.
    bool Start();
    // The texture keeps the last picture.
    void Stop();
    bool isPlaying() const { return playing_; }

    const std::string& deviceName() const { return deviceName_; }
    // The delivered picture's size, known once started (0 before).
    int width() const { return width_; }
    int height() const { return height_; }
    // Whole degrees the picture must turn clockwise to stand upright (0 for a webcam).
    int videoRotationAngle() const { return rotationAngle_; }
    // The picture arrives upside down.
    bool videoVerticallyMirrored() const { return verticallyMirrored_; }

    // The picture of the last Update() (RGBA, rows from the bottom, as Texture keeps them); the
    // same texture object for the feed's whole life, resized when it starts.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Copies the newest picture into the texture (and applies it) if one came since the last call.
    void Update();

private:
    std::string deviceName_;
    int requestedWidth_, requestedHeight_;
    int width_ = 0, height_ = 0;
    int rotationAngle_ = 0;
    bool verticallyMirrored_ = false;
    bool playing_ = false;
    std::unique_ptr<FeedProducer> producer_;
    std::shared_ptr<Texture> texture_;
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
};

}  // namespace lp::ar

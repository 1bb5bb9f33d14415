#pragma once
// DeviceCameras: the cameras the photo booth can choose from, one list per runtime: the
// machine's webcams and any virtual devices a test or demo adds.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lp::ar {

struct CameraDevice {
    std::string name;
    bool isFrontFacing = false;
};

// A camera made up for tests and demos. Its feed shows `picture` (or a test pattern) as a phone's
// sensor would deliver it: turned by `rotationAngle` and, when `verticallyMirrored`, upside down,
// so a viewer that turns it by −rotationAngle and flips it back shows it upright.
struct VirtualDeviceSettings {
    std::string name;
    bool isFrontFacing = false;
    // The delivered picture's size (a feed asked for a size delivers that instead).
    int width = 640, height = 480;
    // Whole degrees the picture must turn clockwise to stand upright; the pixels are turned by the
    // nearest quarter turn.
    int rotationAngle = 0;
    bool verticallyMirrored = false;
    // A PNG or JPEG shown upright (scaled to fit); empty: colour bars with a red block in the
    // upright picture's top-left corner.
    std::filesystem::path picture{};
};

class DeviceCameras {
public:
    // The current runtime's.
    static DeviceCameras& Get();

    // Webcams first (named by their device path, "/dev/video0", counted as front-facing: a
    // computer's camera faces its user), then the virtual devices in the order they were added.
    std::vector<CameraDevice> devices() const;

    // Replaces a virtual device of the same name.
    void AddVirtualDevice(VirtualDeviceSettings settings);
    void ClearVirtualDevices() { virtual_.clear(); }
    const VirtualDeviceSettings* FindVirtualDevice(std::string_view name) const;

    // Off: the machine's webcams are left out of devices() (tests and scenarios that must not
    // depend on the machine).
    void UseWebcams(bool use) { useWebcams_ = use; }

    // Webcams are looked for on first use (each /dev/videoN that opens as a camera); this looks again.
    void RescanWebcams();
    const std::vector<std::string>& webcams() const;

private:
    bool useWebcams_ = true;
    mutable bool scanned_ = false;
    mutable std::vector<std::string> webcams_;
    std::vector<VirtualDeviceSettings> virtual_;
};

}  // namespace lp::ar

/*
 * Builds the camera list from two sources: nodes under /dev that OpenCV manages to open, and
 * virtual devices held in memory. The scan is lazy: devices() goes through webcams(), which probes
 * once and then answers from its cache until RescanWebcams() clears the flag.
 */
#include "platform/ar/camera/device_cameras.h"

#include <algorithm>
#include <cctype>
#include <opencv2/videoio.hpp>

#include "platform/engine/global.h"

namespace lp::ar {

namespace {

// /dev/videoN, in N's order.
std::vector<std::pair<int, std::string>> VideoDeviceNodes() {
    std::vector<std::pair<int, std::string>> nodes;
    std::error_code ec;
    // A /dev that cannot be opened sets ec and yields no entries, so the result is empty rather
    // than an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        // The length test guarantees std::stoi at least one digit; a bare "video" would otherwise
        // pass the digit check on an empty range.
        if (name.size() <= 5 || name.compare(0, 5, "video") != 0) continue;
        if (!std::all_of(name.begin() + 5, name.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
        nodes.emplace_back(std::stoi(name.substr(5)), entry.path().string());
    }
    // Pairs compare by number first, so video2 precedes video10, which sorting by path would
    // reverse.
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace

DeviceCameras& DeviceCameras::Get() { return Global<DeviceCameras>(); }

std::vector<CameraDevice> DeviceCameras::devices() const {
    std::vector<CameraDevice> out;
    if (useWebcams_)
        for (const std::string& webcam : webcams()) out.push_back({webcam, true});
    for (const VirtualDeviceSettings& device : virtual_) out.push_back({device.name, device.isFrontFacing});
    return out;
}

void DeviceCameras::AddVirtualDevice(VirtualDeviceSettings settings) {
    for (VirtualDeviceSettings& device : virtual_)
        if (device.name == settings.name) {
            // Replacing in place keeps the device's position in devices().
            device = std::move(settings);
            return;
        }
    virtual_.push_back(std::move(settings));
}

const VirtualDeviceSettings* DeviceCameras::FindVirtualDevice(std::string_view name) const {
    for (const VirtualDeviceSettings& device : virtual_)
        if (device.name == name) return &device;
    return nullptr;
}

void DeviceCameras::RescanWebcams() {
    scanned_ = false;
    webcams();
}

const std::vector<std::string>& DeviceCameras::webcams() const {
    if (scanned_) return webcams_;
    // Set before probing, so a scan that finds nothing is cached too.
    scanned_ = true;
    webcams_.clear();
    // A camera often has a second node for metadata only: keep the nodes that open as cameras.
    for (const auto& node : VideoDeviceNodes()) {
        cv::VideoCapture probe(node.second, cv::CAP_V4L2);
        if (probe.isOpened()) webcams_.push_back(node.second);
    }
    return webcams_;
}

}  // namespace lp::ar

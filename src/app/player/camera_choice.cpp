/*
 * Splits the camera text into a kind and a remainder, then builds the matching tracker. The
 * virtual kind is handled here, from a JSON file or from a tour generated over the content's page
 * images, while webcam, video and images go to the vision factory. The frame rate is used only by
 * the virtual camera. Failures come back as null with a text in `problem`, and a LoadError thrown
 * on the virtual path is turned into the same form.
 */
#include "app/player/camera_choice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/sim/scenario_camera.h"
#include "platform/ar/vision/vision_tracker_factory.h"
#include "platform/engine/json_text.h"
#include "platform/engine/load_error.h"

namespace lp::player {
namespace {

using nlohmann::json;

constexpr double kSecondsOnAPage = 5;
constexpr double kTourSeconds = 600;  // the tour of the pages repeats for this long, then rests

// The content's page images, inside it ("pages/page1.jpg"), in name order.
std::vector<std::string> PageImages(const std::filesystem::path& content) {
    std::vector<std::string> pages;
    std::error_code ec;
    // With the error code overload, a missing folder gives an empty loop instead of an exception
    // when opened; MakeVirtual then reports that there are no images.
    for (const auto& entry : std::filesystem::directory_iterator(content / "pages", ec)) {
        std::string extension = entry.path().extension().string();
        // Lower-cased so that "PAGE1.JPG" is accepted too.
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && (extension == ".png" || extension == ".jpg" || extension == ".jpeg"))
            pages.push_back("pages/" + entry.path().filename().string());
    }
    // Directory order is unspecified, and the tour refers to pages by index, so sorting keeps the
    // order repeatable. The comparison is by character: "page10.jpg" comes before "page2.jpg".
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The phone comes over each page, leans in and turns a little, and leaves it for the desk a
// moment before it comes over the next.
json PageTour(const std::vector<std::string>& pages) {
    json path = json::array();
    // `pages` must not be empty, or the division below would be by zero; MakeVirtual checks this
    // first. Three pages give a lap of 15 s and 40 laps; seven give 35 s and, rounded up, 18 laps,
    // or 630 s.
    const double lap = kSecondsOnAPage * static_cast<double>(pages.size());
    const int laps = static_cast<int>(std::ceil(kTourSeconds / lap));
    for (int l = 0; l < laps; ++l)
        for (size_t page = 0; page < pages.size(); ++page) {
            // For the second page of the first lap, start is 5: the phone arrives at 5 s, has
            // leaned in by 8.5 s and is over the desk (page -1) at 9 s, one second before the next
            // page.
            const double start = l * lap + kSecondsOnAPage * static_cast<double>(page);
            path.push_back({{"time", start}, {"page", page}, {"distance", 0.42}, {"tilt", 15}, {"heading", 0}});
            path.push_back({{"time", start + kSecondsOnAPage - 1.5}, {"distance", 0.34}, {"tilt", 25}, {"heading", 20}});
            path.push_back({{"time", start + kSecondsOnAPage - 1}, {"page", -1}, {"distance", 0.5}, {"tilt", 0}, {"heading", 0}});
        }
    return {{"pages", pages}, {"widthMm", 210}, {"path", path}};
}

std::unique_ptr<ar::TrackerBackend> MakeVirtual(const std::string& file, const std::filesystem::path& content, double fps,
                                                std::string* problem) {
    json block;
    std::string name = "--camera virtual";
    if (file.empty()) {
        const std::vector<std::string> pages = PageImages(content);
        if (pages.empty()) {
            *problem = "--camera virtual: " + (content / "pages").string() +
                       " holds no page images (PNG or JPEG); name a camera file with virtual:FILE";
            return nullptr;
        }
        block = PageTour(pages);
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            *problem = "--camera virtual:" + file + ": cannot open the file";
            return nullptr;
        }
        std::ostringstream text;
        text << in.rdbuf();
        name = file;
        block = ParseJsonText(text.str(), file);
    }
    // The tracker takes the time between frames, not the rate, so 25 frames per second becomes
    // 0.04 s; fps must not be zero.
    return sim::MakeVirtualTracker(block, content, 1.0 / fps, name, "");
}

}  // namespace

std::unique_ptr<ar::TrackerBackend> MakeNamedCameraTracker(const std::string& text, const std::filesystem::path& content,
                                                           double framesPerSecond, std::string* problem) {
    // Only the first colon separates, so a file name may contain more of them. "virtual:" with
    // nothing after it leaves `rest` empty and behaves like "virtual".
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon), rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    try {
        if (kind == "virtual") return MakeVirtual(rest, content, framesPerSecond, problem);
    } catch (const LoadError& e) {
        *problem = e.what();
        return nullptr;
    }
    if (kind != "webcam" && kind != "video" && kind != "images") {
        *problem = "--camera \"" + text + "\": unknown camera (webcam[:N], video:FILE, images:FOLDER or virtual[:FILE])";
        return nullptr;
    }
    // A bare "webcam" is the first one.
    std::string why;
    auto tracker = vision::MakeCameraSourceTracker(text == "webcam" ? "webcam:0" : text, &why, true);
    if (!tracker) *problem = "--camera " + text + ": " + why;
    return tracker;
}

}  // namespace lp::player

#include "platform/ar/vision/picture_twins.h"

#include <opencv2/imgproc.hpp>

#include <optional>

#include "platform/ar/vision/picture_file.h"

namespace lp::vision {

namespace {

struct Look {
    cv::Mat pixels;  // as read
    cv::Mat small;   // grey, 64x64, for nearly identical
};

// Mean grey-level difference of the two pictures shrunk, below which they are one picture.
constexpr double kNearlySame = 4;

}  // namespace

std::vector<PictureTwins> FindPictureTwins(const std::vector<std::filesystem::path>& files) {
    std::vector<std::optional<Look>> looks;
    for (const std::filesystem::path& file : files) {
        cv::Mat pixels = ReadPictureFile(file, nullptr);
        if (pixels.empty()) {
            looks.emplace_back();
            continue;
        }
        Look look{pixels, {}};
        cv::Mat gray;
        cv::cvtColor(pixels, gray, cv::COLOR_BGR2GRAY);
        cv::resize(gray, look.small, {64, 64}, 0, 0, cv::INTER_AREA);
        looks.emplace_back(std::move(look));
    }
    std::vector<PictureTwins> twins;
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) {
            if (!looks[i] || !looks[j]) continue;
            const Look &a = *looks[i], &b = *looks[j];
            const bool sameSize = a.pixels.size() == b.pixels.size();
            if (sameSize && cv::norm(a.pixels, b.pixels, cv::NORM_INF) == 0) twins.push_back({i, j, true});
            else if (cv::norm(a.small, b.small, cv::NORM_L1) / double(a.small.total()) < kNearlySame) twins.push_back({i, j, false});
        }
    return twins;
}

}  // namespace lp::vision

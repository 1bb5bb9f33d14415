#include "platform/ar/vision/picture_twins.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/ar/vision/picture_file.h"
#include "platform/ar/vision/target_data_crc.h"

namespace lp::vision {

namespace {

// What is kept of each picture: a book of a thousand pages must not be held in memory whole,
// nor every pair compared pixel by pixel.
struct Look {
    cv::Size size;
    std::uint32_t pixelsCrc = 0;  // of the decoded pixels: equal for identical pictures
    cv::Mat small;                // grey, 64x64, for nearly identical
};

// Mean grey-level difference of the two pictures shrunk, below which they are one picture.
constexpr double kNearlySame = 4;

std::uint32_t PixelsCrc(const cv::Mat& pixels) {
    std::uint32_t crc = 0;
    for (int row = 0; row < pixels.rows; ++row)
        crc = Crc32(std::string_view(pixels.ptr<char>(row), pixels.cols * pixels.elemSize()), crc);
    return crc;
}

std::optional<Look> LookAt(const std::filesystem::path& file) {
    const cv::Mat pixels = ReadPictureFile(file, nullptr);
    if (pixels.empty()) return std::nullopt;
    Look look{pixels.size(), PixelsCrc(pixels), {}};
    cv::Mat gray;
    cv::cvtColor(pixels, gray, cv::COLOR_BGR2GRAY);
    cv::resize(gray, look.small, {64, 64}, 0, 0, cv::INTER_AREA);
    return look;
}

// The checksums agree: whether the pixels do too, read again (seldom needed).
bool SamePixels(const std::filesystem::path& a, const std::filesystem::path& b) {
    const cv::Mat x = ReadPictureFile(a, nullptr), y = ReadPictureFile(b, nullptr);
    return !x.empty() && x.size() == y.size() && x.type() == y.type() && cv::norm(x, y, cv::NORM_INF) == 0;
}

}  // namespace

std::vector<PictureTwins> FindPictureTwins(const std::vector<std::filesystem::path>& files) {
    // Decoding is most of the work: the pictures are read on every core, each on one.
    std::vector<std::optional<Look>> looks(files.size());
    {
        std::atomic<size_t> next{0};
        const auto read = [&] {
            for (size_t i; (i = next++) < files.size();) looks[i] = LookAt(files[i]);
        };
        const int openCvThreads = cv::getNumThreads();
        cv::setNumThreads(1);
        const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(1, files.size()));
        std::vector<std::jthread> workers;
        for (size_t t = 1; t < threads; ++t) workers.emplace_back(read);
        read();
        workers.clear();
        cv::setNumThreads(openCvThreads);
    }
    std::vector<PictureTwins> twins;
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) {
            if (!looks[i] || !looks[j]) continue;
            const Look &a = *looks[i], &b = *looks[j];
            if (a.size == b.size && a.pixelsCrc == b.pixelsCrc && SamePixels(files[i], files[j])) twins.push_back({i, j, true});
            else if (cv::norm(a.small, b.small, cv::NORM_L1) / double(a.small.total()) < kNearlySame) twins.push_back({i, j, false});
        }
    return twins;
}

}  // namespace lp::vision

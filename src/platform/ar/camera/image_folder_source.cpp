/*
 * Plays the images of a folder as a sequence of camera pictures. Open lists and sorts the files
 * and decodes the first readable one early, so that the picture size is known before any Read.
 * Read hands out that kept picture, then goes on decoding through Next. The position moves forward
 * until Close resets it, so Read stays false after the last file.
 */
#include "platform/ar/camera/image_folder_source.h"

#include <algorithm>
#include <cctype>
#include <opencv2/imgcodecs.hpp>

#include "platform/engine/current.h"
#include "platform/engine/services/log.h"

namespace lp::vision {

namespace {
bool IsImage(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // The cast matters because tolower is undefined for negative char values. ".PNG" becomes
    // ".png" and matches.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}
}  // namespace

ImageFolderSource::ImageFolderSource(std::filesystem::path folder, double verticalFov)
    : folder_(std::move(folder)), verticalFov_(verticalFov) {}

bool ImageFolderSource::Open(std::string* error) {
    const auto fail = [&](const std::string& reason) {
        Close();
        if (error) *error = "cannot read images from " + folder_.string() + ": " + reason;
        return false;
    };
    Close();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) return fail("no such folder");
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
        if (entry.is_regular_file(ec) && IsImage(entry.path())) files_.push_back(entry.path());
    // If the folder cannot be listed, the loop body does not run and ec still holds the reason.
    if (ec) return fail(ec.message());
    std::sort(files_.begin(), files_.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    if (files_.empty()) return fail("no .png, .jpg or .jpeg files");
    // The message is built before fail() runs, so it has the count before Close() empties the
    // list.
    if (!Next(first_)) return fail("none of its " + std::to_string(files_.size()) + " images could be decoded");
    haveFirst_ = true;
    return true;
}

bool ImageFolderSource::Read(cv::Mat& bgr) {
    if (haveFirst_) {
        haveFirst_ = false;
        first_.copyTo(bgr);
        return true;
    }
    return Next(bgr);
}

void ImageFolderSource::Close() {
    files_.clear();
    next_ = 0;
    haveFirst_ = false;
    first_.release();
}

bool ImageFolderSource::Next(cv::Mat& bgr) {
    while (next_ < files_.size()) {
        // Advancing before the decode keeps an unreadable file from being tried again.
        const std::filesystem::path& file = files_[next_++];
        bgr = cv::imread(file.string(), cv::IMREAD_COLOR);
        if (!bgr.empty()) {
            // Updated with each decoded picture, so intrinsics() follows a folder of mixed sizes.
            width_ = bgr.cols;
            height_ = bgr.rows;
            return true;
        }
        if (HasRuntime())
            LogWarning("image source: skipped " + file.string() + " (not a readable image)");
    }
    return false;
}

}  // namespace lp::vision

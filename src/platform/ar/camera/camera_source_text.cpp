/*
 * Turns a text into a camera source by trying a known scheme first, then an existing path, and
 * last working out which refusal to report. MakeCameraSource builds the object and
 * OpenCameraSource adds the Open call. Both hand ownership to the caller and answer a failure with
 * nullptr.
 */
#include "platform/ar/camera/camera_source_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/ar/camera/image_folder_source.h"
#include "platform/ar/camera/video_file_source.h"
#include "platform/ar/camera/webcam_source.h"

namespace lp::vision {

std::unique_ptr<FrameSource> MakeCameraSource(const std::string& text, std::string* error, double verticalFov) {
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<FrameSource> {
        if (error) *error = "camera source \"" + text + "\": " + reason;
        return nullptr;
    };
    const size_t colon = text.find(':');
    // The first colon splits, so "video:a:b.mp4" gives scheme "video" and rest "a:b.mp4". An
    // unrecognised scheme falls through, because a file name may itself hold a colon.
    if (colon != std::string::npos) {
        const std::string scheme = text.substr(0, colon), rest = text.substr(colon + 1);
        if (scheme == "webcam" || scheme == "video" || scheme == "images") {
            if (rest.empty()) return fail("names no " + std::string(scheme == "webcam" ? "device" : scheme == "video" ? "file" : "folder"));
            if (scheme == "webcam") return std::make_unique<WebcamSource>(rest, 640, 480, verticalFov);
            if (scheme == "video") return std::make_unique<VideoFileSource>(rest, verticalFov);
            return std::make_unique<ImageFolderSource>(rest, verticalFov);
        }
    }
    if (text.empty()) return fail("empty (expected webcam:N, video:FILE, images:FOLDER or a path)");
    std::error_code ec;
    // Folders are tested first, since exists() is true for them as well. The error_code overloads
    // report a path that cannot be examined as absent instead of throwing.
    if (std::filesystem::is_directory(text, ec)) return std::make_unique<ImageFolderSource>(text, verticalFov);
    if (std::filesystem::exists(text, ec)) return std::make_unique<VideoFileSource>(text, verticalFov);
    // "word:..." that is no file is a scheme we do not know.
    const bool looksLikeScheme = colon != std::string::npos && colon > 0 &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](unsigned char c) { return std::isalnum(c); });
    // "foo:1" ends here, while "./a:1" has punctuation before its colon and is reported as a
    // missing path.
    if (looksLikeScheme) return fail("unknown kind \"" + text.substr(0, colon) + "\" (expected webcam, video or images)");
    return fail("no such file or folder");
}

std::unique_ptr<FrameSource> OpenCameraSource(const std::string& text, std::string* error, double verticalFov) {
    std::unique_ptr<FrameSource> source = MakeCameraSource(text, error, verticalFov);
    if (source && !source->Open(error)) return nullptr;
    return source;
}

}  // namespace lp::vision

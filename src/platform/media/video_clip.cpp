/*
 * Turns a content path into a VideoClip that holds the file's location and probed properties, with
 * no pictures decoded for keeping.
 */
#include "platform/media/video_clip.h"

#include <filesystem>

#include "platform/engine/asset_database.h"
#include "platform/media/ffmpeg/video_probe.h"

namespace lp {

std::shared_ptr<VideoClip> VideoClip::LoadAsset(AssetDatabase& db, const std::string& path) {
    const std::filesystem::path file = db.Resolve(path);
    std::error_code ec;
    // With ec, a failing lookup counts as a missing file instead of throwing a filesystem_error,
    // so callers get an AssetError.
    if (!std::filesystem::is_regular_file(file, ec)) throw AssetError("missing file \"" + path + "\"");
    VideoInfo info;
    if (std::string problem = ProbeVideo(VideoSource::File(path, file.string()), info); !problem.empty())
        throw DamagedAssetError("video \"" + path + "\": " + problem);
    auto clip = std::make_shared<VideoClip>();
    clip->file = file.string();
    clip->width = info.width;
    clip->height = info.height;
    clip->duration = info.duration;
    clip->frameRate = info.frameRate;
    clip->hasAudio = info.hasAudio;
    clip->codec = info.codec;
    return clip;
}

std::shared_ptr<VideoClip> VideoClip::Damaged(AssetDatabase& db, const std::string& path) {
    // Nothing is probed, so size and duration stay 0 and hasAudio false, and a player opens no
    // sound for it.
    auto clip = std::make_shared<VideoClip>();
    clip->file = db.Resolve(path).string();
    return clip;
}

}  // namespace lp

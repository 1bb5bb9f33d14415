#pragma once
// VideoClip: a video file of the content folder (MP4, WebM, MKV, …). Loading probes it: its
// size, frame rate, duration and whether it has sound; a file that is missing, truncated,
// damaged, without a video stream or in a codec that cannot be decoded fails to load with an
// AssetError naming the file and the reason. Players stream the file; loading keeps no frames.
#include <memory>
#include <string>

#include "platform/engine/asset.h"

namespace lp {

class AssetDatabase;

class VideoClip : public Asset {
public:
    static constexpr const char* kFileKind = "video (MP4, WebM, MKV, …)";  // for `lumipage types`
    std::string file;  // where it is on disk
    int width = 0;
    int height = 0;
    double duration = 0;   // seconds; 0 when the file does not say
    double frameRate = 0;  // frames per second
    bool hasAudio = false;
    std::string codec;  // "h264", "vp9", …

    static std::shared_ptr<VideoClip> LoadAsset(AssetDatabase& db, const std::string& path);
    // Stands in for a damaged file where a scene must load anyway: its player fails on Prepare,
    // naming the file, as for a file damaged after loading.
    static std::shared_ptr<VideoClip> Damaged(AssetDatabase& db, const std::string& path);
};

}  // namespace lp

#pragma once
// LabVRData: one lab experiment for the lab scene, a JSON asset:
//   { "videoClip": { "asset": "video/lab.mp4" }, "whiteboard": { "asset": "timelines/board.timeline.json" },
//     "introDelay": 1.5 }
// introDelay is the seconds from the video's start to the whiteboard's. Never changed at run time.
#include <memory>
#include <string>

#include "platform/engine/asset.h"

namespace lp {

class AssetDatabase;
class TimelineAsset;
class VideoClip;

class LabVRData : public Asset {
public:
    static constexpr const char* kFileKind = "lab data (.json: videoClip, whiteboard, introDelay)";  // for `lumipage types`

    const std::shared_ptr<lp::VideoClip>& VideoClip() const { return videoClip; }
    const std::shared_ptr<TimelineAsset>& Whiteboard() const { return whiteboard; }
    float IntroDelay() const { return introDelay; }

    static std::shared_ptr<LabVRData> LoadAsset(AssetDatabase& db, const std::string& path);

private:
    std::shared_ptr<lp::VideoClip> videoClip;
    std::shared_ptr<TimelineAsset> whiteboard;
    float introDelay = 0.f;
};

}  // namespace lp

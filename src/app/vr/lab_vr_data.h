#pragma once
// LabVRData: one lab experiment, as a page hands it to the lab scene: the experiment's video,
// the whiteboard timeline played beside it, and when the whiteboard starts. Content describes
// one as JSON: { "videoClip": { "asset": "video/lab.mp4" },
//                "whiteboard": { "asset": "timelines/lab.timeline.json" }, "introDelay": 2 }
#include <memory>
#include <string>

#include "platform/engine/asset.h"

namespace lp {

class AssetDatabase;
class TimelineAsset;
class VideoClip;

class LabVRData : public Asset {
public:
    static constexpr const char* kFileKind = "lab data set (.json: videoClip, whiteboard, introDelay)";

    const std::shared_ptr<lp::VideoClip>& VideoClip() const { return videoClip; }
    const std::shared_ptr<TimelineAsset>& Whiteboard() const { return whiteboard; }
    float IntroDelay() const { return introDelay; }

    static std::shared_ptr<LabVRData> LoadAsset(AssetDatabase& db, const std::string& path);

private:
    std::shared_ptr<lp::VideoClip> videoClip;
    std::shared_ptr<TimelineAsset> whiteboard;
    float introDelay = 0.f;  // seconds from the video's start to the whiteboard's
};

}  // namespace lp

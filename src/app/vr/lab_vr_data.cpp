/*
 * Fills a LabVRData from a JSON asset, key by key; an absent key leaves its default, which is a
 * null clip or whiteboard or a delay of 0.
 */
#include "app/vr/lab_vr_data.h"

#include "platform/engine/codec.h"
#include "platform/engine/render/asset_json.h"
#include "platform/media/video_clip.h"
#include "platform/timeline/timeline_asset.h"

namespace lp {

std::shared_ptr<LabVRData> LabVRData::LoadAsset(AssetDatabase& db, const std::string& path) {
    auto data = std::make_shared<LabVRData>();
    LabVRData& d = *data;
    ReadJsonAsset(db, path, [&d](const std::string& key, const Json& value, ReadContext& ctx) {
        // The lp:: is needed because inside the class VideoClip names the getter.
        if (key == "videoClip") Codec<std::shared_ptr<lp::VideoClip>>::Read(d.videoClip, value, ctx);
        else if (key == "whiteboard") Codec<std::shared_ptr<TimelineAsset>>::Read(d.whiteboard, value, ctx);
        else if (key == "introDelay") Codec<float>::Read(d.introDelay, value, ctx);
        else return false;
        return true;
    });
    return data;
}

}  // namespace lp

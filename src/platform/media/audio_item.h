#pragma once
// AudioItem: one named sound of the content's audio list, with how it plays.
#include <memory>
#include <string>

#include "platform/engine/codec.h"
#include "platform/media/audio_clip_asset.h"

namespace lp {

struct AudioItem {
    std::string name;
    std::shared_ptr<AudioClipAsset> clip;
    float volume = 1;  // 0..1; changing it changes the sounds of the item already playing
    float pitch = 1;   // playback rate, above 0
    bool loop = false;
    bool spatial = false;  // positioned sounds fade with distance and pan

    static void Describe(StructFields<AudioItem>& fields) {
        fields.Field("name", &AudioItem::name)
            .Field("clip", &AudioItem::clip)
            .Field("volume", &AudioItem::volume)
            .Field("pitch", &AudioItem::pitch)
            .Field("loop", &AudioItem::loop)
            .Field("spatial", &AudioItem::spatial);
    }
};

}  // namespace lp

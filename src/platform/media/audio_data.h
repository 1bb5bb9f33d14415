#pragma once
// AudioData: the content's list of audio items (audio.json), read by the audio manager:
//   { "items": [ { "name": "Pop", "clip": { "asset": "audio/pop.wav" },
//                  "volume": 1, "pitch": 1, "loop": false, "spatial": false } ] }
// Only "name" and "clip" are required. Problems fail the load with the file, the JSON path
// and what is wrong, like every other content file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/media/audio_item.h"

namespace lp {

class AudioData : public Asset {
public:
    static constexpr const char* kFileKind = "audio items (audio.json)";  // for `lumipage types`
    std::vector<AudioItem> items;

    const AudioItem* Find(std::string_view name) const;

    static std::shared_ptr<AudioData> LoadAsset(AssetDatabase& db, const std::string& path);
};

}  // namespace lp

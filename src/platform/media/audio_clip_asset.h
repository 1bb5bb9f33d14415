#pragma once
// AudioClipAsset: a sound file of the content (wav, ogg, mp3 and whatever else FFmpeg reads).
// Loading decodes it once to learn what it really holds; a missing, cut-short, damaged or
// soundless file fails with one AssetError naming the file and the reason. (The timeline's
// audio cue already has the name AudioClip.)
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/asset.h"

namespace lp {

class AssetDatabase;

class AudioClipAsset : public Asset {
public:
    static constexpr const char* kFileKind = "sound (WAV, OGG, MP3, …)";  // for `lumipage types`
    std::filesystem::path file;  // on disk, for the backend's decoder
    double duration = 0;         // seconds, at pitch 1
    int sampleRate = 0;
    int channels = 0;
    std::string container;  // "wav", "ogg", "mp3", …
    std::string codec;

    static std::shared_ptr<AudioClipAsset> LoadAsset(AssetDatabase& db, const std::string& path);
    // Stands in for a damaged file where a scene must load anyway: no length, so it plays
    // silently and ends at once (the mixer says it cannot decode it).
    static std::shared_ptr<AudioClipAsset> Damaged(AssetDatabase& db, const std::string& path);
};

}  // namespace lp

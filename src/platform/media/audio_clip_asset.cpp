/*
 * Builds a sound asset from a content path by probing the file's bytes and copying over what the
 * probe learned; the samples themselves are not kept. Damaged makes the substitute without reading
 * the file.
 */
#include "platform/media/audio_clip_asset.h"

#include "platform/engine/asset_database.h"
#include "platform/media/ffmpeg/audio_probe.h"

namespace lp {

std::shared_ptr<AudioClipAsset> AudioClipAsset::LoadAsset(AssetDatabase& db, const std::string& path) {
    auto clip = std::make_shared<AudioClipAsset>();
    clip->file = db.Resolve(path);
    if (!db.Exists(path)) throw AssetError("missing file \"" + path + "\"");
    // Through ReadText, so bytes a background load read ahead are used (and released).
    const std::string bytes = db.ReadText(path);
    const AudioProbeResult probe = ProbeAudio(bytes);
    // A different type from the missing-file error above, so a catch can tell the two cases apart.
    if (!probe.ok()) throw DamagedAssetError("\"" + path + "\" is not a usable sound: " + probe.problem);
    clip->duration = probe.info.duration;
    clip->sampleRate = probe.info.sampleRate;
    clip->channels = probe.info.channels;
    clip->container = probe.info.container;
    clip->codec = probe.info.codec;
    return clip;
}

std::shared_ptr<AudioClipAsset> AudioClipAsset::Damaged(AssetDatabase& db, const std::string& path) {
    auto clip = std::make_shared<AudioClipAsset>();
    clip->file = db.Resolve(path);
    // Duration stays 0, so a non-looping voice meets the mixer's end test on the first frame that
    // moves it.
    return clip;
}

}  // namespace lp

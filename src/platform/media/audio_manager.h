#pragma once
// AudioManager: plays the content's audio items by name. One per runtime, reached through
// Instance() once it has woken; a second one removes itself with a warning. Its setting
// `audioData` names the audio.json (or code calls SetAudioData). While it lives, timeline
// audio clips play their items through it.
//
// Items play on the timing rules of AudioMixer. An unknown name plays nothing, reports not
// playing and warns once per name. Changing an item's volume (GetItem) changes its sounds
// already playing too.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"
#include "platform/media/audio_data.h"
#include "platform/media/audio_handle.h"

namespace lp {

class Transform;

class AudioManager : public Component {
public:
    // The current runtime's manager; nullptr when there is none.
    static AudioManager* Instance();
    static bool exists() { return Instance() != nullptr; }

    const std::shared_ptr<AudioData>& audioData() const { return audioData_; }
    // Replaces the items (their sounds stop); before Awake it only keeps the data.
    void SetAudioData(std::shared_ptr<AudioData> data);
    // Loads a content path (an AssetError when it cannot).
    void LoadAudioData(const std::string& path);

    AudioHandle Play(const std::string& name);
    AudioHandle PlayAt(const std::string& name, Vector3 position);
    AudioHandle PlayAttached(const std::string& name, Transform* target);
    void Stop(const std::string& name) { Stop(name, 0.f); }
    void Stop(const std::string& name, float fadeOutSeconds);
    void StopAll() { StopAll(0.f); }
    void StopAll(float fadeOutSeconds);
    bool IsPlaying(const std::string& name) const;
    // The item's settings, changeable; nullptr (and the warning) when unknown.
    AudioItem* GetItem(const std::string& name);
    const std::vector<AudioItem>& items() const { return items_; }

    void Awake() override;
    void OnDestroy() override;

private:
    struct Placement {
        bool positioned = false;
        Vector3 position;
        Transform* follow = nullptr;
    };
    AudioHandle StartSound(const std::string& name, const Placement& placement);
    AudioItem* Lookup(const std::string& name);
    void WarnUnknown(const std::string& name) const;
    void TakeItems();

    std::shared_ptr<AudioData> audioData_;
    std::vector<AudioItem> items_;  // a copy: volume changes stay with this manager
    std::unordered_map<std::string, size_t> byName_;
    mutable std::unordered_set<std::string> warned_;
    bool isInstance_ = false;
};

}  // namespace lp

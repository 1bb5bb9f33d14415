/*
 * Plays named items by turning each into a request for the runtime's mixer. Awake claims the
 * runtime's single slot, hooks up timeline audio and takes the items; OnDestroy undoes this in a
 * component that held the slot. TakeItems copies the data's items and indexes them by name, and
 * the play calls all go through StartSound. Voices keep pointers into that copy, so they must be
 * stopped before the copy changes or goes away.
 */
#include "platform/media/audio_manager.h"

#include "platform/engine/registry.h"
#include "platform/engine/current.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_system.h"
#include "platform/timeline/timeline_audio.h"

namespace lp {

namespace {

// Kept as a runtime global, so each runtime has its own manager.
struct AudioManagerSlot {
    AudioManager* instance = nullptr;
};

// Stop and StopAll are overloaded, so their addresses need the casts to pick one signature.
const auto registration =
    Register<AudioManager>("AudioManager")
        .About("Plays the book's sounds by name (for timelines and items); one a scene")
        .Property(
            "audioData", [](const AudioManager& m) { return m.audioData(); },
            [](AudioManager& m, const std::shared_ptr<AudioData>& data) { m.SetAudioData(data); })
            .About("the list of audio items: audio.json")
        .Op("Play", static_cast<AudioHandle (AudioManager::*)(const std::string&)>(&AudioManager::Play))
            .About("plays the named audio item").Naming(NameOf::AudioItem)
        .Op("Stop", static_cast<void (AudioManager::*)(const std::string&)>(&AudioManager::Stop))
            .About("stops the named audio item").Naming(NameOf::AudioItem)
        .Op("StopAll", static_cast<void (AudioManager::*)()>(&AudioManager::StopAll))
        .Op("StopAll", static_cast<void (AudioManager::*)(float)>(&AudioManager::StopAll))
        .Op("SetAudioData", &AudioManager::SetAudioData);

}  // namespace

AudioManager* AudioManager::Instance() {
    Runtime* runtime = Runtime::CurrentOrNull();
    return runtime ? runtime->Global<AudioManagerSlot>().instance : nullptr;
}

void AudioManager::Awake() {
    Runtime& runtime = Runtime::Current();
    AudioManagerSlot& slot = runtime.Global<AudioManagerSlot>();
    if (slot.instance && slot.instance != this) {
        runtime.log().Warning("A second AudioManager (on \"" + name() + "\") removes itself; the one on \"" +
                              slot.instance->name() + "\" plays the sounds");
        // isInstance_ is still false here, so this component's OnDestroy leaves the first
        // manager's slot and timeline hook alone.
        Object::Destroy(this);
        return;
    }
    slot.instance = this;
    isInstance_ = true;
    // Captures nothing and looks the manager up on each call, so the hook holds no pointer that
    // could outlive it.
    runtime.Global<TimelineAudio>().play = [](const std::string& item) {
        if (AudioManager* manager = Instance()) manager->Play(item);
    };
    TakeItems();
}

void AudioManager::OnDestroy() {
    if (!isInstance_) return;
    // A fade of 0 ends the voices at once; a longer one would leave them reading volumes from
    // items_ after it is destroyed.
    AudioSystem::Get().mixer().StopGroup(this, 0.f);  // they read this manager's items
    Runtime& runtime = Runtime::Current();
    runtime.Global<AudioManagerSlot>().instance = nullptr;
    runtime.Global<TimelineAudio>().play = nullptr;
    isInstance_ = false;
}

void AudioManager::SetAudioData(std::shared_ptr<AudioData> data) {
    audioData_ = std::move(data);
    // Before Awake the data just waits in audioData_, and Awake takes it.
    if (isInstance_) TakeItems();
}

void AudioManager::LoadAudioData(const std::string& path) {
    // If the load throws, SetAudioData is not reached and the present items go on playing.
    SetAudioData(CurrentAssets().Load<AudioData>(path));
}

void AudioManager::TakeItems() {
    AudioMixer& mixer = AudioSystem::Get().mixer();
    // Must come before items_ is assigned: voices hold the addresses of its elements as owner and
    // as volume source.
    mixer.StopGroup(this, 0.f);
    items_ = audioData_ ? audioData_->items : std::vector<AudioItem>{};
    byName_.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        // emplace keeps the first of two equal names, the same one AudioData::Find would return.
        byName_.emplace(items_[i].name, i);
        if (items_[i].clip) mixer.Prepare(*items_[i].clip);  // decoded now, not on the first play
    }
}

// The pointer leads into items_ and is good only until the next TakeItems.
AudioItem* AudioManager::Lookup(const std::string& name) {
    if (auto it = byName_.find(name); it != byName_.end()) return &items_[it->second];
    WarnUnknown(name);
    return nullptr;
}

void AudioManager::WarnUnknown(const std::string& name) const {
    // insert reports whether the name is new, which limits the warning to one per name; TakeItems
    // does not clear the set, so this holds across data changes.
    if (warned_.insert(name).second) CurrentLog().Warning("Audio item \"" + name + "\" does not exist");
}

AudioItem* AudioManager::GetItem(const std::string& name) { return Lookup(name); }

AudioHandle AudioManager::StartSound(const std::string& name, const Placement& placement) {
    const AudioItem* item = Lookup(name);
    if (!item || !item->clip) return {};
    AudioMixer& mixer = AudioSystem::Get().mixer();
    AudioPlayRequest request;
    // Normally a cache lookup, since TakeItems has prepared the clip. A result of -1 is still
    // played, so the sound keeps its length and reads as playing while silent.
    request.sound = mixer.Prepare(*item->clip);
    request.duration = item->clip->duration;
    request.pitch = item->pitch;
    request.loop = item->loop;
    request.spatial = item->spatial;
    // A pointer, not a value, so a volume changed through GetItem reaches running sounds. Pitch
    // and loop are copied, and later changes to them affect only new sounds.
    request.groupVolume = &item->volume;
    // The item's address is the key by which Stop and IsPlaying find the sounds of one name.
    request.owner = item;
    request.group = this;
    request.positioned = placement.positioned;
    request.position = placement.position;
    request.follow = placement.follow;
    return mixer.Play(request);
}

AudioHandle AudioManager::Play(const std::string& name) { return StartSound(name, {}); }

// The position alters loudness and pan only if the item is spatial.
AudioHandle AudioManager::PlayAt(const std::string& name, Vector3 position) { return StartSound(name, {true, position, nullptr}); }

AudioHandle AudioManager::PlayAttached(const std::string& name, Transform* target) {
    // With a null target this is the same as Play: no position, so no distance fade or pan.
    return StartSound(name, {target != nullptr, target ? target->position() : Vector3{}, target});
}

void AudioManager::Stop(const std::string& name, float fadeOutSeconds) {
    if (const AudioItem* item = Lookup(name)) AudioSystem::Get().mixer().StopOwner(item, fadeOutSeconds);
}

// Every request carries this manager as its group, so sounds others started in the same mixer play
// on.
void AudioManager::StopAll(float fadeOutSeconds) { AudioSystem::Get().mixer().StopGroup(this, fadeOutSeconds); }

bool AudioManager::IsPlaying(const std::string& name) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) {
        WarnUnknown(name);
        return false;
    }
    // Paused sounds do not count, so an item whose voices are all paused reads as not playing.
    return AudioSystem::Get().mixer().IsOwnerPlaying(&items_[it->second]);
}

}  // namespace lp

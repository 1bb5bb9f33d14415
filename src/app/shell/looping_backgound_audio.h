#pragma once
// LoopingBackgoundAudio: a page's background sound. PlayAudio starts it; it fades out over
// fadeOutTime when the page's target is lost, and only PlayAudio starts it again.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"

namespace lp {

class ExtendedTrackableEventHandler;

class LoopingBackgoundAudio : public Component {
public:
    std::string audioName;
    float fadeOutTime = 1.f;

    ExtendedTrackableEventHandler* trackableHandler() const { return trackableHandler_.get(); }

    void PlayAudio();
    void StopAudio();

    void Awake() override;
    void OnDestroy() override;

private:
    Ref<ExtendedTrackableEventHandler> trackableHandler_;
    Event<>::Token lost_ = 0;
};

}  // namespace lp

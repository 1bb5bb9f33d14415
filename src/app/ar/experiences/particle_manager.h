#pragma once
// ParticleManager: the one carrier of a page's particle effects. The page's controller moves it
// to the tracked page and parks it at the origin when the page is lost; before a hand-off to a
// VR or 360-video scene it plays the growing transition effect and then fades the screen out.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/render/particle_system.h"

namespace lp {

class ParticleManager : public Component {
public:
    Ref<ParticleSystem> teleport;
    Ref<ParticleSystem> transition;

    static ParticleManager* Instance();

    void ConnectToExperience(Transform* target);
    void DisconnectFromExperience();
    void TransitionEffect(Action completion);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace lp

#include "app/ar/experiences/particle_manager.h"

#include "app/shell/screen_fade.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {
struct Single {
    Ref<ParticleManager> instance;
};
Ref<ParticleManager>& instance() { return Runtime::Current().Global<Single>().instance; }

void Park(ParticleSystem* effect) {
    if (!effect) return;
    effect->Stop(true);
    effect->Clear(true);
    effect->gameObject()->SetActive(false);
}
}  // namespace

ParticleManager* ParticleManager::Instance() { return instance().get(); }

void ParticleManager::Awake() {
    if (instance()) {
        Runtime::Current().Destroy(gameObject());
        return;
    }
    instance() = this;
}

void ParticleManager::OnDestroy() {
    if (instance().get() == this) instance().reset();
}

void ParticleManager::ConnectToExperience(Transform* target) {
    if (target) transform()->SetPosition(target->position());
    gameObject()->SetActive(true);
}

void ParticleManager::DisconnectFromExperience() {
    Park(teleport.get());
    Park(transition.get());
    gameObject()->SetActive(false);
    transform()->SetPosition(Vector3::zero);
}

void ParticleManager::TransitionEffect(Action completion) {
    ParticleSystem* effect = transition.get();
    if (!effect) return;
    GameObject* carrier = effect->gameObject();
    carrier->SetActive(true);
    Tweens::Get().Scale(carrier, Vector3::zero, Vector3::one * 0.2f, 1.4f).SetOnComplete([carrier, completion] {
        Tweens::Get().Scale(carrier, Vector3::one * 20.f, 3.f).SetOnComplete([completion] {
            if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeOut(completion);
        });
    });
}

namespace {
[[maybe_unused]] const auto registration = Register<ParticleManager>("ParticleManager")
    .Field("teleport", &ParticleManager::teleport)
    .Field("transition", &ParticleManager::transition)
    .Op("ConnectToExperience", &ParticleManager::ConnectToExperience)
    .Op("DisconnectFromExperience", &ParticleManager::DisconnectFromExperience);
}  // namespace

}  // namespace lp

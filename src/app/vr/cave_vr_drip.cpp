/*
 * Reacts to a particle collision by playing a sound at the position of the object passed in, not
 * at the exact contact point; without an AudioManager or an object it stays silent.
 */
#include "app/vr/cave_vr_drip.h"

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"

namespace lp {

void CaveVRDrip::OnParticleCollision(GameObject* other) {
    AudioManager* audio = AudioManager::Instance();
    if (audio && other) audio->PlayAt("DripSingle", other->transform()->position());
}

namespace {
[[maybe_unused]] const auto registration = Register<CaveVRDrip>("CaveVRDrip")
    .About("Plays \"DripSingle\" where a drip lands: on a particle system with collisions, or on what drips hit");
}  // namespace

}  // namespace lp

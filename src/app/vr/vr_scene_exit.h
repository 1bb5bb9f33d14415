#pragma once
// The ways a VR scene ends, shared by its scripts: replaying itself behind a fade, and leaving
// for the AR scene through the stereo rig's BackToMono.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class PlayableDirector;

// Stops every audio item, over `fadeOutSeconds` (0: at once), when there is an audio manager.
void StopAllAudio(float fadeOutSeconds);

// Fades the screen out (at once without a screen fade), then loads the active scene again.
void ReplayScene();

// Hides the VR back button's whole object and starts BackToMono on `owner`, whose callback
// loads `arScene`.
void LeaveForAR(Component& owner, const std::string& arScene);

// The back action of the narrated scenes: sounds fade over 0.5 s while the screen fades out, then
// stop, and `owner` leaves for `arScene`.
void FadeOutToAR(Component& owner, const std::string& arScene);

// The narration watch, for the shared scheduler: a frame, then until `narration` stops playing;
// then, unless timeAfterVO is negative, that many seconds more and `then`. It ends quietly when
// `owner` goes first.
Routine AfterNarration(Ref<Component> owner, Ref<PlayableDirector> narration, float timeAfterVO, Action then);

// Whether the scene's screen fade is fading now.
bool ScreenFadeRuns();

// FadeOut of the scene's screen fade; without one `then` runs at once.
void FadeOutThen(Action then);

}  // namespace lp

#pragma once
// The sound every menu button makes, and the scene loads the menus share.
#include <string>

namespace lp {

inline constexpr const char* kMenuButtonSound = "Item1A";

// Plays kMenuButtonSound, when there is an audio manager.
void PlayMenuButtonSound();

// Fades the screen out (at once without a screen fade), then loads `scene`.
void FadeOutAndLoad(const std::string& scene);

}  // namespace lp

#pragma once
// FadeIn: brings this object's sprite (or, without a SpriteRenderer, its renderer's material
// colour) up to full alpha over fadeTime, from wherever its alpha stands.
#include "platform/engine/component.h"

namespace lp {

class FadeIn : public Component {
public:
    float fadeTime = 0.f;

    void FadeInSprite();
};

}  // namespace lp

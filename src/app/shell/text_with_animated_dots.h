#pragma once
// TextWithAnimatedDots: a waiting line on its object's Text, baseText followed by 0, 1, 2, 3,
// 0, … dots, one step every timeoutBetweenDots seconds.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Text;

class TextWithAnimatedDots : public Component {
public:
    std::string baseText;
    float timeoutBetweenDots = 0.25f;

    int dotCount() const { return dotCount_; }

    void Awake() override;
    void Start() override;

private:
    Routine Animate();

    Ref<Text> textUI_;
    int dotCount_ = 0;
};

}  // namespace lp

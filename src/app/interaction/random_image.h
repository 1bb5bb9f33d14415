#pragma once
// RandomImage: shows one of its sprites, picked at random before the first frame, in the image
// element on its object.
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/ui/image.h"

namespace lp {

class RandomImage : public Component {
public:
    std::vector<std::shared_ptr<Sprite>> images;
    Ref<Image> image;

    void Start() override;
};

}  // namespace lp

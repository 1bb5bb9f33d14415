#include "app/interaction/random_image.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void RandomImage::Start() {
    image = GetComponent<Image>();
    if (images.empty() || !image) return;  // content is checked to give one; a list left empty shows nothing new
    const int pick = Runtime::Current().random().Range(0, static_cast<int>(images.size()));
    image->sprite = images[static_cast<size_t>(pick)];
}

namespace {
[[maybe_unused]] const auto registration = Register<RandomImage>("RandomImage")
    .About("Shows one of its sprites, picked at random, in the Image on its object")
    .Field("images", &RandomImage::images)
        .About("the sprites to pick from (at least one)");
}  // namespace

}  // namespace lp

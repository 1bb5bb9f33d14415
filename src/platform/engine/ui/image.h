#pragma once
// Image: a sprite in a UI box. A filled image shows only fillAmount (0..1) of it, which is how
// progress indicators such as the gaze reticle's dwell ring are drawn.
#include <memory>
#include <string_view>
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/ui/graphic.h"

namespace lp {

enum class ImageType { Simple, Filled };

template <>
struct EnumNames<ImageType> {
    static constexpr std::pair<std::string_view, ImageType> entries[] = {{"Simple", ImageType::Simple},
                                                                         {"Filled", ImageType::Filled}};
};

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;  // content calls it "imageType"
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (NaN gives 0).
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1.f;
};

}  // namespace lp

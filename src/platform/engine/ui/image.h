#pragma once
// Image: a sprite in a UI box (or a plain colour without one). A filled image shows only
// fillAmount (0..1) of it, which is how progress indicators such as the gaze reticle's dwell
// ring are drawn:
//   Horizontal  a strip growing from the left edge (from the right when fillOrigin is Right)
//   Vertical    a strip growing from the bottom edge (from the top when fillOrigin is Top)
//   Radial360   a sector swept around the centre, starting towards the fillOrigin edge, turning
//               clockwise unless fillClockwise is false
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

enum class FillMethod { Horizontal, Vertical, Radial360 };
enum class FillOrigin { Bottom, Right, Top, Left };

template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<std::string_view, FillMethod> entries[] = {{"Horizontal", FillMethod::Horizontal},
                                                                          {"Vertical", FillMethod::Vertical},
                                                                          {"Radial360", FillMethod::Radial360}};
};

template <>
struct EnumNames<FillOrigin> {
    static constexpr std::pair<std::string_view, FillOrigin> entries[] = {
        {"Bottom", FillOrigin::Bottom}, {"Right", FillOrigin::Right}, {"Top", FillOrigin::Top}, {"Left", FillOrigin::Left}};
};

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;  // content calls it "imageType"
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Radial360;
    FillOrigin fillOrigin = FillOrigin::Top;
    bool fillClockwise = true;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (NaN gives 0).
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1.f;
};

}  // namespace lp

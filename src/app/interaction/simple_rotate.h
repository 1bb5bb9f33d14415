#pragma once
// SimpleRotate: a constant spin, `rotateValue` degrees per second about each axis, in the
// object's own axes or the world's.
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"

namespace lp {

class SimpleRotate : public Component {
public:
    enum class Space { Self, World };

    Vector3 rotateValue{};
    Space space = Space::Self;

    void Update() override;
};

template <>
struct EnumNames<SimpleRotate::Space> {
    static constexpr std::pair<std::string_view, SimpleRotate::Space> entries[] = {
        {"Self", SimpleRotate::Space::Self}, {"World", SimpleRotate::Space::World}};
};

}  // namespace lp

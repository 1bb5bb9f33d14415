#pragma once
// ChildBox: one slot of the child list. It shows a child's name, tells its selection by the
// background colour, and hands its child to the sign-in screen when pressed.
#include <optional>
#include <string>

#include "app/account/child_data.h"
#include "platform/engine/component.h"
#include "platform/engine/math/color.h"
#include "platform/engine/ref.h"

namespace lp {

class Image;
class Text;

class ChildBox : public Component {
public:
    static constexpr Color kBaseColor = Color::white;
    static constexpr Color kSelectedColor{0.f, 1.f, 46.f / 255.f, 1.f};

    Ref<Text> childNickTxt;
    Ref<Image> bgImage;  // the slot's background
    std::optional<ChildData> childData;  // set at run time

    void SetupBox(const ChildData& data, bool selected);
    void SelectChild();
    bool CheckId(const std::string& id) const;
    void SetBaseColor();
    void SetSelectedColor();
};

}  // namespace lp

/*
 * Fills one slot of the child list and passes its choice on to the login manager. SetupBox stores
 * the child that the other methods and the state properties read; until then the slot counts as
 * empty.
 */
#include "app/account/child_box.h"

#include "app/account/login_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace lp {

namespace {
// Both state properties give an empty string while the slot has no child.
[[maybe_unused]] const auto registration = Register<ChildBox>("ChildBox")
    .About("One slot of the child list")
    .Field("childNickTxt", &ChildBox::childNickTxt)
        .About("the Text showing the child's name")
    .Field("bgImage", &ChildBox::bgImage)
        .About("the slot's background Image, coloured when chosen")
    .StateProperty("childNickName", [](const ChildBox& b) { return b.childData ? b.childData->childNickName : std::string(); })
    .StateProperty("childDocId", [](const ChildBox& b) { return b.childData ? b.childData->childDocId : std::string(); })
    .Op("SelectChild", &ChildBox::SelectChild)
    .Op("SetBaseColor", &ChildBox::SetBaseColor)
    .Op("SetSelectedColor", &ChildBox::SetSelectedColor);
}  // namespace

// Only a selected slot reports to the login manager; an unselected one just takes the base colour.
void ChildBox::SetupBox(const ChildData& data, bool selected) {
    childData = data;
    if (Text* nick = childNickTxt.get()) nick->text = data.childNickName;
    if (!selected) {
        SetBaseColor();
        return;
    }
    SetSelectedColor();
    // Needs childData, stored above, or it would return without reporting.
    SelectChild();
}

// Leaves the slot's colour alone; callers set that separately.
void ChildBox::SelectChild() {
    if (!childData) return;  // an empty slot has no child to give
    if (LoginManager* login = LoginManager::instance()) login->SetSelectedChild(gameObject(), childData->childDocId);
}

// An empty slot matches no id, not even an empty one.
bool ChildBox::CheckId(const std::string& id) const { return childData && childData->childDocId == id; }

void ChildBox::SetBaseColor() {
    if (Image* background = bgImage.get()) background->color = kBaseColor;
}

void ChildBox::SetSelectedColor() {
    if (Image* background = bgImage.get()) background->color = kSelectedColor;
}

}  // namespace lp

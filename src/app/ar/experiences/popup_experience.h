#pragma once
// PopupExperience: a page of pop-up panels. Turning it off closes every pop-up but leaves the
// items in place; the items are the InteractivePopups on its object and below.
#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"
#include "app/interaction/media_item_hosts.h"

namespace lp {

class PopupExperience : public PopupItemHost {
public:
    const ItemList<IPopupItem>& interactivePopups() const { return interactivePopups_; }

    void Awake() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override {}
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    ItemList<IPopupItem> interactivePopups_;
};

}  // namespace lp

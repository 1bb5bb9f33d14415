/*
 * Switches item outlines on or off by comparing each item's registered type, and the types it
 * derives from, with a list of names.
 */
#include "app/ar/experiences/experience_items.h"

#include <string_view>

#include "platform/engine/registry.h"

namespace lp {

namespace {
bool IsOfKind(const InteractiveItem& item, std::initializer_list<const char*> kinds) {
    // Climbs from the item's own type to its bases, so a type registered on top of
    // \"InteractiveVideo\" matches that name too.
    for (const TypeInfo* type = Registry::Get().TypeOf(item); type; type = type->base)
        for (const char* kind : kinds)
            if (type->name == std::string_view(kind)) return true;
    return false;
}
}  // namespace

void SetOutlinesOfKinds(const Component& root, std::initializer_list<const char*> kinds, bool shown) {
    for (InteractiveItem* item : root.GetComponentsInChildren<InteractiveItem>())
        if (GameObject* outline = item->Outline(); outline && IsOfKind(*item, kinds)) outline->SetActive(shown);
}

}  // namespace lp

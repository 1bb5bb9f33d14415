/*
 * Keeps the table of layer names and turns names into layer numbers and bits, for code and for
 * content JSON. Every lookup goes through Table(), so a renamed layer counts from the next lookup
 * on, while masks already built keep their bits.
 */
#include "platform/engine/codec.h"
#include "platform/engine/physics/layer_mask.h"

#include "platform/engine/global.h"

namespace lp {

namespace {
LayerNames& Table() { return Global<LayerNames>(); }
}  // namespace

std::array<std::string, LayerMask::kLayerCount> LayerNames::MakeDefaults() {
    std::array<std::string, LayerMask::kLayerCount> names;
    names[0] = "Default";
    names[2] = "Ignore Raycast";
    names[5] = "UI";
    return names;
}

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so an empty name would otherwise match layer 1.
    if (name.empty()) return -1;
    const auto& names = Table().names;
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Table().names[static_cast<size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return;
    Table().names[static_cast<size_t>(layer)] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    // "Default" and "UI" under their default numbers give 1 | 32 = 33.
    for (std::string_view name : names)
        if (const int layer = NameToLayer(name); layer >= 0) mask |= 1 << layer;
    return mask;
}

void Codec<LayerMask>::Read(LayerMask& out, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) {
        // Only the low 32 bits are kept: 4294967295 reads as -1, every layer.
        out.value = static_cast<int>(j.get<int64_t>());
        return;
    }
    auto addName = [&](const Json& name) {
        detail::Expect(name.is_string(), ctx, name, "a layer name");
        const int layer = LayerMask::NameToLayer(name.get<std::string>());
        if (layer < 0) ctx.Fail("unknown layer \"" + name.get<std::string>() + "\"");
        out.value |= 1 << layer;
    };
    // A mask starts as kEverything, so names must be added to a cleared one; an empty list leaves
    // kNothing.
    out.value = 0;
    if (j.is_string()) return addName(j);
    detail::Expect(j.is_array(), ctx, j, "a whole number or a list of layer names");
    for (size_t i = 0; i < j.size(); ++i) {
        auto scope = ctx.Enter(i);
        addName(j[i]);
    }
}

Json Codec<LayerMask>::Write(const LayerMask& mask) { return mask.value; }

}  // namespace lp

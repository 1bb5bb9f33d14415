#pragma once
// Layers: 32 per runtime, some named. A LayerMask is a set of layers as bits; content writes it
// as a whole number or as a list of layer names, e.g. "layerMasks": ["Default", "UI"].
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/engine/codec_fwd.h"

namespace lp {

struct LayerMask {
    static constexpr int kLayerCount = 32;
    static constexpr int kNothing = 0;
    static constexpr int kEverything = ~0;

    int value = kEverything;

    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < kLayerCount && (value & (1 << layer)) != 0;
    }
    friend constexpr bool operator==(const LayerMask&, const LayerMask&) = default;

    // The layer of a name, or -1 when no layer has it.
    static int NameToLayer(std::string_view name);
    // The name of a layer, empty for unnamed or out-of-range layers.
    static std::string LayerToName(int layer);
    // Names a layer (an empty name clears it); out-of-range layers are ignored.
    static void SetLayerName(int layer, std::string name);
    // The bits of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
};

// The names of the runtime's layers; reach it through LayerMask.
struct LayerNames {
    std::array<std::string, LayerMask::kLayerCount> names = MakeDefaults();
    static std::array<std::string, LayerMask::kLayerCount> MakeDefaults();
};

template <>
struct Codec<LayerMask> {
    static constexpr const char* kValueType = "layers: a whole number of bits (-1 all) or a list of layer names";
    static void Read(LayerMask& out, const Json& j, ReadContext& ctx);
    static Json Write(const LayerMask& mask);
};

}  // namespace lp

#pragma once
// Reading the small JSON assets of the renderer (render textures, materials): comments
// allowed, problems reported as AssetError naming the file and the JSON path.
#include <functional>
#include <string>

#include "platform/engine/codec_fwd.h"

namespace lp {

class AssetDatabase;

// Calls readField(key, value, ctx) for each member of the file's top-level object; readField
// returns false for a key it does not know.
void ReadJsonAsset(AssetDatabase& db, const std::string& path,
                   const std::function<bool(const std::string& key, const Json& value, ReadContext& ctx)>& readField);

}  // namespace lp

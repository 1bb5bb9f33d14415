#pragma once
// Reads and checks the text of a timeline file (JSON, comments allowed). All or nothing: any
// problem throws one LoadError naming `file`, the JSON path and the problem.
#include <memory>
#include <string>
#include <string_view>

#include "platform/timeline/timeline_asset.h"

namespace lp {

class AssetDatabase;
struct LoadCheck;

// `assets` loads the assets that signal arguments name; without it such arguments fail. With
// `check` (checking mode) a track or clip that cannot be read is recorded there and left out.
std::shared_ptr<TimelineAsset> ReadTimeline(std::string_view text, const std::string& file, AssetDatabase* assets,
                                            LoadCheck* check = nullptr);

}  // namespace lp

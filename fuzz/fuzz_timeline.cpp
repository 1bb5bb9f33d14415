// The bytes as a timeline file, read plainly and in checking mode. A LoadError or AssetError is an ordinary answer; any other
// exception escapes and counts as a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_content.h"
#include "platform/engine/asset.h"
#include "platform/engine/load_check.h"
#include "platform/engine/load_error.h"
#include "platform/engine/runtime.h"
#include "platform/timeline/timeline_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lp::fuzz::FuzzContent& content = lp::fuzz::FuzzContent::Get();
    lp::Runtime runtime(lp::RuntimeOptions{content.root(), content.root() / "data"});
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        lp::ReadTimeline(text, "fuzz.timeline.json", &runtime.assets());
    } catch (const lp::LoadError&) {
    } catch (const lp::AssetError&) {
    }
    // And as `lumipage check` reads it: every problem recorded, the clips that can be read kept.
    try {
        lp::LoadCheck check;
        lp::ReadTimeline(text, "fuzz.timeline.json", &runtime.assets(), &check);
    } catch (const lp::LoadError&) {
    } catch (const lp::AssetError&) {
    }
    return 0;
}

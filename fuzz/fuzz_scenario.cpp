// The bytes as a scenario file. Parsing checks the whole file up front, so a LoadError is an
// ordinary answer; any other exception escapes and counts as a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/sim/scenario.h"
#include "fuzz_content.h"
#include "platform/engine/load_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lp::fuzz::FuzzContent& content = lp::fuzz::FuzzContent::Get();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        lp::sim::ParseScenario(text, "fuzz.scenario.json", content.root());
    } catch (const lp::LoadError&) {
    }
    return 0;
}

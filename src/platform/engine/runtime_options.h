#pragma once
// How a runtime is made: its folders, its random seed, and whether it waits for work done beside
// the frame.
#include <cstdint>
#include <filesystem>

namespace lp {

struct RuntimeOptions {
    std::filesystem::path contentPath;         // the packaged-assets folder
    std::filesystem::path persistentDataPath;  // empty: the user's data folder
    uint32_t seed = 0;
    bool echoLog = false;
    // Work done beside the frame (scene loads, file reads, decoding, store requests) is waited
    // for, so that headless runs repeat exactly; the player never waits.
    bool deterministicLoads = true;
    // A damaged video or sound file loads as a stand-in that fails when played, instead of
    // failing its scene (the player); checks and tests keep the error.
    bool keepDamagedMedia = false;
};

}  // namespace lp

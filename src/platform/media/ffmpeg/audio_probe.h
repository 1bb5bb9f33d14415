#pragma once
// Reads what a sound file really holds by decoding it all: its duration is the decoded sample
// count (containers can promise more than they hold, or estimate from the bit rate), and a file
// that is cut short, damaged or not sound at all comes back with a problem instead.
#include <string>
#include <string_view>

namespace lp {

struct AudioFileInfo {
    double duration = 0;  // seconds of decoded sound
    int sampleRate = 0;
    int channels = 0;
    std::string container;  // "wav", "ogg", "mp3", …
    std::string codec;      // "pcm_s16le", "vorbis", "mp3", …
};

struct AudioProbeResult {
    AudioFileInfo info;
    std::string problem;  // empty when the file is fine
    bool ok() const { return problem.empty(); }
};

// `bytes` is the whole file.
AudioProbeResult ProbeAudio(std::string_view bytes);

}  // namespace lp

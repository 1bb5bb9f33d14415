// The bytes as a video file, from memory: probed as a clip load does, and when that accepts
// them, decoded through the decoder front end (worker thread, frame pool, sound ring, one
// rewind) for a bounded number of frames. Refusing the bytes is an ordinary answer; a crash,
// a sanitizer report or a hang is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/ffmpeg/video_decoder.h"
#include "platform/media/ffmpeg/video_probe.h"
#include "platform/media/video_audio_sink.h"

namespace {

constexpr int kMaxEntries = 48;          // frames and markers taken per input
constexpr int64_t kLargestPicture = 512 * 512;  // bigger ones are scaled down: the pool stays small

// Counts what it is given and reads every sample, so a bad length shows under the sanitizers.
class CountingSink final : public lp::VideoAudioSink {
public:
    lp::VideoAudioFormat format() const override { return {8000, 2}; }
    void Push(const float* samples, size_t frames) override {
        for (size_t i = 0; i < frames * 2; ++i) sum_ += samples[i];
    }
    void Stop() override {}

private:
    float sum_ = 0;
};

void Decode(const lp::VideoSource& source, const lp::VideoInfo& info) {
    lp::VideoDecoderOptions options;
    options.threads = 1;
    options.queueFrames = 2;
    options.audio = {8000, 2};
    options.audioSeconds = 0.25;
    if (static_cast<int64_t>(info.width) * info.height > kLargestPicture) {
        options.outputWidth = 64;
        options.outputHeight = 48;
    }
    lp::VideoDecoder decoder(source, options);
    decoder.WaitReady();
    if (decoder.failed()) return;
    CountingSink sink;
    std::vector<lp::Color32> texture;
    int64_t pass = 0;
    bool rewound = false;
    for (int i = 0; i < kMaxEntries; ++i) {
        lp::VideoFrameEntry entry;
        if (!decoder.WaitFront(entry)) break;
        if (entry.pass < pass) {
            decoder.Pop();
            continue;
        }
        decoder.PopInto(texture);
        decoder.TakeAudio(pass, entry.pts, sink);
        if (!rewound && i == kMaxEntries / 3) {  // the loop and Stop path
            pass = decoder.Rewind();
            rewound = true;
        } else if (entry.kind != lp::VideoFrameEntry::Kind::Frame) {
            break;
        }
    }
    decoder.TakeProblem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    const lp::VideoSource source = lp::VideoSource::Memory("fuzz", bytes);
    lp::VideoInfo info;
    if (!lp::ProbeVideo(source, info).empty()) return 0;
    Decode(source, info);
    return 0;
}

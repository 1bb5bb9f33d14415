#pragma once
// Small shared pieces of the FFmpeg backend: readable error codes and a quiet library log.
#include <string>

namespace lp {

// FFmpeg's text for an error code ("Invalid data found when processing input").
std::string AvErrorText(int code);

// FFmpeg logs to stderr from any thread; our problems reach the runtime's log instead, so the
// library's own chatter is switched off once per process.
void QuietFfmpegLog();

}  // namespace lp

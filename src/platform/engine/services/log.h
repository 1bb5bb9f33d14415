#pragma once
// Logger: keeps the run's log lines (bounded, oldest dropped first) so tests and the scenario
// runner can inspect them, optionally echoes them to a stream, and notifies listeners.
// Single-threaded: call from the main loop only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/engine/event.h"

namespace lp {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
    int64_t frame = 0;
};

class Logger {
public:
    using Listener = Event<const LogLine&>::Handler;
    static constexpr size_t kDefaultMaxLines = 100000;

    Logger();

    void Write(LogLevel level, std::string_view text);
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Oldest first. A deque so dropping the oldest line stays O(1) at the cap.
    const std::deque<LogLine>& Lines() const { return lines_; }
    void Clear();
    // True if any stored line contains `text` (substring match).
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;

    void SetFrame(int64_t frame) { frame_ = frame; }
    int64_t Frame() const { return frame_; }

    // 0 keeps no lines (echo and listeners still see them).
    void SetMaxLines(size_t maxLines);
    size_t MaxLines() const { return maxLines_; }
    // Lines dropped because of the cap since construction or the last Clear().
    uint64_t DroppedCount() const { return dropped_; }

    void SetEcho(bool enabled) { echo_ = enabled; }
    bool EchoEnabled() const { return echo_; }
    // The stream must outlive the logger (or the next SetEchoStream call).
    void SetEchoStream(std::ostream& stream) { echoStream_ = &stream; }

    // Lines written by a listener while listeners run are stored and echoed but not
    // dispatched again, so a listener that logs cannot feed back into itself.
    int Subscribe(Listener listener);
    void Unsubscribe(int token);

private:
    std::deque<LogLine> lines_;
    size_t maxLines_ = kDefaultMaxLines;
    uint64_t dropped_ = 0;
    int64_t frame_ = 0;
    bool echo_ = false;
    std::ostream* echoStream_;
    Event<const LogLine&> listeners_;
};

// Short forms: a line in the current runtime's log.
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

}  // namespace lp

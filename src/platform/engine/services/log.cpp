/*
 * Sends each line to the echo stream, then the stored list, then the listeners. The list is
 * trimmed from the front whenever it exceeds the cap, both on writing and when the cap is lowered,
 * and each line lost that way is counted. Clearing resets that count too.
 */
#include "platform/engine/services/log.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace lp {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value cast from outside the enum.
    return "unknown";
}

Logger::Logger() : echoStream_(&std::cerr) {}

void Logger::Write(LogLevel level, std::string_view text) {
    if (echo_ && echoStream_) *echoStream_ << '[' << LogLevelName(level) << "] " << text << '\n';

    // Decided once, before storing; with no listeners it also saves making a copy.
    const bool notify = !listeners_.raising() && !listeners_.empty();
    if (maxLines_ == 0) {
        if (notify) listeners_.Raise(LogLine{level, std::string(text), frame_});
        return;
    }
    lines_.push_back(LogLine{level, std::string(text), frame_});
    // With a cap of 3, a fourth line pushes out the first and dropped_ becomes 1.
    while (lines_.size() > maxLines_) {
        lines_.pop_front();
        ++dropped_;
    }
    // Copy: a listener may log, and at the cap that can drop the stored line it was handed.
    if (notify) listeners_.Raise(LogLine(lines_.back()));
}

void Logger::Clear() {
    lines_.clear();
    dropped_ = 0;
}

bool Logger::Contains(std::string_view text) const {
    // An empty text matches any stored line, but the result is still false when nothing is stored.
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.text.find(text) != std::string::npos;
    });
}

bool Logger::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.level == level && line.text.find(text) != std::string::npos;
    });
}

void Logger::SetMaxLines(size_t maxLines) {
    maxLines_ = maxLines;
    while (lines_.size() > maxLines_) {
        lines_.pop_front();
        ++dropped_;
    }
}

int Logger::Subscribe(Listener listener) { return static_cast<int>(listeners_.Subscribe(std::move(listener))); }

// A negative token was never handed out; as an unsigned one it matches nothing either.
void Logger::Unsubscribe(int token) { listeners_.Unsubscribe(static_cast<Event<const LogLine&>::Token>(token)); }

}  // namespace lp

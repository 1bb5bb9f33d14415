#include "platform/engine/services/log.h"

#include <algorithm>
#include <iostream>

namespace lp {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "unknown";
}

Logger::Logger() : echoStream_(&std::cerr) {}

void Logger::Write(LogLevel level, std::string_view text) {
    if (echo_ && echoStream_) *echoStream_ << '[' << LogLevelName(level) << "] " << text << '\n';

    const bool notify = !dispatching_ && !listeners_.empty();
    if (maxLines_ == 0) {
        if (notify) Dispatch(LogLine{level, std::string(text), frame_});
        return;
    }
    lines_.push_back(LogLine{level, std::string(text), frame_});
    while (lines_.size() > maxLines_) {
        lines_.pop_front();
        ++dropped_;
    }
    // Copy: a listener may log, and at the cap that can drop the stored line it was handed.
    if (notify) Dispatch(LogLine(lines_.back()));
}

void Logger::Clear() {
    lines_.clear();
    dropped_ = 0;
}

bool Logger::Contains(std::string_view text) const {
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

int Logger::Subscribe(Listener listener) {
    listeners_.push_back({++lastToken_, std::move(listener)});
    return lastToken_;
}

void Logger::Unsubscribe(int token) {
    if (token == 0) return;
    for (auto& entry : listeners_)
        if (entry.token == token) {
            entry.token = 0;
            needsCompact_ = true;
        }
    if (!dispatching_) Compact();
}

void Logger::Dispatch(const LogLine& line) {
    // Restores the flag even when a listener throws.
    struct DispatchScope {
        Logger& logger;
        explicit DispatchScope(Logger& l) : logger(l) { logger.dispatching_ = true; }
        ~DispatchScope() {
            logger.dispatching_ = false;
            logger.Compact();
        }
    } scope(*this);
    // Listeners added during the dispatch start with the next line.
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i)
        if (listeners_[i].token != 0 && listeners_[i].listener) listeners_[i].listener(line);
}

void Logger::Compact() {
    if (!needsCompact_) return;
    std::erase_if(listeners_, [](const Subscription& s) { return s.token == 0; });
    needsCompact_ = false;
}

}  // namespace lp

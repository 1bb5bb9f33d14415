#pragma once
// A line that says how long work has to go. On a terminal it is one line, written over in
// place and cleared before anything else is printed; elsewhere (a log file, a pipe) each
// update is a line of its own, so the caller updates it less often there.
#include <ostream>
#include <string>

namespace lp::tools {

class StatusLine {
public:
    StatusLine(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
    ~StatusLine() { Clear(); }

    bool terminal() const { return terminal_; }
    void Show(const std::string& text) {
        if (!terminal_) {
            out_ << text << "\n";
            return;
        }
        out_ << "\r" << text << "\x1b[K" << std::flush;
        shown_ = true;
    }
    // Before other output, so it does not land on the status line's end.
    void Clear() {
        if (!shown_) return;
        out_ << "\r\x1b[K";
        shown_ = false;
    }

private:
    std::ostream& out_;
    bool terminal_;
    bool shown_ = false;
};

}  // namespace lp::tools

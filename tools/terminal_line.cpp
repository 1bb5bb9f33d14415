/*
 * Reads one line from a stream, with the prompt and the hidden typing used just on a terminal.
 * ReadTerminalLine keeps a NoEcho alive around the read alone, so the terminal's settings are put
 * back before it goes on.
 */
#include "tools/terminal_line.h"

#include <termios.h>
#include <unistd.h>

#include <istream>
#include <ostream>

namespace lp::tools {

namespace {

// Turns echo off on a terminal for as long as it lives.
class NoEcho {
public:
    explicit NoEcho(bool terminal) {
        // `active_` ends up true only when the settings were both saved and changed, so the
        // destructor never writes back a `saved_` that tcgetattr did not fill.
        active_ = terminal && ::tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho() {
        if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

std::optional<std::string> ReadTerminalLine(std::istream& in, std::ostream& err, bool terminal, const std::string& prompt,
                                            bool secret) {
    if (terminal) err << prompt << std::flush;
    std::string line;
    bool read;
    {
        NoEcho quiet(terminal && secret);
        read = static_cast<bool>(std::getline(in, line));
    }
    // With echo off the user's Enter does not show, so the line break is written here.
    if (terminal && secret) err << "\n";
    if (!read) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace lp::tools

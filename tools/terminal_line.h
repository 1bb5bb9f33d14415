#pragma once
// One line from the user: a prompt on a terminal, and no echo there for a secret (a password).
#include <iosfwd>
#include <optional>
#include <string>

namespace lp::tools {

// `terminal`: `in` is a terminal, so the prompt goes to `err` and a secret is not echoed.
// nullopt at the end of input; a trailing carriage return is dropped.
std::optional<std::string> ReadTerminalLine(std::istream& in, std::ostream& err, bool terminal, const std::string& prompt,
                                            bool secret);

// Standard input, output or error is a terminal.
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace lp::tools

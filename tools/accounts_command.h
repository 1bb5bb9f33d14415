#pragma once
// `lumipage accounts`: parents and children of the embedded store, and a child's progress, for
// whoever runs the device. Passwords are read from the terminal without echo (or one line of
// standard input when it is not a terminal), never from the command line.
#include <filesystem>
#include <iosfwd>
#include <string>

#include "platform/backend/embedded/embedded_store.h"

namespace lp::tools {

struct AccountsIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;  // `in` is a terminal: passwords are asked for twice, without echo
};

// Standard input, output and error; `terminal` set when standard input is one.
AccountsIo StandardAccountsIo();

struct AccountsOptions {
    std::filesystem::path store;                 // the store's file
    backend::EmbeddedStoreOptions storeOptions;  // tests: cheap password hashing
};

// The store the app uses: the settings' "embedded:PATH", else backend.sqlite in the user data folder.
std::filesystem::path DefaultAccountsStore();

// Exit codes: 0 done, 2 bad input (an unknown e-mail or child, a password too short), 1 the
// store could not be opened, read or written. Problems go to `err` as one "accounts: " line.
int AddParentCommand(const AccountsOptions& options, const std::string& email, AccountsIo io);
int AddChildCommand(const AccountsOptions& options, const std::string& parentEmail, const std::string& nick, AccountsIo io);
int ListAccountsCommand(const AccountsOptions& options, AccountsIo io);
int ShowProgressCommand(const AccountsOptions& options, const std::string& childId, AccountsIo io);
int ResetPasswordCommand(const AccountsOptions& options, const std::string& email, AccountsIo io);

}  // namespace lp::tools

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
    bool yes = false;                            // removals go ahead without asking
};

// The store the app uses, found by the app's own settings: the settings' "embedded:PATH", else
// backend.sqlite in the user data folder. Empty, with the reason the app gives, when the
// settings are broken or name a store of another kind: the command then refuses, as the app does.
std::filesystem::path DefaultAccountsStore(std::string* error);

// Exit codes: 0 done, 2 bad input (an unknown e-mail or child, a password too short, a removal
// not confirmed), 1 the store could not be opened, read or written (damaged, in use, disk full).
// Problems go to `err` as one "accounts: " line.
int AddParentCommand(const AccountsOptions& options, const std::string& email, AccountsIo io);
int AddChildCommand(const AccountsOptions& options, const std::string& parentEmail, const std::string& nick, AccountsIo io);
// Parents by e-mail, each one's children in the order the app lists them (ascending id).
int ListAccountsCommand(const AccountsOptions& options, AccountsIo io);
// `who`: a child's id or nickname, or a parent's e-mail (all of their children).
int ShowProgressCommand(const AccountsOptions& options, const std::string& who, AccountsIo io);
int ResetPasswordCommand(const AccountsOptions& options, const std::string& email, AccountsIo io);
// Lifts the sign-in back-off of an e-mail.
int UnblockCommand(const AccountsOptions& options, const std::string& email, AccountsIo io);
// `child`: an id or a nickname that names one child.
int RenameChildCommand(const AccountsOptions& options, const std::string& child, const std::string& nick, AccountsIo io);
// Remove the child (or the parent with their children) and their progress, once confirmed.
int RemoveChildCommand(const AccountsOptions& options, const std::string& child, AccountsIo io);
int RemoveParentCommand(const AccountsOptions& options, const std::string& email, AccountsIo io);

}  // namespace lp::tools

/*
 * Runs the terminal commands that add, list, inspect, change and remove parents and children in an
 * embedded store file. A command opens the store through OpenStore, looks up the account it
 * concerns, acts on it and returns an exit code; a failed store call goes through Report and a
 * refusal of the command's own through BadInput. Results are written to `io.out`, while prompts
 * and problems go to `io.err`, so output can be piped without picking up a question. Where a
 * password or a confirmation is needed, the lookup comes first and the write last, so a refusal on
 * the way leaves the accounts as they were. The commands share no state beyond the options and
 * streams they are handed.
 */
#include "tools/accounts_command.h"


#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

#include "app/account/progress_record.h"
#include "platform/backend/embedded/values.h"
#include "platform/backend/settings.h"
#include "platform/backend/store_factory.h"
#include "platform/engine/services/application.h"
#include "tools/terminal_line.h"

namespace lp::tools {
namespace {

using backend::EmbeddedStore;
using backend::Filter;
using backend::StoreFailure;
using backend::TextOf;
using backend::Value;

// Compared with CharacterCount, not with the size in bytes: eight two-byte letters (16 bytes) are
// enough, seven of them (14 bytes) are not.
constexpr size_t kMinPasswordCharacters = 8;
// A limit in bytes; the ellipsis that Printable appends comes on top of it.
constexpr size_t kMaxShownBytes = 200;

// Counts the bytes that do not continue a UTF-8 character, which are those whose top two bits are
// not 10. "é" is C3 A9: C3 counts, A9 masks to 80 and does not, so the result is 1. This counts
// code points, so a combining mark adds one although it takes no column of its own.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Names and values come from the store: control characters must not drive the terminal.
std::string Printable(const std::string& text) {
    std::string shown;
    // Without the cast, a platform with signed `char` would see bytes from 0x80 up as negative,
    // hence below 0x20, and turn accented letters into question marks. One byte replaces one byte,
    // so the length stays the same.
    for (char c : text) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (shown.size() > kMaxShownBytes) {
        // shown[cut] is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's first byte: a two-byte letter at 199 and 200 moves the cut from
        // 200 to 199, and the whole letter goes instead of half of it.
        size_t cut = kMaxShownBytes;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "…";
    }
    return shown;
}

// Columns padded to their widest cell, two spaces apart.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows, const std::string& indent = "") {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            // Rows may differ in length. Since `i` rises by one from 0, a single push_back is
            // enough to make room for the column.
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], CharacterCount(row[i]));
        }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The width is the maximum over the same rows, so the subtraction cannot go below
            // zero. In a column 10 wide, a cell of 4 characters is followed by 10 - 4 + 2 = 8
            // spaces. The last cell of a row gets no padding.
            if (i + 1 < row.size()) line += std::string(widths[i] - CharacterCount(row[i]) + 2, ' ');
        }
        // Empty cells at the end of a row leave the padding of the cells before them. If the line
        // is nothing but spaces, find_last_not_of gives npos, npos + 1 wraps to 0, and the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
}

// The store's failures: a request it refused is bad input, anything else a failure.
int Report(AccountsIo& io, const std::filesystem::path& store, StoreFailure failure, const std::string& error) {
    io.err << "accounts: " << store.string() << ": " << error << "\n";
    // The conditional binds more loosely than ||, so both kinds of refusal give 2 and every other
    // failure gives 1.
    return failure == StoreFailure::Invalid || failure == StoreFailure::NoUser ? 2 : 1;
}

// For refusals that the command decides on itself, with no StoreFailure to go by. It returns the
// exit code, so a caller can report and leave in one statement.
int BadInput(AccountsIo& io, const std::filesystem::path& store, const std::string& problem) {
    io.err << "accounts: " << store.string() << ": " << problem << "\n";
    return 2;
}

// Returns null once the problem has been printed, so callers just return 1. Only AddParentCommand
// passes `create`; for the others a missing file ends here, before EmbeddedStore::Open is reached.
std::unique_ptr<EmbeddedStore> OpenStore(const AccountsOptions& options, bool create, AccountsIo& io) {
    std::error_code ec;
    // The overload with an error code does not throw. If the check itself fails it gives false,
    // and the path is then reported as having no store.
    if (!create && !std::filesystem::exists(options.store, ec)) {
        io.err << "accounts: " << options.store.string() << ": there is no store here yet (add a parent first)\n";
        return nullptr;
    }
    // A bare file name has an empty parent path, which means the current folder; there is nothing
    // to create then, and create_directories would fail on an empty path.
    if (const auto folder = options.store.parent_path(); create && !folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        // The error code decides, not the return value: create_directories also returns false when
        // the folder is already there, which is fine here.
        if (ec) {
            io.err << "accounts: " << options.store.string() << ": cannot make the folder " << folder.string() << " ("
                   << ec.message() << ")\n";
            return nullptr;
        }
    }
    std::string error;
    auto store = EmbeddedStore::Open(options.store, &error, options.storeOptions);
    if (!store) io.err << "accounts: " << error << "\n";
    return store;
}

// Prompts are written to `io.err`, which keeps `io.out` for results. Input counts as secret unless
// the caller says otherwise; only the yes/no question in Confirmed does.
std::optional<std::string> ReadLine(AccountsIo& io, const std::string& prompt, bool secret = true) {
    return ReadTerminalLine(io.in, io.err, io.terminal, prompt, secret);
}

// The new password, or nullopt with `problem` set.
std::optional<std::string> ReadNewPassword(AccountsIo& io, std::string* problem) {
    std::optional<std::string> password = ReadLine(io, "New password: ");
    if (!password) {
        *problem = io.terminal ? "no password was typed" : "no password on standard input (one line is read)";
        return std::nullopt;
    }
    // Piped input supplies a single line, so the repeat is asked for on a terminal only.
    if (io.terminal) {
        const std::optional<std::string> again = ReadLine(io, "The same again: ");
        // Input that ends at the second prompt is treated like a mismatch: the first entry alone
        // is never accepted on a terminal.
        if (!again || *again != *password) {
            *problem = "the two passwords differ; nothing was changed";
            return std::nullopt;
        }
    }
    // Checked after the repeat, so on a terminal a short password is refused only once it has been
    // typed twice.
    if (CharacterCount(*password) < kMinPasswordCharacters) {
        *problem = "the password must have at least " + std::to_string(kMinPasswordCharacters) + " characters";
        return std::nullopt;
    }
    return password;
}

// A missing field reads as empty text. Callers that must tell missing from empty, as
// PrintExperiments does for "Experiments", have to look the field up themselves.
std::string FieldText(const backend::Fields& fields, const std::string& name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : TextOf(found->second);
}

// Only a JSON number gets the sign: a number whose text is 40 shows as "40%", while the string
// "40" stays "40".
std::string Percent(const Value& value) { return Printable(TextOf(value)) + (value.is_number() ? "%" : ""); }

// One app's detailed record, read as the app reads it; and any copy the app kept of a record it
// could not read in full.
void PrintExperiments(std::ostream& out, const backend::StoredDocument& document) {
    const std::string app = Printable(FieldText(document.fields, "AppId"));
    // The iterator is kept because a missing field is worded differently from one that cannot be
    // parsed. Parsing is skipped when the field is missing, and `why` then stays empty.
    const auto text = document.fields.find("Experiments");
    std::string why;
    ProgressRecordNotes notes;
    const std::optional<ExperimentProgressData> record =
        text == document.fields.end() ? std::nullopt : ParseProgressRecord(TextOf(text->second), &why, &notes);
    if (!record) {
        out << "App " << app << " (document " << document.id << "): \"Experiments\" is not a progress record ("
            << (text == document.fields.end() ? "missing" : why + "): " + Printable(TextOf(text->second))) << "\n";
    } else {
        out << "App " << app << " (document " << document.id << "): " << record->TotalProgress << "% overall, "
            << record->CurrentTotalCount << " steps done\n";
        for (const std::string& warning : notes.warnings) out << "  note: " << Printable(warning) << "\n";
        if (record->Experiments.empty()) {
            out << "  no experiment started\n";
        } else {
            // The headings are an ordinary first row, so PrintTable lets them widen the columns
            // like any other cell.
            std::vector<std::vector<std::string>> rows{{"EXPERIMENT", "PERCENT", "STEPS DONE"}};
            for (const auto& [name, experiment] : record->Experiments) {
                // The count comes first and the names follow in brackets: three steps give "3 (a,
                // b, c)", none gives just "0". Printable may cut the joined names, but the count
                // in front still covers all of them.
                std::string steps = std::to_string(experiment.ExperimentViewedList.size());
                std::string names;
                for (const std::string& step : experiment.ExperimentViewedList) names += (names.empty() ? "" : ", ") + step;
                if (!names.empty()) steps += " (" + Printable(names) + ")";
                rows.push_back({Printable(name), std::to_string(experiment.TotalExperiments) + "%", steps});
            }
            PrintTable(out, rows, "  ");
        }
    }
    // Runs whether or not the record above could be parsed. The field name is matched by its
    // prefix, so one document can yield several of these lines.
    for (const auto& [name, value] : document.fields)
        if (name.starts_with(kUnreadableRecordField))
            out << "  kept as \"" << Printable(name) << "\", a record the app could not read in full: " << Printable(TextOf(value)) << "\n";
}

// The children `who` names: one by id, those of a nickname (trimmed, any case), or all of the
// parent of an e-mail. Empty when none; `error` set when the store failed.
struct Named {
    // Empty while `parent` is set means that the e-mail is known but has no children;
    // ShowProgressCommand picks its message by that difference.
    std::vector<backend::StoredDocument> children;
    std::optional<backend::UserRecord> parent;  // `who` was a parent's e-mail
};

// The form in which nicknames are compared: " Ana " and "ANA" both become "ana". Only A to Z are
// lowered, so "É" and "é" remain different.
std::string Folded(const std::string& text) {
    std::string key = backend::embedded::Trimmed(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Reads the children once and then tries the meanings of `who` in a fixed order: exact id,
// nickname, parent's e-mail. The first that matches wins, so a nickname equal to another child's
// id leads to the child with that id.
backend::Outcome<Named> FindChildren(EmbeddedStore& store, const std::string& who) {
    using Result = backend::Outcome<Named>;
    const auto children = store.AdminQuery("ChildInfo", {});
    if (!children.ok()) return Result::Fail(children.failure, children.error);
    Named named;
    for (const backend::StoredDocument& child : *children.value)
        if (child.id == who) named.children.push_back(child);
    if (!named.children.empty()) return Result::Ok(std::move(named));
    // The test for an empty key matters because FieldText gives "" for a child without a nickname:
    // a blank `who` would otherwise match all such children.
    for (const backend::StoredDocument& child : *children.value)
        if (Folded(FieldText(child.fields, "ChildNick")) == Folded(who) && !Folded(who).empty()) named.children.push_back(child);
    // Without an "@" the text is not looked up as an e-mail, and the result is an empty list with
    // `parent` unset.
    if (!named.children.empty() || who.find('@') == std::string::npos) return Result::Ok(std::move(named));
    const auto parent = store.FindParent(who);
    if (!parent.ok()) return Result::Fail(parent.failure, parent.error);
    // The lookup has two layers: `ok()` says whether the store could answer, the inner optional
    // whether there is such a parent. An unknown e-mail is therefore a successful, empty result.
    if (!*parent.value) return Result::Ok(std::move(named));
    named.parent = **parent.value;
    for (const backend::StoredDocument& child : *children.value)
        if (FieldText(child.fields, "ParentId") == named.parent->uid) named.children.push_back(child);
    return Result::Ok(std::move(named));
}

// The one child `who` names, for commands that change one; otherwise the exit code, once the
// problem is said.
int OneNamedChild(EmbeddedStore& store, const AccountsOptions& options, AccountsIo& io, const std::string& who,
                  backend::StoredDocument& found) {
    const auto named = FindChildren(store, who);
    if (!named.ok()) return Report(io, options.store, named.failure, named.error);
    const std::vector<backend::StoredDocument>& children = named.value->children;
    // Tested before the empty list, because a parent without children has an empty list too. An
    // e-mail is refused even if that parent has exactly one child.
    if (named.value->parent)
        return BadInput(io, options.store, "\"" + Printable(who) + "\" is a parent; name one child by its id or nickname");
    if (children.empty()) return BadInput(io, options.store, "there is no child with the id or nickname " + Printable(who));
    // Several children can share a nickname after folding, so nothing is picked for the user; the
    // ids are listed because an id is tried first and settles it.
    if (children.size() > 1) {
        std::string ids;
        for (const auto& child : children) ids += (ids.empty() ? "" : ", ") + child.id;
        return BadInput(io, options.store, "several children are called " + Printable(who) + " (ids " + ids + "); name one by its id");
    }
    // Copied, since `named` ends with this function. On every refusal above, `found` is left as
    // the caller passed it.
    found = children.front();
    return 0;
}

// Asks on a terminal; elsewhere only --yes goes ahead.
bool Confirmed(const AccountsOptions& options, AccountsIo& io, const std::string& what) {
    // Comes first, so with --yes no prompt appears and no input is read, on a terminal or off it.
    if (options.yes) return true;
    if (!io.terminal) {
        io.err << "accounts: " << what << ": not done (add --yes to confirm without a terminal)\n";
        return false;
    }
    const std::optional<std::string> answer = ReadLine(io, what + "? Type yes to go ahead: ", false);
    // Only "yes" in lower case counts, apart from surrounding blanks; "y", "Yes" and the end of
    // input all decline.
    if (answer && backend::embedded::Trimmed(*answer) == "yes") return true;
    io.err << "accounts: nothing was removed\n";
    return false;
}

}  // namespace

// The struct holds references, so the copies that commands take by value still read and write
// these same streams.
AccountsIo StandardAccountsIo() { return {std::cin, std::cout, std::cerr, StandardInputIsTerminal()}; }

std::filesystem::path DefaultAccountsStore(std::string* error) {
    const std::optional<backend::AppSettings> settings = backend::LoadAppSettings(error);
    // Returning here keeps the reason already in `error`; the next step is given the same string.
    if (!settings) return {};
    return backend::EmbeddedStoreFile(*settings, Application::DefaultPersistentDataPath(), error);
}

int AddParentCommand(const AccountsOptions& options, const std::string& email, AccountsIo io) {
    auto store = OpenStore(options, true, io);
    if (!store) return 1;
    // Refused before a password is asked for, not after.
    const auto existing = store->FindParent(email);
    if (!existing.ok()) return Report(io, options.store, existing.failure, existing.error);
    // Shows the e-mail as the store holds it, which may not be spelled as it was typed.
    if (*existing.value) return BadInput(io, options.store, "there is already an account for " + Printable((*existing.value)->email));
    std::string problem;
    const std::optional<std::string> password = ReadNewPassword(io, &problem);
    if (!password) return BadInput(io, options.store, problem);
    const auto added = store->AddParent(email, *password);
    // The earlier lookup only spares the user a useless prompt. AddParent can still refuse or
    // fail, and its answer is the one that counts.
    if (!added.ok()) return Report(io, options.store, added.failure, added.error);
    // The uid is the only thing written to `io.out`, so a script can capture the output as it is.
    io.out << added.value->uid << "\n";
    return 0;
}

int AddChildCommand(const AccountsOptions& options, const std::string& parentEmail, const std::string& nick, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto parent = store->FindParent(parentEmail);
    // FindParent has three outcomes to handle, in this order: the store failed, it answered that
    // there is no such parent, or it returned one.
    if (!parent.ok()) return Report(io, options.store, parent.failure, parent.error);
    if (!*parent.value) return BadInput(io, options.store, "there is no parent with the e-mail " + Printable(parentEmail));
    // The child is tied to the parent's uid, not to the e-mail that was typed.
    const auto child = store->AddChild((*parent.value)->uid, nick);
    if (!child.ok()) return Report(io, options.store, child.failure, child.error);
    io.out << *child.value << "\n";
    return 0;
}

int ListAccountsCommand(const AccountsOptions& options, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto parents = store->Parents();
    if (!parents.ok()) return Report(io, options.store, parents.failure, parents.error);
    if (parents.value->empty()) {
        io.out << "No parents yet.\n";
        return 0;
    }
    // The whole table is collected before anything is printed: the widths need all rows, and a
    // failure halfway leaves no partial list on `io.out`.
    std::vector<std::vector<std::string>> rows{{"PARENT E-MAIL", "PARENT UID", "CHILD", "CHILD ID"}};
    for (const backend::UserRecord& parent : *parents.value) {
        // Ascending id, the order the app lists them in.
        const auto children = store->AdminQuery("ChildInfo", {{"ParentId", parent.uid}});
        if (!children.ok()) return Report(io, options.store, children.failure, children.error);
        // Gives a parent without children a row of their own; the loop below adds none for them.
        if (children.value->empty()) rows.push_back({Printable(parent.email), parent.uid, "(no children)", ""});
        bool first = true;
        for (const backend::StoredDocument& child : *children.value) {
            // The parent's cells are filled on the first child's row only. With two children, the
            // second row starts with two empty cells, which PrintTable pads so that the child
            // still lines up.
            rows.push_back({first ? Printable(parent.email) : "", first ? parent.uid : "",
                            Printable(FieldText(child.fields, "ChildNick")), child.id});
            first = false;
        }
    }
    PrintTable(io.out, rows);
    return 0;
}

int ShowProgressCommand(const AccountsOptions& options, const std::string& who, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto named = FindChildren(*store, who);
    if (!named.ok()) return Report(io, options.store, named.failure, named.error);
    if (named.value->children.empty())
        return BadInput(io, options.store, named.value->parent ? Printable(who) + " has no children"
                                                               : "there is no child or parent " + Printable(who));
    // Read once, ahead of the loop, and searched again for each child's e-mail.
    const auto parents = store->Parents();
    if (!parents.ok()) return Report(io, options.store, parents.failure, parents.error);

    bool firstChild = true;
    for (const backend::StoredDocument& child : named.value->children) {
        if (!firstChild) io.out << "\n";
        firstChild = false;
        const std::string parentId = FieldText(child.fields, "ParentId");
        // Stays in place when no parent has the child's ParentId, so a child left without a parent
        // is still shown.
        std::string parentEmail = "(unknown parent " + Printable(parentId) + ")";
        for (const backend::UserRecord& parent : *parents.value)
            if (parent.uid == parentId) parentEmail = parent.email;
        io.out << "Child " << Printable(FieldText(child.fields, "ChildNick")) << " (id " << child.id << "), parent "
               << Printable(parentEmail) << "\n\n";

        const std::vector<Filter> ofChild{{"ParentId", parentId}, {"ChildId", child.id}};
        const auto overall = store->AdminQuery("AppProgress", ofChild);
        // Unlike ListAccountsCommand, this one prints as it goes: on a failure here or below, the
        // children before this one are already on `io.out`.
        if (!overall.ok()) return Report(io, options.store, overall.failure, overall.error);
        std::vector<std::vector<std::string>> rows{{"APP", "PERCENT"}};
        // Each field other than the two ids is taken as an app with its value, so a document with
        // both ids and three more fields gives three rows.
        for (const backend::StoredDocument& document : *overall.value)
            for (const auto& [name, value] : document.fields)
                if (name != "ParentId" && name != "ChildId") rows.push_back({Printable(name), Percent(value)});
        // One row means the headings alone.
        if (rows.size() == 1) {
            io.out << "Overall progress: none yet\n";
        } else {
            io.out << "Overall progress:\n";
            PrintTable(io.out, rows, "  ");
        }

        const auto detailed = store->AdminQuery("AppExpProgress", ofChild);
        if (!detailed.ok()) return Report(io, options.store, detailed.failure, detailed.error);
        for (const backend::StoredDocument& document : *detailed.value) {
            io.out << "\n";
            PrintExperiments(io.out, document);
        }
    }
    return 0;
}

int ResetPasswordCommand(const AccountsOptions& options, const std::string& email, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto parent = store->FindParent(email);
    if (!parent.ok()) return Report(io, options.store, parent.failure, parent.error);
    // Refuses an unknown e-mail before a password is asked for.
    if (!*parent.value) return BadInput(io, options.store, "there is no parent with the e-mail " + Printable(email));
    std::string problem;
    const std::optional<std::string> password = ReadNewPassword(io, &problem);
    if (!password) return BadInput(io, options.store, problem);
    const auto reset = store->ResetPassword(email, *password);
    if (!reset.ok()) return Report(io, options.store, reset.failure, reset.error);
    io.out << "The password of " << Printable((*parent.value)->email) << " was changed; its sessions have ended.\n";
    return 0;
}

int UnblockCommand(const AccountsOptions& options, const std::string& email, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    // No FindParent here: the e-mail goes straight to the store, and a false answer means there
    // was nothing to lift. That is not an error, so the exit code is 0 either way.
    const auto unblocked = store->Unblock(email);
    if (!unblocked.ok()) return Report(io, options.store, unblocked.failure, unblocked.error);
    io.out << (*unblocked.value ? Printable(email) + " may sign in again at once.\n"
                                : Printable(email) + " had no failed sign-ins; nothing to lift.\n");
    return 0;
}

int RenameChildCommand(const AccountsOptions& options, const std::string& child, const std::string& nick, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    backend::StoredDocument found;
    // A code other than 0 means the problem has been printed already, so it is passed on without
    // another message.
    if (const int code = OneNamedChild(*store, options, io, child, found)) return code;
    const auto renamed = store->RenameChild(found.id, nick);
    if (!renamed.ok()) return Report(io, options.store, renamed.failure, renamed.error);
    // The store was given `nick` untrimmed; the message trims it for itself instead of reading the
    // name back.
    io.out << "Child " << found.id << " is now called " << Printable(backend::embedded::Trimmed(nick)) << ".\n";
    return 0;
}

int RemoveChildCommand(const AccountsOptions& options, const std::string& child, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    backend::StoredDocument found;
    if (const int code = OneNamedChild(*store, options, io, child, found)) return code;
    const auto documents = store->ChildDocuments(found.id);
    if (!documents.ok()) return Report(io, options.store, documents.failure, documents.error);
    // The 1 taken off stands for the child's own document, which ChildDocuments is taken to list
    // along with the progress: four names are announced as 3 progress documents. The size is
    // unsigned, so this relies on the list not being empty.
    const std::string what = "Remove child " + Printable(FieldText(found.fields, "ChildNick")) + " (id " + found.id + ") and " +
                             std::to_string(documents.value->size() - 1) + " progress document(s)";
    // Up to this point the store has only been read, so declining needs nothing undone.
    if (!Confirmed(options, io, what)) return 2;
    const auto removed = store->RemoveChild(found.id);
    if (!removed.ok()) return Report(io, options.store, removed.failure, removed.error);
    io.out << "Removed child " << found.id << " and its progress.\n";
    return 0;
}

int RemoveParentCommand(const AccountsOptions& options, const std::string& email, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto parent = store->FindParent(email);
    if (!parent.ok()) return Report(io, options.store, parent.failure, parent.error);
    if (!*parent.value) return BadInput(io, options.store, "there is no parent with the e-mail " + Printable(email));
    // Refers into `parent`, which lives until the command returns; that is why the e-mail can
    // still be printed after the removal.
    const backend::UserRecord& user = **parent.value;
    const auto documents = store->DocumentsWith("ParentId", user.uid);
    if (!documents.ok()) return Report(io, options.store, documents.failure, documents.error);
    // The children are a part of the list, not an addition to it: two ChildInfo documents and five
    // others are announced as 2 children and 7 documents in all.
    const auto children = std::count_if(documents.value->begin(), documents.value->end(),
                                        [](const EmbeddedStore::DocumentName& d) { return d.collection == "ChildInfo"; });
    const std::string what = "Remove the parent " + Printable(user.email) + " with " + std::to_string(children) + " child(ren) and " +
                             std::to_string(documents.value->size()) + " document(s) in all";
    if (!Confirmed(options, io, what)) return 2;
    const auto removed = store->RemoveParent(user.uid);
    if (!removed.ok()) return Report(io, options.store, removed.failure, removed.error);
    io.out << "Removed the parent " << Printable(user.email) << ", their children and their progress.\n";
    return 0;
}

}  // namespace lp::tools

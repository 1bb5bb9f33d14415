#include "tools/accounts_command.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

#include "platform/backend/settings.h"
#include "platform/engine/services/application.h"

namespace lp::tools {
namespace {

using backend::EmbeddedStore;
using backend::Filter;
using backend::StoreFailure;
using backend::TextOf;
using backend::Value;

constexpr size_t kMinPasswordCharacters = 8;
constexpr size_t kMaxShownBytes = 200;

size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Names and values come from the store: control characters must not drive the terminal.
std::string Printable(const std::string& text) {
    std::string shown;
    for (char c : text) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (shown.size() > kMaxShownBytes) {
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
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], CharacterCount(row[i]));
        }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) line += std::string(widths[i] - CharacterCount(row[i]) + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
}

// The store's failures: a request it refused is bad input, anything else a failure.
int Report(AccountsIo& io, const std::filesystem::path& store, StoreFailure failure, const std::string& error) {
    io.err << "accounts: " << store.string() << ": " << error << "\n";
    return failure == StoreFailure::Invalid || failure == StoreFailure::NoUser ? 2 : 1;
}

int BadInput(AccountsIo& io, const std::filesystem::path& store, const std::string& problem) {
    io.err << "accounts: " << store.string() << ": " << problem << "\n";
    return 2;
}

std::unique_ptr<EmbeddedStore> OpenStore(const AccountsOptions& options, bool create, AccountsIo& io) {
    std::error_code ec;
    if (!create && !std::filesystem::exists(options.store, ec)) {
        io.err << "accounts: " << options.store.string() << ": there is no store here yet (add a parent first)\n";
        return nullptr;
    }
    if (const auto folder = options.store.parent_path(); create && !folder.empty()) {
        std::filesystem::create_directories(folder, ec);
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

// Turns echo off on a terminal for as long as it lives.
class NoEcho {
public:
    explicit NoEcho(bool terminal) {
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

std::optional<std::string> ReadLine(AccountsIo& io, const char* prompt) {
    if (io.terminal) io.err << prompt << std::flush;
    std::string line;
    bool read;
    {
        NoEcho quiet(io.terminal);
        read = static_cast<bool>(std::getline(io.in, line));
    }
    if (io.terminal) io.err << "\n";
    if (!read) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The new password, or nullopt with `problem` set.
std::optional<std::string> ReadNewPassword(AccountsIo& io, std::string* problem) {
    std::optional<std::string> password = ReadLine(io, "New password: ");
    if (!password) {
        *problem = io.terminal ? "no password was typed" : "no password on standard input (one line is read)";
        return std::nullopt;
    }
    if (io.terminal) {
        const std::optional<std::string> again = ReadLine(io, "The same again: ");
        if (!again || *again != *password) {
            *problem = "the two passwords differ; nothing was changed";
            return std::nullopt;
        }
    }
    if (CharacterCount(*password) < kMinPasswordCharacters) {
        *problem = "the password must have at least " + std::to_string(kMinPasswordCharacters) + " characters";
        return std::nullopt;
    }
    return password;
}

std::string FieldText(const backend::Fields& fields, const std::string& name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : TextOf(found->second);
}

std::string Percent(const Value& value) { return Printable(TextOf(value)) + (value.is_number() ? "%" : ""); }

// One app's detailed record: the "Experiments" JSON text as the app writes it.
void PrintExperiments(std::ostream& out, const backend::StoredDocument& document) {
    const std::string app = Printable(FieldText(document.fields, "AppId"));
    const auto text = document.fields.find("Experiments");
    const Value record = text != document.fields.end() && text->second.is_string()
                             ? Value::parse(text->second.get_ref<const std::string&>(), nullptr, false)
                             : Value(Value::value_t::discarded);
    const Value* experiments = record.is_object() && record.contains("Experiments") ? &record["Experiments"] : nullptr;
    if (!experiments || !experiments->is_object()) {
        out << "App " << app << " (document " << document.id << "): \"Experiments\" is not a progress record: "
            << (text == document.fields.end() ? "(missing)" : Printable(TextOf(text->second))) << "\n";
        return;
    }
    out << "App " << app << " (document " << document.id << "): "
        << (record.contains("TotalProgress") ? Percent(record["TotalProgress"]) : "?") << " overall, "
        << (record.contains("CurrentTotalCount") ? Printable(TextOf(record["CurrentTotalCount"])) : "?") << " steps done\n";
    if (experiments->empty()) {
        out << "  no experiment started\n";
        return;
    }
    std::vector<std::vector<std::string>> rows{{"EXPERIMENT", "PERCENT", "STEPS DONE"}};
    for (const auto& [name, experiment] : experiments->items()) {
        if (!experiment.is_object()) {
            rows.push_back({Printable(name), "?", "not readable: " + Printable(TextOf(experiment))});
            continue;
        }
        const std::string percent = experiment.contains("TotalExperiments") ? Percent(experiment["TotalExperiments"]) : "?";
        std::string steps = "?";
        if (const auto viewed = experiment.find("ExperimentViewedList"); viewed != experiment.end() && viewed->is_array()) {
            steps = std::to_string(viewed->size());
            std::string names;
            for (const Value& step : *viewed) names += (names.empty() ? "" : ", ") + TextOf(step);
            if (!names.empty()) steps += " (" + Printable(names) + ")";
        }
        rows.push_back({Printable(name), percent, steps});
    }
    PrintTable(out, rows, "  ");
}

}  // namespace

AccountsIo StandardAccountsIo() { return {std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1}; }

std::filesystem::path DefaultAccountsStore() {
    std::string ignored;
    constexpr std::string_view kPrefix = "embedded:";
    if (const auto settings = backend::LoadAppSettings(&ignored);
        settings && settings->location.starts_with(kPrefix) && settings->location.size() > kPrefix.size())
        return settings->location.substr(kPrefix.size());
    return Application::DefaultPersistentDataPath() / "backend.sqlite";
}

int AddParentCommand(const AccountsOptions& options, const std::string& email, AccountsIo io) {
    auto store = OpenStore(options, true, io);
    if (!store) return 1;
    // Refused before a password is asked for, not after.
    const auto existing = store->FindParent(email);
    if (!existing.ok()) return Report(io, options.store, existing.failure, existing.error);
    if (*existing.value) return BadInput(io, options.store, "there is already an account for " + Printable((*existing.value)->email));
    std::string problem;
    const std::optional<std::string> password = ReadNewPassword(io, &problem);
    if (!password) return BadInput(io, options.store, problem);
    const auto added = store->AddParent(email, *password);
    if (!added.ok()) return Report(io, options.store, added.failure, added.error);
    io.out << added.value->uid << "\n";
    return 0;
}

int AddChildCommand(const AccountsOptions& options, const std::string& parentEmail, const std::string& nick, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto parent = store->FindParent(parentEmail);
    if (!parent.ok()) return Report(io, options.store, parent.failure, parent.error);
    if (!*parent.value) return BadInput(io, options.store, "there is no parent with the e-mail " + Printable(parentEmail));
    const auto child = store->AddChild((*parent.value)->uid, nick);
    if (!child.ok()) return Report(io, options.store, child.failure, child.error);
    io.out << *child.value << "\n";
    return 0;
}

int ListAccountsCommand(const AccountsOptions& options, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const std::vector<backend::UserRecord> parents = store->Parents();
    if (parents.empty()) {
        io.out << "No parents yet.\n";
        return 0;
    }
    std::vector<std::vector<std::string>> rows{{"PARENT E-MAIL", "PARENT UID", "CHILD", "CHILD ID"}};
    for (const backend::UserRecord& parent : parents) {
        auto children = store->AdminQuery("ChildInfo", {{"ParentId", parent.uid}});
        if (!children.ok()) return Report(io, options.store, children.failure, children.error);
        std::stable_sort(children.value->begin(), children.value->end(), [](const auto& a, const auto& b) {
            return FieldText(a.fields, "ChildNick") < FieldText(b.fields, "ChildNick");
        });
        if (children.value->empty()) rows.push_back({Printable(parent.email), parent.uid, "(no children)", ""});
        bool first = true;
        for (const backend::StoredDocument& child : *children.value) {
            rows.push_back({first ? Printable(parent.email) : "", first ? parent.uid : "",
                            Printable(FieldText(child.fields, "ChildNick")), child.id});
            first = false;
        }
    }
    PrintTable(io.out, rows);
    return 0;
}

int ShowProgressCommand(const AccountsOptions& options, const std::string& childId, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto children = store->AdminQuery("ChildInfo", {});
    if (!children.ok()) return Report(io, options.store, children.failure, children.error);
    const backend::StoredDocument* child = nullptr;
    for (const backend::StoredDocument& document : *children.value)
        if (document.id == childId) child = &document;
    if (!child) return BadInput(io, options.store, "there is no child with the id " + Printable(childId));

    const std::string parentId = FieldText(child->fields, "ParentId");
    std::string parentEmail = "(unknown parent " + Printable(parentId) + ")";
    for (const backend::UserRecord& parent : store->Parents())
        if (parent.uid == parentId) parentEmail = parent.email;
    io.out << "Child " << Printable(FieldText(child->fields, "ChildNick")) << " (id " << child->id << "), parent "
           << Printable(parentEmail) << "\n\n";

    const std::vector<Filter> ofChild{{"ParentId", parentId}, {"ChildId", childId}};
    const auto overall = store->AdminQuery("AppProgress", ofChild);
    if (!overall.ok()) return Report(io, options.store, overall.failure, overall.error);
    std::vector<std::vector<std::string>> rows{{"APP", "PERCENT"}};
    for (const backend::StoredDocument& document : *overall.value)
        for (const auto& [name, value] : document.fields)
            if (name != "ParentId" && name != "ChildId") rows.push_back({Printable(name), Percent(value)});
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
    return 0;
}

int ResetPasswordCommand(const AccountsOptions& options, const std::string& email, AccountsIo io) {
    auto store = OpenStore(options, false, io);
    if (!store) return 1;
    const auto parent = store->FindParent(email);
    if (!parent.ok()) return Report(io, options.store, parent.failure, parent.error);
    if (!*parent.value) return BadInput(io, options.store, "there is no parent with the e-mail " + Printable(email));
    std::string problem;
    const std::optional<std::string> password = ReadNewPassword(io, &problem);
    if (!password) return BadInput(io, options.store, problem);
    const auto reset = store->ResetPassword(email, *password);
    if (!reset.ok()) return Report(io, options.store, reset.failure, reset.error);
    io.out << "The password of " << Printable((*parent.value)->email) << " was changed; its sessions have ended.\n";
    return 0;
}

}  // namespace lp::tools

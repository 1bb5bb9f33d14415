/*
 * Decides what may be stored and who may read or write it, and turns documents to and from their
 * stored JSON. The checks return an empty string when all is well and otherwise a message for the
 * first problem found, so a caller tests for empty. Shape and ownership are separate questions:
 * CheckWrite knows nothing of users, and AccessProblem does not look at the other fields. Nothing
 * here touches a store; the caller passes in the stored owner or the merged size.
 */
#include "server/document_rules.h"

#include <algorithm>

#include "platform/backend/embedded/values.h"

namespace lp::server {
namespace {

constexpr size_t kMaxEmailBytes = 320;

// PostgreSQL cannot hold U+0000 in text or JSON, so neither store takes it.
bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool ValueHasNul(const Value& value) {
    if (value.is_string()) return HasNul(value.get_ref<const std::string&>());
    if (value.is_object())
        return std::any_of(value.items().begin(), value.items().end(),
                           [](const auto& item) { return HasNul(item.key()) || ValueHasNul(item.value()); });
    if (value.is_array()) return std::any_of(value.begin(), value.end(), [](const Value& item) { return ValueHasNul(item); });
    return false;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text.substr(0, 60)) + (text.size() > 60 ? "…\"" : "\""); }

}  // namespace

// CheckCollection both searches this list and prints it, so a name added here is accepted and
// shown in the message at once.
const std::vector<std::string>& KnownCollections() {
    static const std::vector<std::string> names{"Apps", "ChildInfo", "AppProgress", "AppExpProgress"};
    return names;
}

std::string CheckCollection(std::string_view collection) {
    const auto& known = KnownCollections();
    if (std::find(known.begin(), known.end(), collection) != known.end()) return {};
    std::string list;
    for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
    // The name comes from the caller and goes into the message, so one that is not valid UTF-8 or
    // holds a NUL is replaced, not echoed.
    const std::string shown = backend::embedded::IsValidUtf8(collection) && !HasNul(collection) ? Quoted(collection) : "(not text)";
    return "there is no collection " + shown + " (the collections are " + list + ")";
}

std::string CheckFilters(const std::vector<Filter>& filters) {
    for (const Filter& filter : filters) {
        if (std::string problem = backend::embedded::CheckName("filter field name", filter.field); !problem.empty()) return problem;
        if (HasNul(filter.field)) return "a filter field name holds a NUL character";
        if (std::string problem = backend::embedded::CheckValue(filter.value, "the filter on " + Quoted(filter.field)); !problem.empty())
            return problem;
        if (ValueHasNul(filter.value)) return "the filter on " + Quoted(filter.field) + " holds a NUL character";
    }
    return {};
}

std::string CheckWrite(std::string_view collection, std::string_view id, const Fields& fields) {
    if (std::string problem = CheckCollection(collection); !problem.empty()) return problem;
    if (std::string problem = backend::embedded::CheckDocumentId(id); !problem.empty()) return problem;
    if (std::string problem = backend::embedded::CheckFields(fields); !problem.empty()) return problem;
    for (const auto& [name, value] : fields)
        if (HasNul(name) || ValueHasNul(value)) return "the field " + Quoted(name) + " holds a NUL character";
    return {};
}

// Takes the size of the document after merging, which CheckWrite cannot know from the written
// fields alone. A document of exactly the limit passes.
std::string CheckMergedSize(std::string_view collection, std::string_view id, size_t jsonBytes) {
    if (jsonBytes <= backend::embedded::kMaxDocumentBytes) return {};
    return "the document \"" + std::string(collection) + "/" + std::string(id) + "\" would be larger than 1 MiB (" +
           std::to_string(jsonBytes) + " bytes)";
}

// A missing ParentId and one that is not a string both give "", which can never equal a signed-in
// user's id.
std::string OwnerOf(const Fields& fields) {
    const auto parent = fields.find(kParentId);
    return parent != fields.end() && parent->second.is_string() ? parent->second.get<std::string>() : std::string();
}

std::string AccessProblem(const std::string& uid, std::string_view collection, std::string_view id,
                          const std::optional<std::string>& storedOwner, const Fields& fields) {
    if (uid.empty()) return "permission denied: sign in before writing documents";
    if (storedOwner && *storedOwner != uid)
        return "permission denied: the document \"" + std::string(collection) + "/" + std::string(id) + "\" belongs to another user";
    const bool setsOwner = fields.count(kParentId) > 0;
    // A write that names an owner must name the caller, so a document cannot be handed to someone
    // else. Leaving ParentId out is allowed only when a stored owner exists, and the check above
    // has already matched that to the caller.
    if ((setsOwner && OwnerOf(fields) != uid) || (!setsOwner && !storedOwner))
        return "permission denied: a document written must have \"ParentId\" equal to the signed-in user's id";
    return {};
}

std::string QueryAccessProblem(const std::string& uid, std::string_view collection, const std::vector<Filter>& filters) {
    // One matching filter is enough because Matches requires every filter to hold; further filters
    // can only narrow the result.
    const bool own = std::any_of(filters.begin(), filters.end(), [&uid](const Filter& f) {
        return f.field == kParentId && f.value.is_string() && f.value.get_ref<const std::string&>() == uid;
    });
    if (own) return {};
    return "permission denied: a query of \"" + std::string(collection) +
           "\" must ask for \"ParentId\" equal to the signed-in user's id";
}

bool ReadStoredFields(std::string_view json, Fields* fields) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object, so the
    // function returns false and leaves the caller's fields as they were.
    Value parsed = Value::parse(json, nullptr, false);
    if (!parsed.is_object()) return false;
    fields->clear();
    for (auto& [name, value] : parsed.items()) {
        backend::embedded::NormaliseIntegers(value);
        fields->emplace(name, std::move(value));
    }
    return true;
}

std::string StoredText(const Fields& fields) {
    std::string text = "{";
    for (const auto& [name, value] : fields) {
        // A size of 1 means only the opening brace is there, so no comma goes before the first
        // field; no fields at all gives "{}".
        if (text.size() > 1) text += ',';
        text += Value(name).dump();
        text += ':';
        text += value.dump();
    }
    return text + "}";
}

// No filters match every document. A field the document lacks fails its filter, even one that asks
// for null.
bool Matches(const Fields& fields, const std::vector<Filter>& filters) {
    return std::all_of(filters.begin(), filters.end(), [&fields](const Filter& filter) {
        const auto field = fields.find(filter.field);
        return field != fields.end() && backend::embedded::SameValue(field->second, filter.value);
    });
}

std::string EmailKey(std::string_view trimmed) {
    std::string key(trimmed);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

bool IsPlausibleEmail(std::string_view trimmed) {
    const size_t at = trimmed.find('@');
    // Needs something on both sides of the first '@': "a@b" passes, "@b" and "a@" do not.
    if (trimmed.size() > kMaxEmailBytes || at == std::string_view::npos || at == 0 || at + 1 == trimmed.size()) return false;
    if (!backend::embedded::IsValidUtf8(trimmed)) return false;
    // Refuses spaces and control characters. The cast matters where char is signed: bytes of
    // non-ASCII letters would be negative and wrongly count as below 0x21.
    return std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x21 || c == 0x7F; });
}

}  // namespace lp::server

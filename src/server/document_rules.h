#pragma once
// What the server accepts as a document write or query, and the access rule's texts: shared by
// both stores so that they refuse the same things in the same words.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_store.h"

namespace lp::server {

inline constexpr const char* kParentId = "ParentId";
inline constexpr const char* kChildId = "ChildId";
inline constexpr const char* kChildInfo = "ChildInfo";
inline constexpr const char* kChildNick = "ChildNick";

// The collections the app and the portal use; any other name is refused.
const std::vector<std::string>& KnownCollections();

// Each gives the problem for people, or "" when fine.
std::string CheckCollection(std::string_view collection);
std::string CheckFilters(const std::vector<Filter>& filters);
std::string CheckWrite(std::string_view collection, std::string_view id, const Fields& fields);
// The merged document's JSON form is kept under the embedded store's 1 MiB.
std::string CheckMergedSize(std::string_view collection, std::string_view id, size_t jsonBytes);

// The value's owner: its text when it is a string, else "" (nobody's).
std::string OwnerOf(const Fields& fields);

// Denied's text when `uid` may not set `fields` with merge on a document owned by
// `storedOwner` (nullopt: there is no such document yet); "" when allowed.
std::string AccessProblem(const std::string& uid, std::string_view collection, std::string_view id,
                          const std::optional<std::string>& storedOwner, const Fields& fields);
// A query must ask for the signed-in parent's own documents.
std::string QueryAccessProblem(const std::string& uid, std::string_view collection, const std::vector<Filter>& filters);

// A stored document's fields from their JSON text; false when the text is not a JSON object.
bool ReadStoredFields(std::string_view json, Fields* fields);
// The fields' JSON text as stored (compact).
std::string StoredText(const Fields& fields);
// Whether the document's fields equal every filter, by type and value (int 5, 5.0 and "5" differ).
bool Matches(const Fields& fields, const std::vector<Filter>& filters);

// Sign-in compares e-mails with ASCII letters folded, as the embedded store does.
std::string EmailKey(std::string_view trimmed);
bool IsPlausibleEmail(std::string_view trimmed);

}  // namespace lp::server

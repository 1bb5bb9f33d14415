/*
 * Fills a scenario's backend with starting data and answers whether a document exists in it. Both
 * jobs check the JSON they are given here, then go through the virtual AddUser, Put and Find, so
 * the rules for a block are the same for whichever store stands behind them. Malformed input is
 * thrown as std::invalid_argument, which callers turn into a message about the scenario.
 */
#include "app/sim/scenario_backend.h"

#include <stdexcept>

namespace lp::sim {

using nlohmann::json;

// Users go in before documents, and each entry is handed on as soon as it has been checked. A
// problem found later therefore throws after earlier entries were already passed to the store.
// Both keys are optional, so an empty object seeds nothing.
void ScenarioBackend::Seed(const json& block) {
    if (!block.is_object()) throw std::invalid_argument("backend must be an object with \"users\" and \"documents\"");
    for (const auto& [key, value] : block.items())
        if (key != "users" && key != "documents")
            throw std::invalid_argument("backend: unknown key \"" + key + "\" (known: users, documents)");
    if (block.contains("users")) {
        if (!block["users"].is_array()) throw std::invalid_argument("backend/users must be an array");
        for (const json& user : block["users"]) {
            if (!user.is_object() || !user.contains("email") || !user["email"].is_string() || !user.contains("password") ||
                !user["password"].is_string() || (user.contains("uid") && !user["uid"].is_string()))
                throw std::invalid_argument("backend/users: each user needs string \"email\" and \"password\" (and may give \"uid\")");
            try {
                // A user without a uid is passed on with an empty one. A refusal is rethrown with
                // the block's name in front, so the message tells where to look.
                AddUser(user["email"], user["password"], user.value("uid", std::string()));
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument("backend/users: " + std::string(e.what()));
            }
        }
    }
    if (block.contains("documents")) {
        if (!block["documents"].is_object()) throw std::invalid_argument("backend/documents must map collections to documents");
        for (const auto& [collection, documents] : block["documents"].items()) {
            if (!documents.is_object()) throw std::invalid_argument("backend/documents/" + collection + " must map ids to fields");
            for (const auto& [id, fields] : documents.items()) {
                const std::string where = "backend/documents/" + collection + "/" + id;
                if (!fields.is_object()) throw std::invalid_argument(where + " must be an object of fields");
                backend::Fields map;
                for (const auto& [name, value] : fields.items()) map[name] = value;
                try {
                    Put(collection, id, map);
                } catch (const std::invalid_argument& e) {
                    throw std::invalid_argument(where + ": " + e.what());
                }
            }
        }
    }
}

// A malformed expectation throws, but a failed query is an ordinary false with the store's error
// as the detail. The "where" fields are left to the store, the "has" fields are compared here.
bool ScenarioBackend::Holds(const json& e, std::string& detail) {
    if (!e.is_object() || !e.contains("collection") || !e["collection"].is_string() ||
        (e.contains("where") && !e["where"].is_object()) || (e.contains("has") && !e["has"].is_object()))
        throw std::invalid_argument("document needs a string \"collection\" and may give \"where\" and \"has\" objects");
    std::vector<backend::Filter> filters;
    if (e.contains("where"))
        for (const auto& [field, value] : e["where"].items()) filters.push_back({field, value});
    const auto found = Find(e["collection"], filters);
    if (!found.ok()) {
        detail = found.error;
        return false;
    }
    const json want = e.value("has", json::object());
    for (const backend::StoredDocument& d : *found.value) {
        // Starts true, so without "has" the first document found is enough. Values must be equal,
        // with no tolerance for numbers.
        bool all = true;
        for (const auto& [field, value] : want.items()) {
            const auto it = d.fields.find(field);
            all = all && it != d.fields.end() && it->second == value;
        }
        if (all) {
            detail = "document " + d.id;
            return true;
        }
    }
    // Shows the first candidate's fields so that a near miss can be read from the output.
    detail = std::to_string(found.value->size()) + " matching the where fields, none with all of has";
    if (!found.value->empty()) {
        json fields = json::object();
        for (const auto& [name, value] : found.value->front().fields) fields[name] = value;
        detail += "; first: " + fields.dump();
    }
    return false;
}

}  // namespace lp::sim

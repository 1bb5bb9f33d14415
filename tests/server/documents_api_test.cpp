// The app's document API against a real server process, on SQLite and on PostgreSQL.
#include <thread>

#include "server/server_fixture.h"

namespace lp::test {
namespace {

using DocumentsApi = ServerTest;

Json ParentFilter(const Parent& p) { return {{"field", "ParentId"}, {"value", p.uid}}; }

TEST_P(DocumentsApi, AnotherParentsDocumentsAreDeniedForQueryGetAndSet) {
    const Parent anna = NewParent("anna@example.org");
    const Parent ben = NewParent("ben@example.org");
    ASSERT_EQ(SetMerge(anna, "ChildInfo", "annasChild", {{"ParentId", anna.uid}, {"ChildNick", "Mia"}}).status, 200);

    // Ben asks for Anna's documents, reads one, and writes over it in every way the rule forbids.
    EXPECT_EQ(Query(ben, "ChildInfo", Json::array({ParentFilter(anna)})).status, 403);
    EXPECT_EQ(Query(ben, "ChildInfo", Json::array()).status, 403);
    EXPECT_EQ(Query(ben, "ChildInfo", Json::array({{{"field", "ChildNick"}, {"value", "Mia"}}})).status, 403);
    const Reply get = Client().Get("/documents/ChildInfo/annasChild", ben.token);
    EXPECT_EQ(get.status, 403);
    EXPECT_EQ(get.body["failure"], "Denied");
    EXPECT_EQ(get.text.find("Mia"), std::string::npos);
    const std::vector<Json> overwrites{
        {{"ChildNick", "Taken"}},                                 // a merge into hers
        {{"ParentId", ben.uid}, {"ChildNick", "Taken"}},          // claiming hers
        {{"ParentId", anna.uid}},                                 // hers, written by him
    };
    for (const Json& fields : overwrites) {
        const Reply set = SetMerge(ben, "ChildInfo", "annasChild", fields);
        EXPECT_EQ(set.status, 403) << fields.dump();
        EXPECT_EQ(set.body["failure"], "Denied");
    }
    // Nor may he make documents that are not his, or leave his own without him.
    EXPECT_EQ(SetMerge(ben, "Apps", "bensNew", {{"ParentId", anna.uid}}).status, 403);
    EXPECT_EQ(SetMerge(ben, "Apps", "noOwner", {{"x", 1}}).status, 403);
    ASSERT_EQ(SetMerge(ben, "Apps", "bens", {{"ParentId", ben.uid}}).status, 200);
    EXPECT_EQ(SetMerge(ben, "Apps", "bens", {{"ParentId", nullptr}}).status, 403);
    EXPECT_EQ(SetMerge(ben, "Apps", "bens", {{"ParentId", anna.uid}}).status, 403);

    // Anna's document is as she left it, and Ben still has his.
    const Json annas = Documents(anna, "ChildInfo");
    ASSERT_EQ(annas.size(), 1u);
    EXPECT_EQ(annas[0]["fields"], Json({{"ParentId", anna.uid}, {"ChildNick", "Mia"}}));
    EXPECT_EQ(Documents(ben, "ChildInfo").size(), 0u);
    EXPECT_EQ(Documents(ben, "Apps").size(), 1u);
    const Reply own = Client().Get("/documents/ChildInfo/annasChild", anna.token);
    EXPECT_EQ(own.status, 200);
    EXPECT_EQ(own.body["fields"]["ChildNick"], "Mia");
    EXPECT_EQ(Client().Get("/documents/ChildInfo/nobodys", anna.token).status, 404);
}

TEST_P(DocumentsApi, SetMergeReplacesTheFieldsGivenAndKeepsTheRest) {
    const Parent p = NewParent("merge@example.org");
    ASSERT_EQ(SetMerge(p, "AppProgress", "doc", {{"ParentId", p.uid}, {"ChildId", "c1"}, {"Book", 10}, {"Nested", {{"a", 1}, {"b", 2}}}}).status, 200);
    ASSERT_EQ(SetMerge(p, "AppProgress", "doc", {{"Book", 40}, {"Other", "x"}, {"Nested", {{"c", 3}}}}).status, 200);
    const Reply read = Client().Get("/documents/AppProgress/doc", p.token);
    ASSERT_EQ(read.status, 200);
    // A field given replaces the stored one whole, nested maps too; fields not given stay.
    EXPECT_EQ(read.body["fields"], Json({{"ParentId", p.uid}, {"ChildId", "c1"}, {"Book", 40}, {"Other", "x"}, {"Nested", {{"c", 3}}}}));

    // Every kind of value comes back as it went in.
    const Json values{{"ParentId", p.uid},  {"null", nullptr},        {"yes", true},         {"big", int64_t{9007199254740993}},
                      {"negative", -7},      {"double", 2.5},          {"wholeDouble", 3.0},  {"text", "ünïcödé ✓"},
                      {"list", {1, "two", 3.5, nullptr, {{"k", "v"}}}}, {"empty", Json::object()}, {"none", Json::array()}};
    ASSERT_EQ(SetMerge(p, "Apps", "values", values).status, 200);
    const Reply back = Client().Get("/documents/Apps/values", p.token);
    EXPECT_EQ(back.body["fields"], values);
    EXPECT_TRUE(back.body["fields"]["wholeDouble"].is_number_float());
    EXPECT_TRUE(back.body["fields"]["big"].is_number_integer());
}

TEST_P(DocumentsApi, QueriesFilterByTypeAndValueInAscendingIdOrder) {
    const Parent p = NewParent("order@example.org");
    const Parent other = NewParent("other@example.org");
    // Ids in an order that neither insertion order nor a language's collation gives.
    for (const std::string id : {"b", "B", "a", "_x", "-x", "0", "Z9", "aa", "A"})
        ASSERT_EQ(SetMerge(p, "AppExpProgress", id, {{"ParentId", p.uid}, {"ChildId", "c1"}, {"AppId", "Book"}}).status, 200);
    ASSERT_EQ(SetMerge(p, "AppExpProgress", "otherChild", {{"ParentId", p.uid}, {"ChildId", "c2"}, {"AppId", "Book"}}).status, 200);
    ASSERT_EQ(SetMerge(p, "AppExpProgress", "otherApp", {{"ParentId", p.uid}, {"ChildId", "c1"}, {"AppId", "Atlas"}}).status, 200);
    ASSERT_EQ(SetMerge(other, "AppExpProgress", "theirs", {{"ParentId", other.uid}, {"ChildId", "c1"}, {"AppId", "Book"}}).status, 200);

    const Reply found = Query(p, "AppExpProgress",
                              {ParentFilter(p), {{"field", "ChildId"}, {"value", "c1"}}, {{"field", "AppId"}, {"value", "Book"}}});
    ASSERT_EQ(found.status, 200) << found.text;
    std::vector<std::string> ids;
    for (const Json& document : found.body["documents"]) ids.push_back(document["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"-x", "0", "A", "B", "Z9", "_x", "a", "aa", "b"}));

    // 5, 5.0 and "5" are three values; a nested value matches only as a whole.
    ASSERT_EQ(SetMerge(p, "Apps", "int", {{"ParentId", p.uid}, {"n", 5}, {"list", {1, 2}}}).status, 200);
    ASSERT_EQ(SetMerge(p, "Apps", "double", {{"ParentId", p.uid}, {"n", 5.0}, {"list", {1}}}).status, 200);
    ASSERT_EQ(SetMerge(p, "Apps", "string", {{"ParentId", p.uid}, {"n", "5"}}).status, 200);
    const struct {
        Json value;
        std::vector<std::string> ids;
    } cases[] = {{5, {"int"}}, {5.0, {"double"}}, {"5", {"string"}}, {6, {}}, {nullptr, {}}};
    for (const auto& c : cases) {
        const Reply typed = Query(p, "Apps", {ParentFilter(p), {{"field", "n"}, {"value", c.value}}});
        std::vector<std::string> got;
        for (const Json& document : typed.body["documents"]) got.push_back(document["id"]);
        EXPECT_EQ(got, c.ids) << c.value.dump();
    }
    const Reply nested = Query(p, "Apps", {ParentFilter(p), {{"field", "list"}, {"value", {1}}}});
    ASSERT_EQ(nested.body["documents"].size(), 1u);
    EXPECT_EQ(nested.body["documents"][0]["id"], "double");
}

TEST_P(DocumentsApi, AWriteIdAppliesOncePerUser) {
    const Parent p = NewParent("once@example.org");
    const Parent q = NewParent("twice@example.org");
    const Reply first = SetMerge(p, "AppProgress", "doc", {{"ParentId", p.uid}, {"Book", 10}}, "write-1");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body, Json({{"applied", true}}));
    // A retry, even one that carries other fields by mistake, changes nothing.
    const Reply retry = SetMerge(p, "AppProgress", "doc", {{"ParentId", p.uid}, {"Book", 99}}, "write-1");
    EXPECT_EQ(retry.body, Json({{"applied", false}}));
    EXPECT_EQ(Client().Get("/documents/AppProgress/doc", p.token).body["fields"]["Book"], 10);
    // A later write applies, and a denied write does not use up its id.
    EXPECT_EQ(SetMerge(p, "AppProgress", "doc", {{"Book", 20}}, "write-2").body["applied"], true);
    EXPECT_EQ(SetMerge(p, "AppProgress", "missing", {{"Book", 1}}, "write-3").status, 403);
    EXPECT_EQ(SetMerge(p, "AppProgress", "missing", {{"ParentId", p.uid}, {"Book", 1}}, "write-3").body["applied"], true);
    // Another user's ids are theirs.
    EXPECT_EQ(SetMerge(q, "AppProgress", "qdoc", {{"ParentId", q.uid}}, "write-1").body["applied"], true);
    // Without an id every write applies.
    EXPECT_EQ(SetMerge(p, "AppProgress", "doc", {{"Book", 30}}).body["applied"], true);
    EXPECT_EQ(SetMerge(p, "AppProgress", "doc", {{"Book", 30}}).body["applied"], true);
    EXPECT_EQ(Client().Get("/documents/AppProgress/doc", p.token).body["fields"]["Book"], 30);
}

TEST_P(DocumentsApi, ConcurrentWritesToOneDocumentAllLand) {
    const Parent p = NewParent("many@example.org");
    ASSERT_EQ(SetMerge(p, "AppProgress", "doc", {{"ParentId", p.uid}}).status, 200);
    const int port = Server().port();
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            ApiClient client(port);
            for (int i = 0; i < 10; ++i) {
                const std::string field = "f" + std::to_string(w) + "_" + std::to_string(i);
                client.Post("/set-merge", {{"collection", "AppProgress"}, {"id", "doc"}, {"fields", {{field, i}}}, {"writeId", field}}, p.token);
            }
        });
    for (std::thread& writer : writers) writer.join();
    // Merges do not lose each other's fields.
    EXPECT_EQ(Client().Get("/documents/AppProgress/doc", p.token).body["fields"].size(), 81u);
}

INSTANTIATE_TEST_SUITE_P(Stores, DocumentsApi, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace lp::test

// What the server refuses: each bad request gets a 4xx with a clear text, and nothing is stored.
#include "server/server_fixture.h"

namespace lp::test {
namespace {

using BadInputApi = ServerTest;

// One row of the table below. Rows are filled by position, so the order of the members matters;
// contentType comes last because it has a default, and only rows about the content type itself
// give one.
struct BadRequest {
    const char* what;
    std::string path, body;
    int status;
    std::string says;  // part of the error text
    std::string contentType = "application/json";
};

// Stores one good document, sends each bad request with the same parent's valid token, and at the
// end checks that this document is still the only one and unchanged. The token rules out a missing
// sign-in as the reason for a refusal.
TEST_P(BadInputApi, MalformedRequestsAreRefusedAndStoreNothing) {
    const Parent p = NewParent("bad@example.org");
    // The row "document over 1 MiB" merges into this very document, so a partial write would show
    // up in the last check as an extra field x.
    ASSERT_EQ(SetMerge(p, "Apps", "kept", {{"ParentId", p.uid}, {"n", 1}}).status, 200);
    // Fields that are valid by themselves, as JSON text, so that a row using them is wrong in just
    // the one thing it names.
    const std::string owner = "{\"ParentId\":\"" + p.uid + "\"}";
    // Balanced brackets, 100 levels deep: this is well-formed JSON, so only its depth can be
    // refused.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // Bodies are raw text because several could not come out of a JSON serializer: a cut-off
    // object, a lone 0xFF byte, numbers out of range. 18446744073709551615 is 2^64 - 1, which fits
    // an unsigned 64-bit integer but not a signed one; 4E444 is far above the largest double,
    // about 1.8E308. The two size rows hit different limits: 3 << 20 is 3145728 characters and
    // gets 413 for the request, while 1100000 is just over 1 MiB (1048576) and must get through to
    // the document check, which answers 400.
    const std::vector<BadRequest> cases{
        {"not JSON", "/set-merge", "{\"collection\":", 400, "not JSON"},
        {"not an object", "/set-merge", "[1,2]", 400, "JSON object"},
        {"no content type", "/set-merge", "{}", 400, "Content-Type", "text/plain"},
        {"form post", "/query", "collection=Apps", 400, "Content-Type", "application/x-www-form-urlencoded"},
        {"collection not a string", "/set-merge", "{\"collection\":5,\"id\":\"a\",\"fields\":" + owner + "}", 400, "\"collection\" must be a string"},
        {"fields not an object", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":[1]}", 400, "\"fields\" must be an object"},
        {"no fields", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\"}", 400, "\"fields\" must be an object"},
        {"id not a string", "/set-merge", "{\"collection\":\"Apps\",\"id\":7,\"fields\":" + owner + "}", 400, "\"id\" must be a string"},
        {"unknown collection", "/set-merge", "{\"collection\":\"Secrets\",\"id\":\"a\",\"fields\":" + owner + "}", 400, "no collection \"Secrets\""},
        {"bad id", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a/b\",\"fields\":" + owner + "}", 400, "document id"},
        {"empty id", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"\",\"fields\":" + owner + "}", 400, "document id"},
        {"bad writeId", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":" + owner + ",\"writeId\":\"a b\"}", 400, "writeId"},
        {"writeId not a string", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":" + owner + ",\"writeId\":3}", 400, "writeId"},
        {"empty field name", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":{\"ParentId\":\"" + p.uid + "\",\"\":1}}", 400, "field name is empty"},
        {"NUL in a value", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":{\"ParentId\":\"" + p.uid + "\",\"x\":\"a\\u0000b\"}}", 400, "NUL"},
        {"integer too big", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":{\"ParentId\":\"" + p.uid + "\",\"x\":18446744073709551615}}", 400, "64-bit"},
        {"number beyond a double", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":{\"ParentId\":\"" + p.uid + "\",\"x\":4E444}}", 400, "beyond"},
        {"invalid UTF-8", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":{\"ParentId\":\"" + p.uid + "\",\"x\":\"\xff\"}}", 400, "not JSON"},
        {"too deep", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":{\"ParentId\":\"" + p.uid + "\",\"x\":" + deep + "}}", 400, "deeper"},
        {"too large", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"a\",\"fields\":{\"ParentId\":\"" + p.uid + "\",\"x\":\"" + std::string(3 << 20, 'x') + "\"}}", 413, "larger"},
        {"document over 1 MiB", "/set-merge", "{\"collection\":\"Apps\",\"id\":\"kept\",\"fields\":{\"x\":\"" + std::string(1100000, 'x') + "\"}}", 400, "1 MiB"},
        {"filters not an array", "/query", "{\"collection\":\"Apps\",\"filters\":{}}", 400, "\"filters\" must be an array"},
        {"filter without value", "/query", "{\"collection\":\"Apps\",\"filters\":[{\"field\":\"ParentId\"}]}", 400, "no \"value\""},
        {"filter field not a string", "/query", "{\"collection\":\"Apps\",\"filters\":[{\"field\":1,\"value\":1}]}", 400, "\"field\" must be a string"},
        {"query of an unknown collection", "/query", "{\"collection\":\"users\",\"filters\":[]}", 400, "no collection"},
        {"sign-in without password", "/sign-in", "{\"email\":\"bad@example.org\"}", 400, "\"password\" must be a string"},
        {"sign-in with a bad e-mail", "/sign-in", "{\"email\":\"no-at-sign\",\"password\":\"x\"}", 400, "badly formatted"},
    };
    for (const BadRequest& c : cases) {
        const Reply reply = Client().PostRaw(c.path, c.body, c.contentType, p.token);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.text.substr(0, 300);
        // Stops here if the reply is not an object, because value() below throws on any other JSON
        // type.
        ASSERT_TRUE(reply.body.is_object()) << c.what << ": " << reply.text.substr(0, 300);
        // A missing "error" reads as an empty string, in which no expected text can be found, so
        // it fails too.
        EXPECT_NE(reply.body.value("error", "").find(c.says), std::string::npos) << c.what << ": " << reply.body.dump();
        EXPECT_EQ(reply.body.value("failure", ""), "Invalid") << c.what;
    }
    // Media types ignore case, and may say their charset.
    for (const char* type : {"Application/JSON", "application/json; charset=utf-8"})
        EXPECT_EQ(Client().PostRaw("/query", "{\"collection\":\"Apps\",\"filters\":[{\"field\":\"ParentId\",\"value\":\"" + p.uid + "\"}]}", type, p.token).status, 200) << type;
    EXPECT_EQ(Client().Get("/documents/Nope/a", p.token).status, 400);
    EXPECT_EQ(Client().Get("/documents/Apps/a%2Fb", p.token).status, 404);  // the path is decoded first: no such route
    // Sent without a token: an unknown route is 404, whoever asks.
    EXPECT_EQ(Client().Get("/nowhere").status, 404);

    // Nothing was written: the one document is as it was.
    const Json documents = Documents(p, "Apps");
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]["fields"], Json({{"ParentId", p.uid}, {"n", 1}}));
}

TEST_P(BadInputApi, SqlMetaCharactersAreJustText) {
    const Parent p = NewParent("quotes@example.org");
    // Quotes and comment marks that end a string or statement, LIKE wildcards, a bind placeholder,
    // a backslash escape, and JSON operator and path forms.
    const std::vector<std::string> nasty{"'; DROP TABLE documents; --", "\" OR 1=1 --", "' OR '1'='1", "\\", "%", "_%_", "$1", "'||'",
                                         "); DELETE FROM users; --", "\\x27", "ChildId' = ChildId", "{\"$ne\":null}", "$.ChildId"};
    // As names of collections and ids: refused, not run.
    for (const std::string& text : nasty) {
        EXPECT_EQ(SetMerge(p, text, "a", {{"ParentId", p.uid}}).status, 400) << text;
        EXPECT_EQ(SetMerge(p, "Apps", text, {{"ParentId", p.uid}}).status, 400) << text;
        // Some of these make a badly formed address (400), others may pass as an address nobody
        // has (401). A success or a server error fails the test.
        const int signIn = Client().Post("/sign-in", {{"email", text + "@example.org"}, {"password", text}}).status;
        EXPECT_TRUE(signIn == 400 || signIn == 401) << text << ": " << signIn;
    }
    // As field names, values and filters: stored and found exactly as given.
    Json fields{{"ParentId", p.uid}};
    // Each string names a field whose value is the next string, and the last wraps round to the
    // first. The strings must differ, or a later one would overwrite an earlier field.
    for (size_t i = 0; i < nasty.size(); ++i) fields[nasty[i]] = nasty[(i + 1) % nasty.size()];
    ASSERT_EQ(SetMerge(p, "Apps", "quoted", fields).status, 200);
    ASSERT_EQ(SetMerge(p, "Apps", "plain", {{"ParentId", p.uid}, {"ChildId", "x"}}).status, 200);
    ASSERT_EQ(SetMerge(p, "Apps", "quotedChild", {{"ParentId", p.uid}, {"ChildId", nasty[0]}}).status, 200);
    EXPECT_EQ(Client().Get("/documents/Apps/quoted", p.token).body["fields"], fields);
    for (size_t i = 0; i < nasty.size(); ++i) {
        // Only "quoted" has fields with these names. A name read as a path, such as $.ChildId,
        // would look at ChildId in the other two documents instead.
        const Reply found = Query(p, "Apps", {{{"field", "ParentId"}, {"value", p.uid}}, {{"field", nasty[i]}, {"value", fields[nasty[i]]}}});
        ASSERT_EQ(found.status, 200) << nasty[i];
        ASSERT_EQ(found.body["documents"].size(), 1u) << nasty[i];
        EXPECT_EQ(found.body["documents"][0]["id"], "quoted");
        // A meta-character as a value matches only itself.
        const Reply none = Query(p, "Apps", {{{"field", "ParentId"}, {"value", p.uid}}, {{"field", "ChildId"}, {"value", nasty[i]}}});
        // "quotedChild" holds nasty[0] as its ChildId, so only i == 0 finds a document. If %
        // worked as a wildcard, it would find both "plain" and "quotedChild".
        EXPECT_EQ(none.body["documents"].size(), i == 0 ? 1u : 0u) << nasty[i];
    }
    // The three documents set above, and none from the refused writes in the first loop.
    EXPECT_EQ(Documents(p, "Apps").size(), 3u);
    // The tables are all still there: sign-in and documents work.
    EXPECT_EQ(SignIn("quotes@example.org").uid, p.uid);
}

// Runs both tests once per backend, so the two stores must refuse and match alike.
INSTANTIATE_TEST_SUITE_P(Stores, BadInputApi, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace lp::test

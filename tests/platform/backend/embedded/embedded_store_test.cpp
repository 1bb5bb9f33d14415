// The embedded store on real SQLite files: documents and their merge, equality queries, the
// access rule, what it refuses, files that are not its own, accounts, throttling and sessions.
#include "platform/backend/embedded/embedded_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/backend/embedded/sqlite.h"
#include "platform/backend/embedded/values.h"
#include "support/temp_content.h"

namespace lp::backend {
namespace {

// Sign-in errors are compared with these texts in full, so a change of wording in the store has to
// be made here too.
constexpr const char* kNoUserText = "There is no user record corresponding to this identifier. The user may have been deleted.";
constexpr const char* kBadPasswordText = "The password is invalid or the user does not have a password.";
constexpr const char* kThrottledText = "Too many unsuccessful sign-in attempts. Try again later.";

// Binary mode keeps each byte as it is, which the comparisons of files before and after a refused
// open rely on. A file that cannot be opened reads as no bytes.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes to SQLite directly, past the store and its checks, to make files the store itself would not
// write. The tests call it while no store has the file open. A failed ASSERT leaves only this
// helper, not the test that called it.
void RunSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A failed outcome gives an empty list, just like a query that found nothing. Tests that must tell
// the two apart also look at ok() or failure.
std::vector<std::string> IdsOf(const Outcome<std::vector<StoredDocument>>& found) {
    std::vector<std::string> ids;
    if (found.ok())
        for (const StoredDocument& d : *found.value) ids.push_back(d.id);
    return ids;
}

// Each test gets its own folder and a clock that stands still until the test moves it. Opening
// twice uses the same path, which is how the tests check what is kept in the file.
class EmbeddedStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder_.root() / "backend.sqlite"; }

    std::unique_ptr<EmbeddedStore> Open() {
        std::string error;
        EmbeddedStoreOptions options;
        options.fastPasswordHashing = true;
        // Reads the member at each call, so a store that is already open sees the clock move when
        // a test adds to now_. The store must not outlive the fixture.
        options.nowSeconds = [this] { return now_; };
        // Keeps the test with a second writer short: the store gives up on a locked file after 10
        // ms.
        options.busyTimeoutMs = 10;
        auto store = EmbeddedStore::Open(file(), &error, options);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }
    // For files that must be refused: it expects no store and hands back the reason. It opens with
    // the default options, as refusal depends on neither the clock nor the hashing.
    std::string OpenError() {
        std::string error;
        EXPECT_EQ(EmbeddedStore::Open(file(), &error), nullptr);
        return error;
    }

    test::TempContent folder_;
    int64_t now_ = 1'700'000'000;
};

// ---- documents ----

TEST_F(EmbeddedStoreTest, SetWithMergeKeepsOtherFieldsAndReplacesGivenOnesWhole) {
    auto store = Open();
    ASSERT_TRUE(store->AdminPut("AppProgress", "d1", {{"ParentId", "P"}, {"Book", 10}, {"Map", {{"a", 1}, {"b", 2}}}}).ok());
    // ParentId is not given and stays, Book goes from 10 to 40, and New is added. Map is replaced
    // as a whole: merging goes one level deep, so its old keys a and b are gone and only c is
    // left.
    ASSERT_TRUE(store->AdminPut("AppProgress", "d1", {{"Book", 40}, {"Map", {{"c", 3}}}, {"New", true}}).ok());

    auto found = store->AdminQuery("AppProgress", {});
    ASSERT_TRUE(found.ok()) << found.error;
    ASSERT_EQ(found.value->size(), 1u);
    const Fields expected{{"ParentId", "P"}, {"Book", 40}, {"Map", {{"c", 3}}}, {"New", true}};
    EXPECT_EQ((*found.value)[0].fields, expected);
}

TEST_F(EmbeddedStoreTest, EqualityQueriesMatchEveryFilterByTypeAndValueInIdOrder) {
    auto store = Open();
    const std::string longText(5000, 'x');
    // Written in the order c, a, b, d, e, so ascending ids in the results cannot come from the
    // order of writing. N holds 5, "5", 5.0 and true, values that a loose comparison would take
    // for one another.
    const std::vector<std::pair<std::string, Fields>> documents = {
        {"c", {{"ParentId", "P"}, {"ChildId", "k1"}, {"N", 5}}},
        {"a", {{"ParentId", "P"}, {"ChildId", "k1"}, {"N", "5"}}},
        {"b", {{"ParentId", "P"}, {"ChildId", "k2"}, {"N", 5.0}, {"Long", longText}}},
        {"d", {{"ParentId", "P"}, {"ChildId", "k1"}, {"N", true}, {"List", {1, "two"}}}},
        {"e", {{"ParentId", "Q"}, {"ChildId", "k1"}, {"N", 5}}},
    };
    for (const auto& [id, fields] : documents) ASSERT_TRUE(store->AdminPut("AppProgress", id, fields).ok());

    // Type is part of equality: the integer 5 finds c and e, but neither a with its text nor b
    // with its double. Filters must all hold for one document: the last filtered case finds
    // nothing because e, the only one of Q, has ChildId k1. A field that is absent is not the same
    // as one holding null.
    const struct {
        const char* what;
        std::vector<Filter> filters;
        std::vector<std::string> ids;
    } cases[] = {
        {"one field, in ascending id order", {{"ChildId", "k1"}}, {"a", "c", "d", "e"}},
        {"two fields", {{"ParentId", "P"}, {"ChildId", "k1"}}, {"a", "c", "d"}},
        {"int 5 only", {{"N", 5}}, {"c", "e"}},
        {"string \"5\" only", {{"N", "5"}}, {"a"}},
        {"double 5.0 only", {{"N", 5.0}}, {"b"}},
        {"bool true is not 1", {{"N", 1}}, {}},
        {"an array value", {{"List", {1, "two"}}}, {"d"}},
        {"a long string", {{"Long", longText}}, {"b"}},
        {"a missing field matches nothing", {{"Nope", nullptr}}, {}},
        {"three fields, none matching together", {{"ParentId", "Q"}, {"ChildId", "k2"}, {"N", 5}}, {}},
        {"no filters: all", {}, {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = store->AdminQuery("AppProgress", c.filters);
        ASSERT_TRUE(found.ok()) << found.error;
        EXPECT_EQ(IdsOf(found), c.ids);
    }
}

TEST_F(EmbeddedStoreTest, QueriesFollowChangedValues) {
    auto store = Open();
    ASSERT_TRUE(store->AdminPut("C", "d", {{"Nick", "Ann"}}).ok());
    // The second write must also remove the old value from whatever queries search, or the
    // document would still be found as Ann.
    ASSERT_TRUE(store->AdminPut("C", "d", {{"Nick", "Bea"}}).ok());
    EXPECT_TRUE(IdsOf(store->AdminQuery("C", {{"Nick", "Ann"}})).empty());
    EXPECT_EQ(IdsOf(store->AdminQuery("C", {{"Nick", "Bea"}})), std::vector<std::string>{"d"});
    EXPECT_TRUE(IdsOf(store->AdminQuery("Other", {{"Nick", "Bea"}})).empty()) << "collections are apart";
}

TEST_F(EmbeddedStoreTest, QueriesFollowRewrittenLongValuesAndTypeChanges) {
    auto store = Open();
    // Both are 3000 characters long and differ only in the last one, so matching them by length or
    // by their beginning would confuse them.
    const std::string longA(3000, 'a'), longB = std::string(2999, 'a') + "b";
    // The steps run on one document in this order, each overwriting the value of the step before.
    // notFound lists the previous value or close relatives of the new one, which would show up if
    // a stale entry were left or types were mixed.
    const struct {
        const char* what;
        Value written;
        std::vector<Value> notFound;
    } steps[] = {
        {"a long text", longA, {longB}},
        {"the same long text again", longA, {longB}},
        {"a long text differing at its end", longB, {longA}},
        {"a number", 5, {longB, "5"}},
        {"the same digits as text", "5", {5, 5.0}},
        {"a map", {{"k", 1}}, {"5", Value{{"k", 2}}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(store->AdminPut("C", "d", {{"V", s.written}, {"Other", 1}}).ok());
        auto found = store->AdminQuery("C", {{"V", s.written}});
        ASSERT_EQ(IdsOf(found), std::vector<std::string>{"d"});
        // The unchanged field Other is written each time as well, to show that rewriting one value
        // neither doubles nor loses its neighbour.
        EXPECT_EQ((*found.value)[0].fields, (Fields{{"V", s.written}, {"Other", 1}}));
        for (const Value& gone : s.notFound) EXPECT_TRUE(IdsOf(store->AdminQuery("C", {{"V", gone}})).empty()) << gone.dump();
    }
}

TEST_F(EmbeddedStoreTest, DocumentWithoutFieldsIsListed) {
    auto store = Open();
    // With no fields there is nothing in the fields table to find the document by, so listing a
    // collection has to start from the documents themselves. Asking for null in a field it lacks
    // must not find it either.
    ASSERT_TRUE(store->AdminPut("C", "empty", {}).ok());
    ASSERT_TRUE(store->AdminPut("C", "full", {{"a", 1}}).ok());
    auto found = store->AdminQuery("C", {});
    ASSERT_EQ(IdsOf(found), (std::vector<std::string>{"empty", "full"}));
    EXPECT_TRUE((*found.value)[0].fields.empty());
    EXPECT_TRUE(IdsOf(store->AdminQuery("C", {{"a", nullptr}})).empty());
}

TEST_F(EmbeddedStoreTest, DamagedStoredValuesAreReportedNotGuessed) {
    {
        auto store = Open();
        ASSERT_TRUE(store->AdminPut("C", "d", {{"N", 5}, {"S", "text"}}).ok());
    }
    // The store is closed by now, so the change is in the file before the next one opens it. Only
    // N is damaged.
    RunSql(file(), "UPDATE fields SET value = 'not json' WHERE name = 'N'");
    auto store = Open();
    // The filter is on the intact field S, so the document matches and the damage is met while its
    // fields are put together. The whole query fails then, instead of returning the document
    // without N.
    const auto found = store->AdminQuery("C", {{"S", "text"}});
    EXPECT_EQ(found.failure, StoreFailure::Unavailable);
    EXPECT_NE(found.error.find("C/d\" is damaged"), std::string::npos) << found.error;
}

TEST_F(EmbeddedStoreTest, AwkwardTextIsStoredAndReadBackVerbatim) {
    auto store = Open();
    // The text with a zero byte needs its length, 3 + 1 + 6 = 10, or it would end after "nul". Its
    // being found again shows that lengths are passed on to SQLite and that text is not cut at the
    // zero.
    const std::vector<std::string> texts = {
        "'; DROP TABLE documents; --", "\"quoted\" \\ back\\slash", "Ünïcödé 🦊 text", std::string("nul\0inside", 10),
        "%_ LIKE wildcards *?", "",
    };
    int n = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string id = "d" + std::to_string(n++);
        ASSERT_TRUE(store->AdminPut("C", id, {{"Key", text}}).ok());
        auto found = store->AdminQuery("C", {{"Key", text}});
        ASSERT_EQ(IdsOf(found), std::vector<std::string>{id});
        EXPECT_EQ((*found.value)[0].fields.at("Key").get<std::string>(), text);
    }
    // Each text went into its own document, so the number of documents equals the number of texts
    // only if no table was dropped and none was overwritten.
    EXPECT_EQ(IdsOf(store->AdminQuery("C", {})).size(), texts.size()) << "no statement was injected";
}

TEST_F(EmbeddedStoreTest, WritesSurviveReopening) {
    {
        auto store = Open();
        ASSERT_TRUE(store->AdminPut("AppExpProgress", "x", {{"ParentId", "P"}, {"Experiments", "{}"}, {"Big", int64_t{1} << 62}}).ok());
    }
    auto store = Open();
    // A double can hold 2 to the power of 62 exactly, so equal values alone would not reveal a
    // change of type. That is why is_number_integer is asked as well. Experiments looks like JSON
    // but must come back as the text it was.
    auto found = store->AdminQuery("AppExpProgress", {{"Big", int64_t{1} << 62}});
    ASSERT_EQ(IdsOf(found), std::vector<std::string>{"x"});
    EXPECT_TRUE((*found.value)[0].fields.at("Big").is_number_integer());
    EXPECT_EQ((*found.value)[0].fields.at("Experiments"), "{}");
}

TEST_F(EmbeddedStoreTest, NewDocumentIdsAreTwentyAlphanumericsAndDistinct) {
    auto store = Open();
    const std::string a = store->NewDocumentId(), b = store->NewDocumentId();
    EXPECT_NE(a, b);
    // The cast matters: isalnum is undefined for negative values, which a plain char can have.
    for (const std::string& id : {a, b}) {
        EXPECT_EQ(id.size(), 20u);
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) << id;
    }
}

TEST_F(EmbeddedStoreTest, WritesBlockedByAnotherWriterAreUnavailableAndLandLater) {
    auto store = Open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // Takes SQLite's write lock at once, without writing anything, and holds it until the
    // rollback. The store waits its 10 ms and then reports a failure that may pass, naming the
    // file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Outcome<Done> blocked = store->SetMerge("P", "AppProgress", "d", {{"ParentId", "P"}, {"Book", 1}});
    EXPECT_EQ(blocked.failure, StoreFailure::Unavailable);
    EXPECT_NE(blocked.error.find(file().string()), std::string::npos) << blocked.error;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Uses the same store object: a blocked write must not leave it inside a half-open transaction
    // that would spoil the next one.
    EXPECT_TRUE(store->SetMerge("P", "AppProgress", "d", {{"ParentId", "P"}, {"Book", 1}}).ok()) << "a retry succeeds";
    EXPECT_EQ(IdsOf(store->AdminQuery("AppProgress", {{"Book", 1}})), std::vector<std::string>{"d"});
}

// ---- what the store refuses ----

TEST_F(EmbeddedStoreTest, MalformedRequestsAreInvalidAndStoreNothing) {
    auto store = Open();
    // 0xC3 announces a two-byte character, but 0x28 is an ordinary bracket and cannot be its
    // second byte.
    const std::string bad = "bad\xC3\x28utf8";
    // Each case breaks one rule and is otherwise acceptable, and the lengths lie one past their
    // limits, 257 for 256 and 129 for 128. The bytes C0 AF spell a slash in two bytes where one is
    // enough, and ED A0 80 is the surrogate D800; UTF-8 allows neither.
    const struct {
        const char* what;
        std::string collection, id;
        Fields fields;
    } cases[] = {
        {"empty collection", "", "d", {{"a", 1}}},
        {"collection over 256 bytes", std::string(257, 'c'), "d", {{"a", 1}}},
        {"collection not UTF-8", bad, "d", {{"a", 1}}},
        {"empty id", "C", "", {{"a", 1}}},
        {"id with a slash", "C", "a/b", {{"a", 1}}},
        {"id with a space", "C", "a b", {{"a", 1}}},
        {"id with a quote", "C", "a'b", {{"a", 1}}},
        {"id over 128 characters", "C", std::string(129, 'i'), {{"a", 1}}},
        {"empty field name", "C", "d", {{"", 1}}},
        {"field name not UTF-8", "C", "d", {{bad, 1}}},
        {"string value not UTF-8", "C", "d", {{"a", bad}}},
        {"nested string not UTF-8", "C", "d", {{"a", {{"k", {1, bad}}}}}},
        {"nested key not UTF-8", "C", "d", {{"a", {{bad, 1}}}}},
        {"overlong UTF-8", "C", "d", {{"a", "\xC0\xAF"}}},
        {"surrogate in UTF-8", "C", "d", {{"a", "\xED\xA0\x80"}}},
        {"not a number", "C", "d", {{"a", std::nan("")}}},
        {"document over 1 MiB", "C", "d", {{"a", std::string(1024 * 1024 + 1, 'x')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome<Done> put = store->AdminPut(c.collection, c.id, c.fields);
        EXPECT_EQ(put.failure, StoreFailure::Invalid);
        EXPECT_FALSE(put.error.empty());
    }
    EXPECT_TRUE(IdsOf(store->AdminQuery("C", {})).empty());
    // Queries hold filter values and collection names to the same rules, so a malformed query is
    // an error and not an empty result.
    EXPECT_EQ(store->AdminQuery("C", {{"a", std::string(bad)}}).failure, StoreFailure::Invalid);
    EXPECT_EQ(store->AdminQuery("", {}).failure, StoreFailure::Invalid);
}

// The size is kept per field as the document's JSON form would have it; escapes count.
TEST_F(EmbeddedStoreTest, DocumentSizeLimitIsExactlyOneMebibyteOfJsonAcrossMerges) {
    const Fields first{{"ParentId", "P"}, {"Notes", "quote \" back \\ line \n tab \t ctrl \x01 fox 🦊"}};
    const std::string unit = "ab\"c\\\x02";  // 6 bytes, 13 in JSON
    // Without the two quotes, which belong to the string and not to the unit: 3 plain letters, 2
    // bytes each for the quote and the backslash, and 6 for the control character make 13.
    const size_t unitJson = Value(unit).dump().size() - 2;
    // Half the room in escaped units, the rest plain.
    const auto fullDocument = [&] {
        Fields merged = first;
        merged["Pad"] = "";
        // Pad is already in the document with no content, so its name, quotes and separators are
        // counted and the room is left for content alone.
        const size_t room = embedded::kMaxDocumentBytes - Value(merged).dump().size();
        std::string pad;
        // A room of 100 gives 100 / 2 / 13 = 3 units, which take 39 bytes, and 61 plain letters
        // fill the rest to exactly 100. Since the units take fewer bytes in memory than in JSON, a
        // limit on raw length would let too much through.
        const size_t units = room / 2 / unitJson;
        for (size_t i = 0; i < units; ++i) pad += unit;
        merged["Pad"] = pad + std::string(room - units * unitJson, 'x');
        return merged;
    };
    const Fields exact = fullDocument();
    // If this fails, the helper above is wrong and the cases below prove nothing about the limit.
    ASSERT_EQ(Value(exact).dump().size(), embedded::kMaxDocumentBytes);

    const struct {
        const char* what;
        size_t extra;
        bool fits;
    } cases[] = {{"exactly 1 MiB", 0, true}, {"one byte more", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new file, so the larger Pad is not measured against a document
        // that already has one.
        std::filesystem::remove(file());
        auto store = Open();
        ASSERT_TRUE(store->AdminPut("C", "d", first).ok());
        const std::string pad = exact.at("Pad").get<std::string>() + std::string(c.extra, 'x');
        // Only Pad is given. The store has to add the size of the fields it already holds, or the
        // extra byte would go unnoticed.
        const Outcome<Done> put = store->AdminPut("C", "d", {{"Pad", pad}});
        EXPECT_EQ(put.ok(), c.fits) << put.error;
        auto found = store->AdminQuery("C", {});
        ASSERT_EQ(IdsOf(found), std::vector<std::string>{"d"});
        EXPECT_EQ((*found.value)[0].fields.count("Pad"), c.fits ? 1u : 0u) << "a refused merge leaves the document as it was";
    }
}

TEST(EmbeddedValuesTest, JsonStringBytesMatchTheSerialisedLength) {
    std::vector<std::string> texts = {"", "plain", "\"", "\\", "\b\f\n\r\t", std::string("\0\x01\x1f\x7f", 4), "Ünïcödé 🦊"};
    // Long texts with escapes on either side of the 64-byte blocks the count works in.
    for (const size_t at : {0u, 1u, 62u, 63u, 64u, 65u, 127u, 128u, 199u}) {
        // The offsets put the escape at the end of a block (63, 127), at the start of the next
        // (64, 128) and in the last 8 bytes that fill no block (199). A quote or backslash in 200
        // characters gives 199 + 2 + 2 = 203 bytes, the control character 199 + 6 + 2 = 207.
        std::string text(200, 'y');
        text[at] = '"';
        texts.push_back(text);
        text[at] = '\x03';
        texts.push_back(text);
        text[at] = '\\';
        texts.push_back(text);
    }
    for (const std::string& text : texts) EXPECT_EQ(embedded::JsonStringBytes(text), Value(text).dump().size()) << Value(text).dump();
}

TEST_F(EmbeddedStoreTest, AccessRuleLetsParentsReachOnlyTheirOwnDocuments) {
    // AdminPut and AdminQuery skip the access rule, so they can set up other parents' documents
    // and look at them afterwards.
    auto store = Open();
    ASSERT_TRUE(store->AdminPut("AppProgress", "mine", {{"ParentId", "P"}, {"ChildId", "k"}}).ok());
    ASSERT_TRUE(store->AdminPut("AppProgress", "theirs", {{"ParentId", "Q"}, {"ChildId", "k"}}).ok());
    ASSERT_TRUE(store->AdminPut("AppProgress", "nobodys", {{"ChildId", "k"}}).ok());

    // The query itself must carry a ParentId filter equal to the signed-in user. Without it the
    // answer is Denied, not a list narrowed down to that user's documents.
    const struct {
        const char* what;
        std::string uid;
        std::vector<Filter> filters;
        StoreFailure failure;
        std::vector<std::string> ids;
    } queries[] = {
        {"own ParentId", "P", {{"ParentId", "P"}, {"ChildId", "k"}}, StoreFailure::None, {"mine"}},
        {"no ParentId filter", "P", {{"ChildId", "k"}}, StoreFailure::Denied, {}},
        {"another's ParentId", "P", {{"ParentId", "Q"}}, StoreFailure::Denied, {}},
        {"ParentId of another type", "P", {{"ParentId", 1}}, StoreFailure::Denied, {}},
        {"not signed in", "", {{"ParentId", ""}}, StoreFailure::Denied, {}},
        {"no filters at all", "P", {}, StoreFailure::Denied, {}},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.what);
        auto found = store->Query(q.uid, "AppProgress", q.filters);
        EXPECT_EQ(found.failure, q.failure) << found.error;
        EXPECT_EQ(IdsOf(found), q.ids);
    }

    // Two owners count: the one stored and the one the merge would leave. Writing Book alone to
    // "mine" passes because P is already stored. Taking "theirs" fails on the stored Q although
    // the result would name P, and giving "mine" away fails on the result. The writes run in this
    // order on one store.
    const struct {
        const char* what;
        std::string uid, id;
        Fields fields;
        StoreFailure failure;
    } writes[] = {
        {"own document", "P", "mine", {{"Book", 5}}, StoreFailure::None},
        {"new document of one's own", "P", "fresh", {{"ParentId", "P"}, {"ChildId", "k"}}, StoreFailure::None},
        {"new document without ParentId", "P", "fresh2", {{"ChildId", "k"}}, StoreFailure::Denied},
        {"another's document", "P", "theirs", {{"Book", 5}}, StoreFailure::Denied},
        {"taking another's document", "P", "theirs", {{"ParentId", "P"}}, StoreFailure::Denied},
        {"giving one's document away", "P", "mine", {{"ParentId", "Q"}}, StoreFailure::Denied},
        {"a document without owner", "P", "nobodys", {{"ParentId", "P"}}, StoreFailure::Denied},
        {"ParentId as a number", "P", "fresh3", {{"ParentId", 7}}, StoreFailure::Denied},
        {"not signed in", "", "fresh4", {{"ParentId", ""}}, StoreFailure::Denied},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(store->SetMerge(w.uid, "AppProgress", w.id, w.fields).failure, w.failure);
    }
    // The refused writes changed nothing: "theirs" still belongs to Q, "mine" to P, and "fresh" is
    // the only document P has gained.
    EXPECT_EQ(IdsOf(store->AdminQuery("AppProgress", {{"ParentId", "Q"}})), std::vector<std::string>{"theirs"});
    EXPECT_EQ(IdsOf(store->AdminQuery("AppProgress", {{"ParentId", "P"}})), (std::vector<std::string>{"fresh", "mine"}));
}

// ---- files that are not a store ----

TEST_F(EmbeddedStoreTest, GarbageFileIsRefusedNamedAndLeftUntouched) {
    std::string garbage;
    // A fixed pattern, the same on each run. It begins with the bytes 0 and 138, so it does not
    // have SQLite's file header, and at 8192 bytes it is not taken for an empty or cut-off file.
    for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 7919) % 251);
    std::ofstream(file(), std::ios::binary) << garbage;

    const std::string error = OpenError();
    EXPECT_NE(error.find(file().string()), std::string::npos) << error;
    EXPECT_NE(error.find("not a"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(file()), garbage);
    // A write-ahead file next to it would mean the store had begun to use the database before
    // finding out what it is.
    EXPECT_FALSE(std::filesystem::exists(file().string() + "-wal"));
}

TEST_F(EmbeddedStoreTest, SqliteFilesOfOtherKindsAreRefusedAndLeftUntouched) {
    const struct {
        const char* what;
        const char* sql;
        const char* reason;
    } cases[] = {
        {"another program's database", "CREATE TABLE notes(x); INSERT INTO notes VALUES('keep me');", "not a lumipage store"},
        {"a store of a newer version", "PRAGMA user_version = 99", "newer"},
        {"a store of the older, one-text-per-document version", "PRAGMA user_version = 1", "older"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file());
        // The version cases need a real store to relabel. The returned pointer is dropped at the
        // end of the statement, so the file is closed before RunSql changes its version. The first
        // case starts with no file, and RunSql creates a plain SQLite database.
        if (std::string_view(c.sql).starts_with("PRAGMA")) Open();
        RunSql(file(), c.sql);
        // Taken after the change, so it is the state the refused open must leave alone.
        const std::string before = ReadBytes(file());
        const std::string error = OpenError();
        EXPECT_NE(error.find(file().string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(file()), before);
    }
}

// Damage past the header: the store is refused on open, by name, and not a byte is written.
TEST_F(EmbeddedStoreTest, ADamagedStoreIsRefusedOnOpenAndNeverWritten) {
    {
        auto store = Open();
        ASSERT_TRUE(store->AddParent("a@example.org", "password a").ok());
        // 200 texts of 300 characters are at least 60,000 bytes, well above the 32,768 asked for
        // below, so the overwritten part lies inside the file.
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(store->AdminPut("Notes", "n" + std::to_string(i), {{"text", std::string(300, 'x')}}).ok());
    }
    std::string bytes = ReadBytes(file());
    ASSERT_GT(bytes.size(), 8 * 4096u);
    // Overwrites bytes 12,288 to 20,479 and leaves the beginning intact. The file still passes for
    // a lumipage store by its header, so the damage is found only if opening looks further.
    for (size_t i = 3 * 4096; i < 5 * 4096; ++i) bytes[i] = static_cast<char>(i * 31);
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;

    const std::string error = OpenError();
    EXPECT_NE(error.find(file().string() + " is a damaged lumipage store"), std::string::npos) << error;
    EXPECT_NE(error.find("nothing is written to it"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(file()), bytes);
}

TEST(EmbeddedStoreFailures, OnlyWhatARetryCanGetThroughIsWorthARetry) {
    // Locks are released and disk space can be freed, so those failures may pass. A damaged,
    // read-only or unreachable file stays that way, and a broken constraint is the request's own
    // doing. SQLITE_IOERR_WRITE is an extended code, 10 + 3 * 256 = 778, so the mapping must cope
    // with more than the basic ones.
    const std::pair<int, StoreFailure> cases[] = {
        {SQLITE_BUSY, StoreFailure::Unavailable},   {SQLITE_LOCKED, StoreFailure::Unavailable},
        {SQLITE_FULL, StoreFailure::Unavailable},   {SQLITE_CORRUPT, StoreFailure::Unusable},
        {SQLITE_NOTADB, StoreFailure::Unusable},    {SQLITE_READONLY, StoreFailure::Unusable},
        {SQLITE_IOERR_WRITE, StoreFailure::Unusable}, {SQLITE_CANTOPEN, StoreFailure::Unusable},
        {SQLITE_CONSTRAINT, StoreFailure::Invalid},
    };
    for (const auto& [code, failure] : cases) EXPECT_EQ(embedded::FailureOf(code), failure) << sqlite3_errstr(code);
}

TEST_F(EmbeddedStoreTest, PathsThatCannotHoldAStoreAreNamed) {
    std::string error;
    // Opening makes the file but not the folder it belongs in, so the caller has to create that
    // first.
    EXPECT_EQ(EmbeddedStore::Open(folder_.root() / "missing" / "backend.sqlite", &error), nullptr);
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_EQ(EmbeddedStore::Open(folder_.root(), &error), nullptr);
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
}

// ---- accounts ----

TEST_F(EmbeddedStoreTest, SignInAnswersEachCaseWithItsText) {
    auto store = Open();
    // Added with capitals in the address and found below in other spellings: addresses are
    // compared without regard to case or surrounding white space, passwords exactly.
    ASSERT_TRUE(store->AddParent("Parent.One@Example.org", "correct horse", "P1").ok());
    const struct {
        const char* what;
        std::string email, password;
        StoreFailure failure;
        std::string text;
    } cases[] = {
        {"right", "Parent.One@Example.org", "correct horse", StoreFailure::None, ""},
        {"case and spaces in the e-mail", "  parent.one@EXAMPLE.ORG\n", "correct horse", StoreFailure::None, ""},
        {"unknown e-mail", "nobody@example.org", "correct horse", StoreFailure::NoUser, kNoUserText},
        {"wrong password", "parent.one@example.org", "Correct horse", StoreFailure::BadPassword, kBadPasswordText},
        {"empty password", "parent.one@example.org", "", StoreFailure::BadPassword, kBadPasswordText},
        {"not an e-mail", "parent", "correct horse", StoreFailure::Invalid, "The email address is badly formatted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome<UserRecord> signedIn = store->SignIn(c.email, c.password);
        EXPECT_EQ(signedIn.failure, c.failure);
        EXPECT_EQ(signedIn.error, c.text);
        // There is a user record to look at only after success.
        if (signedIn.ok()) {
            EXPECT_EQ(signedIn.value->uid, "P1");
        }
    }
}

TEST_F(EmbeddedStoreTest, RepeatedFailuresAreThrottledWithDoublingBackOff) {
    auto store = Open();
    ASSERT_TRUE(store->AddParent("p@example.org", "right password").ok());
    // The fifth failure is still answered as a wrong password. It starts the wait that the next
    // attempt runs into.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(store->SignIn("p@example.org", "wrong").failure, StoreFailure::BadPassword);

    // The other spelling of the address shares the count, so changing its case does not get round
    // the wait.
    Outcome<UserRecord> attempt = store->SignIn("P@example.org", "right password");
    EXPECT_EQ(attempt.failure, StoreFailure::Throttled) << "even the right password waits";
    EXPECT_EQ(attempt.error, kThrottledText);
    // The waits are checked one second before their end and at it: 29 s is too early, 30 s is
    // enough. The attempts refused in between do not prolong the wait. The sixth failure then
    // doubles it to 60 s, checked at 59 and 60 in the same way.
    now_ += 29;
    EXPECT_EQ(store->SignIn("p@example.org", "right password").failure, StoreFailure::Throttled);
    now_ += 1;
    EXPECT_EQ(store->SignIn("p@example.org", "wrong").failure, StoreFailure::BadPassword) << "30 s have passed";
    now_ += 59;
    EXPECT_EQ(store->SignIn("p@example.org", "right password").failure, StoreFailure::Throttled) << "now 60 s";
    now_ += 1;
    EXPECT_TRUE(store->SignIn("p@example.org", "right password").ok());
    // Had the six earlier failures still counted, this one would start a new wait and the correct
    // sign-in after it would be refused.
    EXPECT_EQ(store->SignIn("p@example.org", "wrong").failure, StoreFailure::BadPassword) << "success cleared the count";
    EXPECT_TRUE(store->SignIn("p@example.org", "right password").ok());

    // Unknown e-mails are throttled alike; counts are kept in the file.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(store->SignIn("guess@example.org", "x").failure, StoreFailure::NoUser);
    // The clock has not moved, so the wait is still running. Counts go by the address given and
    // not by an account, as this one has none.
    store = Open();
    EXPECT_EQ(store->SignIn("guess@example.org", "x").failure, StoreFailure::Throttled);
}

TEST_F(EmbeddedStoreTest, FailuresFarApartAreNotCountedTogether) {
    auto store = Open();
    ASSERT_TRUE(store->AddParent("p@example.org", "right password").ok());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(store->SignIn("p@example.org", "wrong").failure, StoreFailure::BadPassword) << i;
        // The clock moves 1 s after most failures and 901 s after the fourth and the eighth. There
        // are eight failures in all, more than the five that start a wait, but no more than four
        // lie close together.
        now_ += i % 4 == 3 ? 15 * 60 + 1 : 1;  // four quick failures, then a long pause
    }
    EXPECT_TRUE(store->SignIn("p@example.org", "right password").ok());
}

TEST_F(EmbeddedStoreTest, SessionIsRememberedInAnOwnerOnlyFileAcrossReopening) {
    {
        auto store = Open();
        EXPECT_FALSE(store->ResumeSession().has_value()) << "no file yet";
        ASSERT_TRUE(store->AddParent("p@example.org", "right password", "P1").ok());
        ASSERT_TRUE(store->SignIn("p@example.org", "right password").ok());
    }
    const std::filesystem::path session = file().string() + ".session";
    // The word struct is needed, because the function of the same name hides the type.
    struct stat info{};
    ASSERT_EQ(::stat(session.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: reading and writing for the
    // owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the store holds password hashes";
    EXPECT_EQ(ReadBytes(session).find("right password"), std::string::npos);

    auto store = Open();
    // A new store object on the same file, so the session can only come from what was saved on
    // disk.
    const std::optional<UserRecord> resumed = store->ResumeSession();
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(resumed->uid, "P1");
    EXPECT_EQ(resumed->email, "p@example.org");

    // Wrong in different ways: a short text, two of 64 characters and one of 10,000. Each must end
    // in no session, not in an error or a crash.
    for (const std::string& garbled : {std::string("not a token"), std::string(64, 'z'), std::string(64, 'a'), std::string(10000, '0')}) {
        // The stream is a temporary and closes at the end of the statement, so the text is in the
        // file before the store reads it.
        std::ofstream(session, std::ios::binary) << garbled;
        EXPECT_FALSE(store->ResumeSession().has_value()) << garbled.substr(0, 20);
    }
    std::filesystem::remove(session);
    EXPECT_FALSE(store->ResumeSession().has_value());
}

TEST_F(EmbeddedStoreTest, ResetPasswordChangesItAndEndsSessions) {
    auto store = Open();
    ASSERT_TRUE(store->AddParent("p@example.org", "old password").ok());
    ASSERT_TRUE(store->SignIn("p@example.org", "old password").ok());
    // Makes sure there is a session to end, or the check after the reset would prove nothing.
    ASSERT_TRUE(store->ResumeSession().has_value());

    ASSERT_TRUE(store->ResetPassword(" P@Example.org", "new password").ok());
    // Whoever was signed in under the old password has to sign in again, even on the store object
    // that did the reset.
    EXPECT_FALSE(store->ResumeSession().has_value());
    EXPECT_EQ(store->SignIn("p@example.org", "old password").failure, StoreFailure::BadPassword);
    EXPECT_TRUE(store->SignIn("p@example.org", "new password").ok());
    EXPECT_EQ(store->ResetPassword("nobody@example.org", "new password").error, kNoUserText);
}

TEST_F(EmbeddedStoreTest, ParentsAndChildrenAreAdded) {
    auto store = Open();
    const std::string awkward = "o'brien+\"x\";--@example.org";
    // Holds a quote, double quotes, a semicolon and a comment mark, which would break a statement
    // put together from text. It must still be accepted as an address and work for signing in.
    auto b = store->AddParent("b@example.org", "password b");
    auto a = store->AddParent(awkward, "password a");
    ASSERT_TRUE(a.ok() && b.ok()) << a.error << b.error;
    // No uid was given, so the store made one of 28 characters, unlike the "P1" that other tests
    // pass in.
    EXPECT_EQ(a.value->uid.size(), 28u);
    EXPECT_EQ(store->AddParent("B@EXAMPLE.org", "another one").failure, StoreFailure::Invalid) << "one account per e-mail";
    EXPECT_EQ(store->AddParent("not-an-email", "password").failure, StoreFailure::Invalid);
    EXPECT_TRUE(store->SignIn(awkward, "password a").ok());

    // Copied, because the outcome it comes from is gone at the end of the statement.
    const std::vector<UserRecord> parents = *store->Parents().value;
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[0].email, "b@example.org");
    EXPECT_EQ(parents[1].email, awkward);

    auto child = store->AddChild(a.value->uid, "Mia 🦊");
    ASSERT_TRUE(child.ok()) << child.error;
    // The child is an ordinary document in ChildInfo that carries its parent's uid, so the parent
    // finds it through the normal access rule, under the id AddChild returned.
    auto found = store->Query(a.value->uid, "ChildInfo", {{"ParentId", a.value->uid}});
    ASSERT_EQ(IdsOf(found), std::vector<std::string>{*child.value});
    EXPECT_EQ((*found.value)[0].fields.at("ChildNick"), "Mia 🦊");
    // The parent must exist, so no child can be stored under a uid that nobody could sign in with.
    EXPECT_EQ(store->AddChild("no-such-uid", "Tom").failure, StoreFailure::NoUser);
    EXPECT_EQ(store->AddChild(a.value->uid, "").failure, StoreFailure::Invalid);
}

}  // namespace
}  // namespace lp::backend

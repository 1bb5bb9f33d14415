#include "platform/ar/vision/target_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <opencv2/core.hpp>
#include <sstream>

#include "platform/ar/vision/target_data_crc.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

TargetRecord MakeTarget(std::string name, float widthM, float heightM, cv::Size image, int keypoints, int rowBytes,
                        cv::Size reference, std::uint64_t seed) {
    cv::RNG rng(seed);
    TargetRecord target;
    target.name = std::move(name);
    target.widthM = widthM;
    target.heightM = heightM;
    target.imageWidth = image.width;
    target.imageHeight = image.height;
    for (int i = 0; i < keypoints; ++i) {
        cv::KeyPoint k(rng.uniform(0.f, float(image.width)), rng.uniform(0.f, float(image.height)), rng.uniform(7.f, 40.f),
                       rng.uniform(0.f, 360.f), rng.uniform(1e-5f, 1e-2f), rng.uniform(0, 8));
        if (i % 2) k.class_id = kSharedFeature;
        target.keypoints.push_back(k);
    }
    if (keypoints > 0) {
        target.descriptors.create(keypoints, rowBytes, CV_8UC1);
        rng.fill(target.descriptors, cv::RNG::UNIFORM, 0, 256);
    }
    if (!reference.empty()) {
        target.reference.create(reference, CV_8UC1);
        rng.fill(target.reference, cv::RNG::UNIFORM, 0, 256);
        target.referenceScale = float(reference.width) / float(image.width);
    }
    return target;
}

// Two pages with features, one with none; a name that needs escaping; a width six decimals cannot hold.
TargetDatabase SmallBook() {
    TargetDatabase db;
    db.name = "Book";
    db.targets.push_back(MakeTarget("page-1", 0.21f, 0.297f, {1240, 1754}, 6, 32, {31, 44}, 1));
    db.targets.push_back(MakeTarget("Seite 2 <\xC3\x84 & \"\xC3\x9F\">'", 0.2134567f, 0.1f, {800, 600}, 3, 61, {20, 15}, 2));
    db.targets.push_back(MakeTarget("blank", 0.148f, 0.21f, {640, 905}, 0, 0, {}, 3));
    return db;
}

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    if (a.size() != b.size() || a.type() != b.type()) return false;
    for (int row = 0; row < a.rows; ++row)
        if (std::memcmp(a.ptr(row), b.ptr(row), a.cols * a.elemSize()) != 0) return false;
    return true;
}

void ExpectSame(const TargetDatabase& expected, const TargetDatabase& actual) {
    EXPECT_EQ(actual.name, expected.name);
    ASSERT_EQ(actual.targets.size(), expected.targets.size());
    for (std::size_t i = 0; i < expected.targets.size(); ++i) {
        SCOPED_TRACE("target " + expected.targets[i].name);
        const TargetRecord& e = expected.targets[i];
        const TargetRecord& a = actual.targets[i];
        EXPECT_EQ(a.name, e.name);
        EXPECT_TRUE(SameBits(a.widthM, e.widthM) && SameBits(a.heightM, e.heightM));
        EXPECT_EQ(a.imageWidth, e.imageWidth);
        EXPECT_EQ(a.imageHeight, e.imageHeight);
        ASSERT_EQ(a.keypoints.size(), e.keypoints.size());
        for (std::size_t k = 0; k < e.keypoints.size(); ++k) {
            const cv::KeyPoint& x = e.keypoints[k];
            const cv::KeyPoint& y = a.keypoints[k];
            EXPECT_TRUE(SameBits(x.pt.x, y.pt.x) && SameBits(x.pt.y, y.pt.y) && SameBits(x.size, y.size) &&
                        SameBits(x.angle, y.angle) && SameBits(x.response, y.response) && x.octave == y.octave &&
                        x.class_id == y.class_id)
                << "keypoint " << k;
        }
        EXPECT_TRUE(SameBytes(a.descriptors, e.descriptors));
        EXPECT_TRUE(SameBytes(a.reference, e.reference));
        EXPECT_TRUE(SameBits(a.referenceScale, e.referenceScale));
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A written SmallBook in a folder of its own.
class TargetDataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        WriteDatabase(book, dir);
        xml = ReadFile(xmlPath);
        dat = ReadFile(datPath);
    }

    test::TempContent content;
    TargetDatabase book = SmallBook();
    std::filesystem::path dir = content.root() / "books" / "shelf";
    std::filesystem::path xmlPath = dir / "Book.xml";
    std::filesystem::path datPath = dir / "Book.dat";
    std::string xml, dat;
};

TEST_F(TargetDataFiles, ReadBackBitForBit) {
    ExpectSame(book, ReadDatabase(xmlPath));
    ExpectSame(book, ParseDatabase(xml, dat, "Book.xml", "Book.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Book.xml.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Book.dat.tmp"));
}

TEST_F(TargetDataFiles, XmlIsThePlainListAPersonReads) {
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<TrackerDatabase name=\"Book\" version=\"2\">\n"
              "  <ImageTarget name=\"page-1\" size=\"0.210000 0.297000\" imageSize=\"1240 1754\"/>\n"
              "  <ImageTarget name=\"Seite 2 &lt;\xC3\x84 &amp; &quot;\xC3\x9F&quot;&gt;&apos;\" size=\"0.2134567 0.100000\" "
              "imageSize=\"800 600\"/>\n"
              "  <ImageTarget name=\"blank\" size=\"0.148000 0.210000\" imageSize=\"640 905\"/>\n"
              "</TrackerDatabase>\n");
}

TEST_F(TargetDataFiles, XmlLayoutDoesNotMatter) {
    const std::string relaid =
        "\xEF\xBB\xBF<!-- edited by hand -->\n"
        "<TrackerDatabase version='2'\n    name=\"Book\" >\n"
        "\t<ImageTarget imageSize=' 1240\t1754 ' size=\"0.21 0.297\" name=\"page-1\" />\n"
        "  <!-- the second page -->\n"
        "  <ImageTarget size='0.2134567 1e-1' name='Seite 2 &lt;\xC3\x84 &amp; \"\xC3\x9F\"&gt;&apos;' imageSize='800 600'>"
        "</ImageTarget>\n"
        "  <ImageTarget name = \"blank\" size=\"0.148 0.21\" imageSize=\"640 905\"></ImageTarget >\n"
        "</TrackerDatabase>\n<!-- end -->\n";
    ExpectSame(book, ParseDatabase(relaid, dat, "Book.xml", "Book.dat"));
}

TEST_F(TargetDataFiles, RewritingReplacesThePair) {
    book.targets.pop_back();
    book.targets[0].widthM = 0.2f;
    WriteDatabase(book, dir);
    ExpectSame(book, ReadDatabase(xmlPath));
}

// Payload offsets in SmallBook's .dat: the header is 28 bytes, then target 1 ("page-1", six
// keypoints of 32 descriptor bytes).
constexpr std::size_t kNameLength = 28, kWidth = 46, kKeypointCount = 54, kRowBytes = 58,
                      kReferenceWidth = 62 + 6 * 28 + 6 * 32 + 4;

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Fixes the payload length and checksum after an edit, as a crafted file would.
void Reseal(std::string& dat) {
    const std::uint64_t length = dat.size() - 28;
    PutU32(dat, 16, static_cast<std::uint32_t>(length));
    PutU32(dat, 20, static_cast<std::uint32_t>(length >> 32));
    PutU32(dat, 24, Crc32(std::string_view(dat).substr(28)));
}

struct Pair {
    std::string xml, dat;
    bool hasXml = true, hasDat = true;
};

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

enum class Blamed { Xml, Dat };

struct Corruption {
    std::string what;
    std::function<void(Pair&)> corrupt;
    Blamed blamed;
    std::string reason;
};

class TargetDataCorruptionTest : public TargetDataFiles, public ::testing::WithParamInterface<Corruption> {};

TEST_P(TargetDataCorruptionTest, IsRefusedNamingTheFileAndReason) {
    const Corruption& c = GetParam();
    Pair pair{xml, dat};
    c.corrupt(pair);
    if (pair.hasXml) WriteFile(xmlPath, pair.xml); else std::filesystem::remove(xmlPath);
    if (pair.hasDat) WriteFile(datPath, pair.dat); else std::filesystem::remove(datPath);
    const std::string blamed = (c.blamed == Blamed::Xml ? xmlPath : datPath).string() + ": ";
    std::string message;
    try {
        ReadDatabase(xmlPath);
        ADD_FAILURE() << "read a corrupt pair";
    } catch (const TargetDataError& e) {
        message = e.what();
    }
    EXPECT_EQ(message.rfind(blamed, 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    if (pair.hasXml && pair.hasDat) {
        try {
            ParseDatabase(pair.xml, pair.dat, xmlPath.string(), datPath.string());
            ADD_FAILURE() << "parsed a corrupt pair";
        } catch (const TargetDataError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(TargetData, TargetDataCorruptionTest, ::testing::Values(
    Corruption{"missing dat", [](Pair& p) { p.hasDat = false; }, Blamed::Dat, "cannot read (No such file or directory)"},
    Corruption{"dat shorter than a header", [](Pair& p) { p.dat.resize(20); }, Blamed::Dat, "too short for a header"},
    Corruption{"wrong magic", [](Pair& p) { p.dat[3] = 'X'; }, Blamed::Dat, "not a tracker data file"},
    Corruption{"newer version", [](Pair& p) { PutU32(p.dat, 8, 7); }, Blamed::Dat, "version 7, this build reads version 2"},
    Corruption{"count differs from the xml", [](Pair& p) { Replace(p.xml, "  <ImageTarget name=\"blank\"", "  <!-- "); Replace(p.xml, "905\"/>", "-->"); },
               Blamed::Dat, "holds 3 targets but"},
    Corruption{"truncated", [](Pair& p) { p.dat.pop_back(); }, Blamed::Dat, "truncated"},
    Corruption{"trailing bytes", [](Pair& p) { p.dat += "xy"; }, Blamed::Dat, "2 trailing bytes after the payload"},
    Corruption{"flipped payload byte", [](Pair& p) { p.dat[p.dat.size() / 2] ^= 0x10; }, Blamed::Dat,
               "checksum mismatch (file is corrupt)"},
    Corruption{"name differs from the xml", [](Pair& p) { Replace(p.xml, "\"page-1\"", "\"page-one\""); }, Blamed::Dat,
               "target 1 is named 'page-1' here but 'page-one' in"},
    Corruption{"image size differs from the xml", [](Pair& p) { Replace(p.xml, "1240 1754", "1240 1755"); }, Blamed::Dat,
               "image size 1240x1754 here but 1240x1755"},
    Corruption{"physical size differs from the xml", [](Pair& p) { Replace(p.xml, "0.297000", "0.297001"); }, Blamed::Dat,
               "physical size 0.21 x 0.297 m here but 0.21 x 0.297001 m in"},
    Corruption{"physical size not finite", [](Pair& p) { PutU32(p.dat, kWidth, std::bit_cast<std::uint32_t>(kNaN)); Reseal(p.dat); },
               Blamed::Dat, "the physical size is not positive and finite"},
    Corruption{"name length over the limit", [](Pair& p) { PutU32(p.dat, kNameLength, 5000); Reseal(p.dat); }, Blamed::Dat,
               "a name of 5000 bytes"},
    Corruption{"keypoint count over the limit", [](Pair& p) { PutU32(p.dat, kKeypointCount, 200001); Reseal(p.dat); },
               Blamed::Dat, "200001 keypoints, at most 200000"},
    Corruption{"keypoints past the payload", [](Pair& p) { PutU32(p.dat, kKeypointCount, 100000); Reseal(p.dat); },
               Blamed::Dat, "100000 keypoints need"},
    Corruption{"descriptor rows over the limit", [](Pair& p) { PutU32(p.dat, kRowBytes, 257); Reseal(p.dat); }, Blamed::Dat,
               "descriptor rows of 257 bytes"},
    Corruption{"descriptors without keypoints", [](Pair& p) { PutU32(p.dat, kKeypointCount, 0); Reseal(p.dat); }, Blamed::Dat,
               "0 keypoints with descriptor rows of 32 bytes"},
    Corruption{"reference side over the limit", [](Pair& p) { PutU32(p.dat, kReferenceWidth, 16385); Reseal(p.dat); },
               Blamed::Dat, "at most 16384 a side"},
    Corruption{"reference over 64 MB", [](Pair& p) { PutU32(p.dat, kReferenceWidth, 16384); PutU32(p.dat, kReferenceWidth + 4, 16384); Reseal(p.dat); },
               Blamed::Dat, "is over 64 MB"},
    Corruption{"reference past the payload", [](Pair& p) { PutU32(p.dat, kReferenceWidth, 1000); Reseal(p.dat); },
               Blamed::Dat, "needs 44000 bytes"},
    Corruption{"payload longer than its targets", [](Pair& p) { p.dat += '\0'; Reseal(p.dat); }, Blamed::Dat,
               "1 unexpected bytes after the last target"},
    Corruption{"missing xml", [](Pair& p) { p.hasXml = false; }, Blamed::Xml, "cannot read (No such file or directory)"},
    Corruption{"empty xml", [](Pair& p) { p.xml.clear(); }, Blamed::Xml, "not a tracker database: no root element"},
    Corruption{"json instead of xml", [](Pair& p) { p.xml = "{\"targets\": []}"; }, Blamed::Xml,
               "not a tracker database: expected an XML element"},
    Corruption{"another root element", [](Pair& p) { p.xml = "<?xml version=\"1.0\"?>\n<Scene name=\"Book\"/>\n"; },
               Blamed::Xml, "not a tracker database: the root element is <Scene>"},
    Corruption{"database name is a path", [](Pair& p) { Replace(p.xml, "name=\"Book\"", "name=\"../Book\""); }, Blamed::Xml,
               "line 2: database name: the name must not be a path"},
    Corruption{"xml of a newer version", [](Pair& p) { Replace(p.xml, "version=\"2\">", "version=\"3\">"); }, Blamed::Xml,
               "line 2: version 3, this build reads version 2"},
    Corruption{"missing attribute", [](Pair& p) { Replace(p.xml, " imageSize=\"640 905\"", ""); }, Blamed::Xml,
               "line 5: <ImageTarget> is missing attribute imageSize"},
    Corruption{"unknown attribute", [](Pair& p) { Replace(p.xml, "<ImageTarget name=\"blank\"", "<ImageTarget colour=\"red\" name=\"blank\""); },
               Blamed::Xml, "line 5: unknown attribute colour on <ImageTarget>"},
    Corruption{"attribute given twice", [](Pair& p) { Replace(p.xml, "name=\"blank\"", "name=\"blank\" name=\"blank\""); },
               Blamed::Xml, "attribute name appears twice"},
    Corruption{"duplicate target names", [](Pair& p) { Replace(p.xml, "\"blank\"", "\"page-1\""); }, Blamed::Xml,
               "line 5: duplicate target name 'page-1' (first on line 3)"},
    Corruption{"empty target name", [](Pair& p) { Replace(p.xml, "\"blank\"", "\"\""); }, Blamed::Xml, "the name is empty"},
    Corruption{"control character in a name", [](Pair& p) { Replace(p.xml, "\"blank\"", "\"bl\tank\""); }, Blamed::Xml,
               "the name contains a control character"},
    Corruption{"broken utf8 in a name", [](Pair& p) { Replace(p.xml, "\"blank\"", "\"bl\xC3\""); }, Blamed::Xml,
               "the name is not valid UTF-8"},
    Corruption{"unknown entity", [](Pair& p) { Replace(p.xml, "\"blank\"", "\"bl&nbsp;ank\""); }, Blamed::Xml,
               "unknown entity '&nbsp;'"},
    Corruption{"size not a number", [](Pair& p) { Replace(p.xml, "0.148000 0.210000", "0.148000 wide"); }, Blamed::Xml,
               "'wide' is not a positive number of metres"},
    Corruption{"negative size", [](Pair& p) { Replace(p.xml, "0.148000 0.210000", "-0.148000 0.210000"); }, Blamed::Xml,
               "'-0.148000' is not a positive number of metres"},
    Corruption{"size of three numbers", [](Pair& p) { Replace(p.xml, "0.148000 0.210000", "0.148 0.21 1"); }, Blamed::Xml,
               "is not two numbers"},
    Corruption{"image size not whole", [](Pair& p) { Replace(p.xml, "640 905", "640.5 905"); }, Blamed::Xml,
               "'640.5' is not a whole number of pixels"},
    Corruption{"image side over the limit", [](Pair& p) { Replace(p.xml, "640 905", "640 16385"); }, Blamed::Xml,
               "'16385' is not a whole number of pixels from 1 to 16384"},
    Corruption{"unterminated comment", [](Pair& p) { Replace(p.xml, "  <ImageTarget name=\"blank\"", "  <!-- <ImageTarget name=\"blank\""); },
               Blamed::Xml, "line 5: unterminated comment"},
    Corruption{"text between targets", [](Pair& p) { Replace(p.xml, "  <ImageTarget name=\"blank\"", "  page three <ImageTarget name=\"blank\""); },
               Blamed::Xml, "line 5: unexpected text 'page three"},
    Corruption{"unexpected element", [](Pair& p) { Replace(p.xml, "</TrackerDatabase>", "<Page/></TrackerDatabase>"); },
               Blamed::Xml, "unexpected element <Page> in <TrackerDatabase>"},
    Corruption{"root never closed", [](Pair& p) { Replace(p.xml, "</TrackerDatabase>\n", ""); }, Blamed::Xml,
               "missing </TrackerDatabase>"},
    Corruption{"content after the root", [](Pair& p) { p.xml += "<TrackerDatabase name=\"Two\" version=\"2\"/>"; }, Blamed::Xml,
               "unexpected content after </TrackerDatabase>"}),
    test::CaseName());

struct Refusal {
    std::string what;
    std::function<void(TargetDatabase&)> spoil;
    Blamed blamed;
    std::string reason;
};

class TargetDataWriteRefusalTest : public TargetDataFiles, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TargetDataWriteRefusalTest, LeavesTheExistingPairAlone) {
    const Refusal& r = GetParam();
    TargetDatabase spoilt = SmallBook();
    r.spoil(spoilt);
    try {
        WriteDatabase(spoilt, dir);
        ADD_FAILURE() << "wrote a database the reader would refuse";
    } catch (const TargetDataError& e) {
        const std::string message = e.what();
        const std::string blamed = (r.blamed == Blamed::Xml ? xmlPath : datPath).string() + ": ";
        EXPECT_EQ(message.rfind(blamed, 0), 0u) << message;
        EXPECT_NE(message.find(r.reason), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFile(xmlPath), xml);
    EXPECT_EQ(ReadFile(datPath), dat);
}

INSTANTIATE_TEST_SUITE_P(TargetData, TargetDataWriteRefusalTest, ::testing::Values(
    Refusal{"duplicate names", [](TargetDatabase& db) { db.targets[2].name = "page-1"; }, Blamed::Xml, "the name is used twice"},
    Refusal{"empty name", [](TargetDatabase& db) { db.targets[2].name.clear(); }, Blamed::Xml, "the name is empty"},
    Refusal{"control character in a name", [](TargetDatabase& db) { db.targets[2].name = "a\nb"; }, Blamed::Xml, "control character"},
    Refusal{"zero width", [](TargetDatabase& db) { db.targets[1].widthM = 0; }, Blamed::Xml, "positive and finite"},
    Refusal{"infinite height", [](TargetDatabase& db) { db.targets[1].heightM = std::numeric_limits<float>::infinity(); }, Blamed::Xml, "positive and finite"},
    Refusal{"no image size", [](TargetDatabase& db) { db.targets[0].imageWidth = 0; }, Blamed::Xml, "the image size must be"},
    Refusal{"descriptor rows not matching keypoints", [](TargetDatabase& db) { db.targets[0].keypoints.pop_back(); }, Blamed::Dat,
            "5 keypoints but 6 descriptor rows"},
    Refusal{"float descriptors", [](TargetDatabase& db) { db.targets[0].descriptors.convertTo(db.targets[0].descriptors, CV_32F); },
            Blamed::Dat, "descriptors must be one-channel 8-bit"},
    Refusal{"descriptors without keypoints", [](TargetDatabase& db) { db.targets[2].descriptors = cv::Mat(2, 32, CV_8UC1); },
            Blamed::Dat, "descriptors without keypoints"},
    Refusal{"keypoint not finite", [](TargetDatabase& db) { db.targets[1].keypoints[1].pt.y = kNaN; }, Blamed::Dat, "not finite"},
    Refusal{"colour reference", [](TargetDatabase& db) { db.targets[0].reference = cv::Mat(4, 4, CV_8UC3); }, Blamed::Dat,
            "8-bit grey"},
    Refusal{"no reference scale", [](TargetDatabase& db) { db.targets[0].referenceScale = 0; }, Blamed::Dat,
            "reference scale must be positive"}),
    test::CaseName());

TEST(TargetDataWrite, RefusesANameThatIsAPathOrAFolderItCannotMake) {
    test::TempContent content;
    TargetDatabase db = SmallBook();
    db.name = "../Book";
    try {
        WriteDatabase(db, content.root());
        ADD_FAILURE() << "wrote outside the folder";
    } catch (const TargetDataError& e) {
        EXPECT_NE(std::string(e.what()).find("the name must not be a path"), std::string::npos) << e.what();
    }

    db.name = "Book";
    content.Write("taken", "a file where the folder should go");
    const std::filesystem::path dir = content.root() / "taken" / "books";
    try {
        WriteDatabase(db, dir);
        ADD_FAILURE() << "wrote into a file";
    } catch (const TargetDataError& e) {
        EXPECT_EQ(std::string(e.what()).rfind((dir / "Book.dat").string() + ": ", 0), 0u) << e.what();
    }
}

TEST(TargetDataCrc, MatchesZlib) {
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

}  // namespace
}  // namespace lp::vision

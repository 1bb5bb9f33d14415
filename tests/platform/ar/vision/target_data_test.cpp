/*
 * Checks the XML and .dat pair that WriteDatabase makes and that ReadDatabase or ParseDatabase
 * takes back in. The fixture writes a small three-page book to a temporary folder; tests then
 * compare what comes back, spoil the pair in one respect at a time, or hand the writer a book it
 * must refuse. Helpers find fields in the .dat by walking its layout and renew its length and
 * checksum, so that an edit gets past those to the check under test. The tables of refusals expect
 * a TargetDataError whose text begins with the path of the file to blame.
 */
#include "platform/ar/vision/target_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <opencv2/core.hpp>
#include <sstream>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/target_data_crc.h"
#include "platform/ar/vision/target_data_dat.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

// Draws everything random from one generator seeded here, so a seed gives the same target at each
// call. An extra draw anywhere shifts all values drawn after it, the descriptors and the reference
// picture included.
TargetRecord MakeTarget(std::string name, float widthM, float heightM, cv::Size image, int keypoints, cv::Size reference,
                        std::uint64_t seed) {
    cv::RNG rng(seed);
    TargetRecord target;
    target.name = std::move(name);
    target.widthM = widthM;
    target.heightM = heightM;
    target.imageWidth = image.width;
    target.imageHeight = image.height;
    for (int i = 0; i < keypoints; ++i) {
        // Responses can be negative, and octaves run from 0 to 7, as the upper bound of an integer
        // draw is left out.
        cv::KeyPoint k(rng.uniform(0.f, float(image.width)), rng.uniform(0.f, float(image.height)), rng.uniform(7.f, 40.f),
                       rng.uniform(0.f, 360.f), rng.uniform(-1e-3f, 1e-2f), rng.uniform(0, 8));
        // The kinds take turns: plain, shared, with rivals. Six keypoints give two of each, so
        // every flag value a file may hold is written.
        if (i % 3 == 1) k.class_id = kSharedFeature;
        if (i % 3 == 2) k.class_id = kRivalFeature;
        target.keypoints.push_back(k);
    }
    // Without keypoints the descriptors stay an empty matrix, which is what the blank page must
    // come back with.
    if (keypoints > 0) {
        target.descriptors.create(keypoints, 32, CV_8UC1);
        rng.fill(target.descriptors, cv::RNG::UNIFORM, 0, 256);
    }
    if (!reference.empty()) {
        cv::Mat picture(reference, CV_8UC1);
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        target.reference = ReferencePicture::Compress(picture);
        // Reference pixels per page pixel, taken from the widths: 31 / 1240 = 0.025 for the first
        // page.
        target.referenceScale = float(reference.width) / float(image.width);
    }
    return target;
}

// Two pages with features, one with none; a name that needs escaping; a width six decimals cannot hold.
TargetDatabase SmallBook() {
    TargetDatabase db;
    db.name = "Book";
    db.targets.push_back(MakeTarget("page-1", 0.21f, 0.297f, {1240, 1754}, 6, {31, 44}, 1));
    db.targets.push_back(MakeTarget("Seite 2 <\xC3\x84 & \"\xC3\x9F\">'", 0.2134567f, 0.1f, {800, 600}, 3, {20, 15}, 2));
    db.targets.push_back(MakeTarget("blank", 0.148f, 0.21f, {640, 905}, 0, {}, 3));
    // The blank page's checksum is left at its default, so the book has one page with an ordinary
    // checksum, one with zero and one where none was set.
    db.targets[0].pictureCrc = 0xDEADBEEFu;
    db.targets[1].pictureCrc = 0;  // a checksum of 0 is a checksum
    // The first two pages name each other by their index in targets, counted from 0, and the
    // second map is the inverse of the first. The shared counts differ, so a mix-up of the two
    // would show.
    db.targets[0].rivals = {{.page = 1, .toPage = cv::Matx33d(1.5, 0.01, 3, -0.02, 1.25, 4.5, 1e-5, -2e-5, 1), .shared = 14}};
    db.targets[1].rivals = {{.page = 0, .toPage = cv::Matx33d(1.5, 0.01, 3, -0.02, 1.25, 4.5, 1e-5, -2e-5, 1).inv(), .shared = 13}};
    return db;
}

// Compares the stored pattern rather than the value: 0 and -0 differ here, and a NaN equals
// itself.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
    // Two empty matrices are alike whatever their type; an empty one never matches a filled one.
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    if (a.size() != b.size() || a.type() != b.type()) return false;
    // Goes row by row because the rows of a cv::Mat need not lie next to each other in memory.
    for (int row = 0; row < a.rows; ++row)
        if (std::memcmp(a.ptr(row), b.ptr(row), a.cols * a.elemSize()) != 0) return false;
    return true;
}

// What the file keeps of `expected`: positions to a 65536th of the page's sides, angles to a
// 256th of a turn, sizes to a 32nd of a doubling, the rest exactly.
void ExpectSame(const TargetDatabase& expected, const TargetDatabase& actual) {
    EXPECT_EQ(actual.name, expected.name);
    // The count has to match before the loop indexes both lists. A failed ASSERT returns from this
    // helper only; the calling test carries on.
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
        // On a page 1240 pixels wide a step is about 0.019 pixels, so rounding to the nearest step
        // moves a keypoint by at most 0.0095. The 1e-4 added below allows for float arithmetic.
        const double stepX = e.imageWidth / 65536.0, stepY = e.imageHeight / 65536.0;
        for (std::size_t k = 0; k < e.keypoints.size(); ++k) {
            const cv::KeyPoint& x = e.keypoints[k];
            const cv::KeyPoint& y = a.keypoints[k];
            EXPECT_NEAR(y.pt.x, x.pt.x, 0.5 * stepX + 1e-4) << "keypoint " << k;
            EXPECT_NEAR(y.pt.y, x.pt.y, 0.5 * stepY + 1e-4) << "keypoint " << k;
            // The strength is kept as a half float.
            EXPECT_TRUE(SameBits(float(cv::float16_t(x.response)), y.response) && x.octave == y.octave && x.class_id == y.class_id)
                << "keypoint " << k;
            // The remainder takes the short way round the circle: 0.1 against 359.9 degrees is 0.2
            // apart, not 359.8. A step is 360 / 256, about 1.41 degrees, and half of it is
            // allowed.
            EXPECT_NEAR(std::remainder(y.angle - x.angle, 360.f), 0, 0.5 * 360 / 256 + 1e-3) << "keypoint " << k;
            // Sizes are compared by ratio, so the tolerance is relative: a 32nd of a doubling is
            // about 2.2 percent at any size. Both sizes must be positive, which MakeTarget's range
            // of 7 to 40 ensures.
            EXPECT_NEAR(std::log2(y.size / x.size), 0, 0.5 / 16 + 1e-4) << "keypoint " << k;
        }
        EXPECT_TRUE(SameBytes(a.descriptors, e.descriptors));
        EXPECT_TRUE(std::ranges::equal(a.reference.bytes(), e.reference.bytes()));
        EXPECT_EQ(a.reference.size(), e.reference.size());
        EXPECT_TRUE(SameBits(a.referenceScale, e.referenceScale));
        EXPECT_EQ(a.pictureCrc, e.pictureCrc);
        ASSERT_EQ(a.rivals.size(), e.rivals.size());
        for (std::size_t r = 0; r < e.rivals.size(); ++r) {
            EXPECT_EQ(a.rivals[r].page, e.rivals[r].page);
            EXPECT_EQ(a.rivals[r].shared, e.rivals[r].shared);
            // The maps must come back without any rounding, unlike the keypoints.
            EXPECT_EQ(cv::norm(a.rivals[r].toPage - e.rivals[r].toPage), 0) << "rival " << r;
        }
    }
}

// Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Truncating drops the old content even when the new is shorter, and the unnamed stream closes
    // here, so the bytes can be read straight afterwards.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A written SmallBook in a folder of its own.
class TargetDataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from a freshly written pair; xml and dat hold its bytes as the good
        // state to spoil or to compare with.
        WriteDatabase(book, dir);
        xml = ReadFile(xmlPath);
        dat = ReadFile(datPath);
    }

    // The order of these members matters: they are initialised from top to bottom, dir needs
    // content, and both paths need dir.
    test::TempContent content;
    TargetDatabase book = SmallBook();
    std::filesystem::path dir = content.root() / "books" / "shelf";
    std::filesystem::path xmlPath = dir / "Book.xml";
    std::filesystem::path datPath = dir / "Book.dat";
    std::string xml, dat;
};

TEST_F(TargetDataFiles, ReadBackAsWrittenAndWrittenAgainToTheSameBytes) {
    // The pair is read both from disk and from memory, and both ways must give the same book.
    const TargetDatabase read = ReadDatabase(xmlPath);
    ExpectSame(book, read);
    ExpectSame(book, ParseDatabase(xml, dat, "Book.xml", "Book.dat"));
    // The keys of the tracker's own index for these features, chosen when written.
    EXPECT_FALSE(read.indexKeys.empty());
    // The keys are worked out afresh from the book in memory with the tracker's own options, so
    // this fails if the writer chose them with others.
    EXPECT_EQ(read.indexKeys, DescriptorIndex::ChooseKeys(book.targets, VotingIndexOptions()));
    // Positions, angles and sizes are rounded when written. A value already rounded must encode to
    // the same step again, or a book would drift a little each time it is read and saved.
    EXPECT_EQ(EncodeTargetDat(read, "again.dat"), dat) << "what is read, written again, is the same file";
    // The pictures decode to what was compressed.
    for (std::size_t i = 0; i < book.targets.size(); ++i) {
        const cv::Mat a = read.targets[i].reference.Decode(), b = book.targets[i].reference.Decode();
        EXPECT_TRUE(SameBytes(a, b));
        EXPECT_EQ(a.empty(), book.targets[i].reference.empty());
    }
    // A finished write leaves no temporary file beside the pair.
    EXPECT_FALSE(std::filesystem::exists(dir / "Book.xml.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Book.dat.tmp"));
}

TEST_F(TargetDataFiles, XmlIsThePlainListAPersonReads) {
    // Sizes have six decimals where those read back to the same float. 0.2134567 would come back
    // as 0.213457, so it keeps its seventh digit. The second name holds all five characters that
    // XML escapes.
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
    // Has a byte order mark, comments, either kind of quote, attributes in another order, tabs,
    // and elements with a closing tag. Numbers written differently, such as 1e-1 for 0.100000,
    // must parse to the very same float, since the reader holds the sizes against those in the
    // .dat.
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
    // Only the last page can go without further changes: the other two name each other as rivals
    // by index, and the indices 0 and 1 stay valid.
    book.targets.pop_back();
    book.targets[0].widthM = 0.2f;
    WriteDatabase(book, dir);
    ExpectSame(book, ReadDatabase(xmlPath));
}

// Reads four bytes with the lowest first, from the highest down: 88 13 00 00 gives 0x1388, which
// is 5000. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over
// the others. The caller makes sure that four bytes are there.
std::uint32_t GetU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The reverse of GetU32. It overwrites four existing bytes and never makes the string longer.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where a .dat keeps the fields the cases below spoil (the first target's, the first
// keypoint's), read off its bytes as the format lays them out.
struct DatOffsets {
    // The header is 32 bytes, with the version at 8, the target count at 12, the payload length at
    // 16, the checksum at 24 and a field that must be zero at 28. The payload opens with the
    // number of index key tables and the bits in each. The places after those depend on the
    // content before them and stay 0 until OffsetsOf fills them in.
    std::size_t tables = 32, keyBits = 36, nameLength = 0, width = 0, keypointCount = 0, referenceWidth = 0,
                referenceBytes = 0, picture = 0, rivals = 0, keypoints = 0, descriptors = 0, references = 0;
};

// Walks the payload from the front, because names and rival lists vary in length. Only the first
// target's fields are noted, yet the others have to be stepped over to reach the arrays behind
// them. The counts and lengths in dat must still be good, or the walk goes astray; a case that
// spoils one of them cannot look up another field afterwards.
DatOffsets OffsetsOf(const std::string& dat) {
    // Rounds up to a multiple of 32: 33 becomes 64, and 64 stays 64.
    const auto aligned = [](std::size_t at) { return (at + 31) / 32 * 32; };
    DatOffsets o;
    // The first 40 bytes are the header and the two key counts. Each key bit then takes one byte,
    // enough to number the 256 bits of a 32-byte descriptor.
    std::size_t at = 40 + GetU32(dat, o.tables) * GetU32(dat, o.keyBits), keypoints = 0;
    for (std::uint32_t t = 0; t < GetU32(dat, 12); ++t) {
        // A target starts with its name's length and the name, unpadded: for page-1 the fixed
        // fields begin 4 + 6 = 10 bytes in.
        const std::size_t fields = at + 4 + GetU32(dat, at);
        if (t == 0) {
            o.nameLength = at;
            o.width = fields + 8;
            o.keypointCount = fields + 16;
            o.referenceWidth = fields + 24;
            o.referenceBytes = fields + 32;
            o.picture = fields + 36;
            o.rivals = fields + 44;
        }
        keypoints += GetU32(dat, fields + 16);
        // The fixed fields end with the rival count and take 48 bytes. A rival takes 80: its page,
        // its shared count and nine doubles for the map. The first target, with one rival, ends
        // 128 bytes after its fields begin.
        at = fields + 48 + 80 * GetU32(dat, fields + 44);
    }
    o.keypoints = aligned(at);
    // The keypoints of all targets lie together, 10 bytes each. SmallBook has 9, so 90 bytes are
    // followed by 6 of padding up to the next multiple of 32.
    o.descriptors = aligned(o.keypoints + 10 * keypoints);
    // Descriptors are 32 bytes each, so the reference pictures after them are aligned without
    // padding.
    o.references = o.descriptors + 32 * keypoints;
    return o;
}

// Fixes the payload length and checksum after an edit, as a crafted file would.
void Reseal(std::string& dat) {
    // The length leaves out the header and is 64 bits wide, stored low half first. The file must
    // hold at least the 32 header bytes, or the subtraction wraps.
    const std::uint64_t length = dat.size() - 32;
    PutU32(dat, 16, static_cast<std::uint32_t>(length));
    PutU32(dat, 20, static_cast<std::uint32_t>(length >> 32));
    // The checksum covers the payload only, so a case that edits nothing but the header needs no
    // resealing.
    PutU32(dat, 24, Crc32(std::string_view(dat).substr(32)));
}

// The two texts a case may change. When hasXml or hasDat is false the test deletes that file
// instead of writing it, and then skips ParseDatabase, which has no files to miss.
struct Pair {
    std::string xml, dat;
    bool hasXml = true, hasDat = true;
};

// The u32 `past` bytes after a DatOffsets field set to `value`, and the file resealed, as a
// crafted file would be.
std::function<void(Pair&)> Set(std::size_t DatOffsets::*field, std::uint32_t value, std::size_t past = 0) {
    // The offset is looked up when the case runs, since no file exists yet when the table of cases
    // is built. With past, a case reaches a neighbour that has no entry of its own: 4 after
    // keypointCount is the reference scale. 16 after the rival count is the high half of the first
    // rival's first map value, where 0x7FF80000 makes the double a NaN.
    return [=](Pair& p) {
        PutU32(p.dat, OffsetsOf(p.dat).*field + past, value);
        Reseal(p.dat);
    };
}

std::function<void(Pair&)> SetByte(std::size_t DatOffsets::*field, std::size_t past, char value) {
    return [=](Pair& p) {
        // A past of size_t(-1) wraps round in the unsigned sum and lands on the byte before the
        // field; before the descriptors that is the last byte of padding.
        p.dat[OffsetsOf(p.dat).*field + past] = value;
        Reseal(p.dat);
    };
}

// Changes the first match only. If the text is not there the test fails and the text stays as it
// was, so a case cannot quietly stop spoiling anything once the written XML looks different.
// Calling it twice can open and close a comment around the third target, which leaves two in the
// XML against three in the .dat.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Says whose path the message must begin with. Where the two files disagree with each other, it is
// the .dat that is blamed.
enum class Blamed { Xml, Dat };

struct Corruption {
    std::string what;
    std::function<void(Pair&)> corrupt;
    Blamed blamed;
    std::string reason;
};

class TargetDataCorruptionTest : public TargetDataFiles, public ::testing::WithParamInterface<Corruption> {};

// Some cases also fix the order of the checks. A version 3 file of 28 bytes must be called an
// older version, although 28 bytes are fewer than this version's header, so the version has to be
// looked at before the full header is asked for.
TEST_P(TargetDataCorruptionTest, IsRefusedNamingTheFileAndReason) {
    const Corruption& c = GetParam();
    Pair pair{xml, dat};
    c.corrupt(pair);
    if (pair.hasXml) WriteFile(xmlPath, pair.xml); else std::filesystem::remove(xmlPath);
    if (pair.hasDat) WriteFile(datPath, pair.dat); else std::filesystem::remove(datPath);
    const std::string blamed = (c.blamed == Blamed::Xml ? xmlPath : datPath).string() + ": ";
    std::string message;
    // Only a TargetDataError counts as a refusal; another exception leaves the test and fails it.
    // If nothing is thrown, message stays empty and the checks below fail as well.
    try {
        ReadDatabase(xmlPath);
        ADD_FAILURE() << "read a corrupt pair";
    } catch (const TargetDataError& e) {
        message = e.what();
    }
    EXPECT_EQ(message.rfind(blamed, 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    // Parsing from memory, given the paths as names, must refuse with exactly the same message as
    // reading from disk.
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

// Payload edits are resealed so that the reader gets past the checksum to the check in question;
// the flipped byte is left unsealed because the checksum itself is under test. Limits are tried
// one beyond their end, such as 65 tables of 64 or a side of 16385 for 16384. Claiming 100000
// keypoints for the first page stays under the limit for one page, but with the second page's 3 it
// makes 100003, more than the payload holds.
INSTANTIATE_TEST_SUITE_P(TargetData, TargetDataCorruptionTest, ::testing::Values(
    Corruption{"missing dat", [](Pair& p) { p.hasDat = false; }, Blamed::Dat, "cannot read (No such file or directory)"},
    Corruption{"dat shorter than a header", [](Pair& p) { p.dat.resize(20); }, Blamed::Dat, "too short for a header"},
    Corruption{"wrong magic", [](Pair& p) { p.dat[3] = 'X'; }, Blamed::Dat, "not a tracker data file"},
    Corruption{"an older version's file", [](Pair& p) { PutU32(p.dat, 8, 3); p.dat.resize(28); }, Blamed::Dat,
               "tracker data of an older version (3); make it again with `lumipage targets build`"},
    Corruption{"newer version", [](Pair& p) { PutU32(p.dat, 8, 7); }, Blamed::Dat, "version 7, this build reads version 5"},
    Corruption{"count differs from the xml", [](Pair& p) { Replace(p.xml, "  <ImageTarget name=\"blank\"", "  <!-- "); Replace(p.xml, "905\"/>", "-->"); },
               Blamed::Dat, "holds 3 targets but"},
    Corruption{"truncated", [](Pair& p) { p.dat.pop_back(); }, Blamed::Dat, "truncated"},
    Corruption{"trailing bytes", [](Pair& p) { p.dat += "xy"; }, Blamed::Dat, "2 trailing bytes after the payload"},
    Corruption{"flipped payload byte", [](Pair& p) { p.dat[p.dat.size() / 2] ^= 0x10; }, Blamed::Dat,
               "checksum mismatch (file is corrupt)"},
    Corruption{"header's last field", [](Pair& p) { PutU32(p.dat, 28, 1); }, Blamed::Dat, "the header's last field is not zero"},
    Corruption{"name differs from the xml", [](Pair& p) { Replace(p.xml, "\"page-1\"", "\"page-one\""); }, Blamed::Dat,
               "target 1 is named 'page-1' here but 'page-one' in"},
    Corruption{"image size differs from the xml", [](Pair& p) { Replace(p.xml, "1240 1754", "1240 1755"); }, Blamed::Dat,
               "image size 1240x1754 here but 1240x1755"},
    Corruption{"physical size differs from the xml", [](Pair& p) { Replace(p.xml, "0.297000", "0.297001"); }, Blamed::Dat,
               "physical size 0.21 x 0.297 m here but 0.21 x 0.297001 m in"},
    Corruption{"physical size not finite", Set(&DatOffsets::width, std::bit_cast<std::uint32_t>(kNaN)), Blamed::Dat,
               "the physical size is not positive and finite"},
    Corruption{"index keys of too many tables", Set(&DatOffsets::tables, 65), Blamed::Dat, "index keys of 65 tables, 1 to 64"},
    Corruption{"no index keys", [](Pair& p) { PutU32(p.dat, 32, 0); PutU32(p.dat, 36, 0); Reseal(p.dat); }, Blamed::Dat,
               "index keys of 0 tables, 1 to 64"},
    Corruption{"index keys of too many bits", Set(&DatOffsets::keyBits, 25), Blamed::Dat, "index keys of 25 bits in 8 tables"},
    Corruption{"name length over the limit", Set(&DatOffsets::nameLength, 5000), Blamed::Dat, "a name of 5000 bytes"},
    Corruption{"keypoint count over the limit", Set(&DatOffsets::keypointCount, 200001), Blamed::Dat,
               "200001 keypoints, at most 200000"},
    Corruption{"keypoints past the payload", Set(&DatOffsets::keypointCount, 100000), Blamed::Dat,
               "100003 keypoints and "},
    Corruption{"reference scale not finite", Set(&DatOffsets::keypointCount, std::bit_cast<std::uint32_t>(kNaN), 4), Blamed::Dat,
               "the reference scale is not positive and finite"},
    Corruption{"reference side over the limit", Set(&DatOffsets::referenceWidth, 16385), Blamed::Dat, "at most 16384 a side"},
    Corruption{"reference over 64 MB", [](Pair& p) { Set(&DatOffsets::referenceWidth, 16384)(p); Set(&DatOffsets::referenceWidth, 16384, 4)(p); },
               Blamed::Dat, "is over 64 MB"},
    Corruption{"reference size without its bytes", Set(&DatOffsets::referenceBytes, 0), Blamed::Dat,
               "a reference picture of 31x44 in 0 bytes"},
    Corruption{"reference of another size than its JPEG", Set(&DatOffsets::referenceWidth, 30), Blamed::Dat,
               "target 1 'page-1': the reference picture is not a JPEG of 30x44"},
    Corruption{"reference bytes that are no JPEG", SetByte(&DatOffsets::references, 0, 'X'), Blamed::Dat,
               "the reference picture is not a JPEG of 31x44"},
    Corruption{"reference past the payload", Set(&DatOffsets::referenceBytes, 1000000), Blamed::Dat, "bytes of reference pictures need"},
    Corruption{"unknown keypoint flags", SetByte(&DatOffsets::keypoints, 7, 4), Blamed::Dat, "a keypoint has unknown flags 4"},
    Corruption{"keypoint shared and with rivals only", SetByte(&DatOffsets::keypoints, 7, 3), Blamed::Dat,
               "a keypoint has unknown flags 3"},
    Corruption{"picture checksum field other than 0 or 1", Set(&DatOffsets::picture, 2), Blamed::Dat,
               "a picture checksum field of 2, 0 or 1"},
    Corruption{"rival count over the limit", Set(&DatOffsets::rivals, 65), Blamed::Dat, "65 rivals, at most 64"},
    Corruption{"rival that is no page of the book", Set(&DatOffsets::rivals, 3, 4), Blamed::Dat,
               "target 1 'page-1': a rival that is no other page of the book"},
    Corruption{"rival that is the page itself", Set(&DatOffsets::rivals, 0, 4), Blamed::Dat,
               "a rival that is no other page of the book"},
    Corruption{"rival map not finite", Set(&DatOffsets::rivals, 0x7FF80000u, 16), Blamed::Dat,
               "a rival's map has a value that is not finite"},
    Corruption{"keypoint response not finite", Set(&DatOffsets::keypoints, 0x7E00u, 4), Blamed::Dat,  // a half-float NaN, octave 0
               "a keypoint has a value that is not finite"},
    Corruption{"padding that is not zero", SetByte(&DatOffsets::descriptors, std::size_t(-1), 1), Blamed::Dat,
               "padding that is not zero"},
    Corruption{"payload longer than its targets", [](Pair& p) { p.dat += '\0'; Reseal(p.dat); }, Blamed::Dat,
               "bytes after the targets, "},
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
    // Spoils the book in memory before it is written, where a Corruption spoils the written bytes.
    std::function<void(TargetDatabase&)> spoil;
    Blamed blamed;
    std::string reason;
};

class TargetDataWriteRefusalTest : public TargetDataFiles, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TargetDataWriteRefusalTest, LeavesTheExistingPairAlone) {
    const Refusal& r = GetParam();
    // A second SmallBook is spoilt, the same as the one the fixture has already written to this
    // folder.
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
    // Both files are compared whichever one is blamed: a writer that replaced one before finding
    // fault with the other would leave a pair that does not match.
    EXPECT_EQ(ReadFile(xmlPath), xml);
    EXPECT_EQ(ReadFile(datPath), dat);
}

// Names and sizes are blamed on the XML that lists them, features and pictures on the .dat. The
// spoilt values lie just past what is allowed: x = 800.5 on a page 800 wide, page 3 in a book
// whose pages are 0 to 2, and key bit 256 where a 32-byte descriptor has bits 0 to 255. Dropping
// one of six keypoints leaves 5 against 6 descriptor rows.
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
    Refusal{"descriptor rows of another length", [](TargetDatabase& db) { db.targets[0].descriptors = cv::Mat(6, 61, CV_8UC1); },
            Blamed::Dat, "descriptor rows must be 32 bytes"},
    Refusal{"descriptors without keypoints", [](TargetDatabase& db) { db.targets[2].descriptors = cv::Mat(2, 32, CV_8UC1); },
            Blamed::Dat, "descriptors without keypoints"},
    Refusal{"keypoint not finite", [](TargetDatabase& db) { db.targets[1].keypoints[1].pt.y = kNaN; }, Blamed::Dat, "not finite"},
    Refusal{"keypoint off the page", [](TargetDatabase& db) { db.targets[1].keypoints[1].pt.x = 800.5f; }, Blamed::Dat,
            "a keypoint lies outside the page image"},
    Refusal{"keypoint size negative", [](TargetDatabase& db) { db.targets[1].keypoints[1].size = -1; }, Blamed::Dat,
            "a keypoint has a negative size"},
    Refusal{"keypoint octave out of range", [](TargetDatabase& db) { db.targets[1].keypoints[0].octave = 256; }, Blamed::Dat,
            "octave is not 0 to 255"},
    Refusal{"reference of another size than its JPEG", [](TargetDatabase& db) {
                // This reference names the very picture that the next statement replaces, so a
                // copy of it is passed as the owner of the bytes. The stated width is 30 where the
                // JPEG's own is 31.
                const ReferencePicture& r = db.targets[0].reference;
                db.targets[0].reference = ReferencePicture::Compressed(r.bytes(), {30, 44}, std::make_shared<ReferencePicture>(r));
            }, Blamed::Dat, "the reference picture is not a JPEG of its size"},
    Refusal{"rival that is no page of the book", [](TargetDatabase& db) { db.targets[1].rivals[0].page = 3; }, Blamed::Dat,
            "a rival that is no other page of the book"},
    Refusal{"no reference scale", [](TargetDatabase& db) { db.targets[0].referenceScale = 0; }, Blamed::Dat,
            "reference scale must be positive"},
    Refusal{"index keys of uneven tables", [](TargetDatabase& db) { db.indexKeys.tables = {{1, 2}, {3}}; }, Blamed::Dat,
            "alike in every table"},
    Refusal{"index keys outside the descriptor", [](TargetDatabase& db) { db.indexKeys.tables = {{1, 256}}; }, Blamed::Dat,
            "an index key bit lies outside the descriptor"}),
    test::CaseName());

TEST(TargetDataWrite, RefusesANameThatIsAPathOrAFolderItCannotMake) {
    test::TempContent content;
    TargetDatabase db = SmallBook();
    // Joined to the folder, this name would put the files one level above it.
    db.name = "../Book";
    try {
        WriteDatabase(db, content.root());
        ADD_FAILURE() << "wrote outside the folder";
    } catch (const TargetDataError& e) {
        EXPECT_NE(std::string(e.what()).find("the name must not be a path"), std::string::npos) << e.what();
    }

    db.name = "Book";
    // An ordinary file stands where a parent folder is needed, so the folder cannot be made.
    content.Write("taken", "a file where the folder should go");
    const std::filesystem::path dir = content.root() / "taken" / "books";
    try {
        WriteDatabase(db, dir);
        ADD_FAILURE() << "wrote into a file";
    } catch (const TargetDataError& e) {
        // The message names the .dat, although it is the folder that fails.
        EXPECT_EQ(std::string(e.what()).rfind((dir / "Book.dat").string() + ": ", 0), 0u) << e.what();
    }
}

// Reseal and the reader use the same Crc32, so a wrong checksum would agree with itself in the
// tests above. These fixed values tie it to the standard CRC-32, whose usual check value is the
// one for the digits 1 to 9.
TEST(TargetDataCrc, MatchesZlib) {
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

}  // namespace
}  // namespace lp::vision

/*
 * Turns a book's targets into the bytes of a .dat and back. The payload behind the 32-byte header
 * holds the index keys, one entry per target, then all keypoints, all descriptors and all
 * reference JPEGs, each in target order and without offsets. Every length follows from counts in
 * the entries, so writer and reader must go through the fields in the same order. Encoding checks
 * each target first and fills the header last. Decoding checks header and checksum, then the
 * entries against the .xml, then the total size, before it unpacks keypoints and points
 * descriptors into the caller's bytes.
 */
#include "platform/ar/vision/target_data_dat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/target_data_crc.h"
#include "platform/ar/vision/target_data_rules.h"

namespace lp::vision {
namespace {

namespace rules = target_data;

constexpr std::string_view kMagic = "LPTRKDAT";
// Magic 8, version 4, target count 4, payload size 8, checksum 4 and a zero field of 4. Being a
// multiple of kAlignment, it lets the writer align by file offset and the reader by payload offset
// with the same result.
constexpr std::size_t kHeaderBytes = 32;
// x, y and response take two bytes each; octave, flags, angle and size one each: 10 in all. The
// reader works out section sizes from this, so it must change together with the loops that write
// and read keypoints.
constexpr std::size_t kKeypointBytes = 2 + 2 + 2 + 1 + 1 + 1 + 1;
constexpr std::size_t kDescriptorBytes = DescriptorIndex::kDescriptorBytes;
constexpr std::size_t kAlignment = 32;  // of the keypoint and descriptor sections
constexpr std::uint32_t kMaxTables = 64;
constexpr std::uint32_t kMaxKeyBits = 24;
// At most one of the two flags is set on a keypoint; with neither, its class_id reads back as -1.
constexpr std::uint8_t kSharedFlag = 1;
constexpr std::uint8_t kRivalFlag = 2;
// On an image 1600 pixels wide a step is about 0.024 pixels.
constexpr double kPositionSteps = 65536;  // a keypoint's x and y, in these parts of the image's sides

// Marked noreturn, and it does throw, so code after a failed check may rely on the checked
// condition.
[[noreturn]] void Refuse(const std::string& fileName, const std::string& reason) {
    throw TargetDataError(fileName + ": " + reason);
}

// Targets are counted from 1 in messages, while the code's indices start at 0.
std::string Describe(std::size_t index, std::string_view name) {
    return "target " + std::to_string(index + 1) + " " + rules::Quoted(name);
}

// The shortest text that reads back as `metres`, so two near sizes never print alike.
std::string Metres(float metres) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, metres);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string("?");
}

// Zero bytes needed to reach the next boundary: at 40 the remainder is 8, giving 24. The outer
// modulo makes it 0 instead of 32 when `at` is already on a boundary, as at 64.
std::size_t Padding(std::size_t at) { return (kAlignment - at % kAlignment) % kAlignment; }

// Rounds to the nearest step. With side 800, x = 400 becomes 32768 and reads back as 400. A
// keypoint exactly on the far edge would be step 65536, which 16 bits would wrap to 0 and so move
// to the opposite edge; the clamp keeps it at 65535, read back as about 799.99.
std::uint16_t Position(float value, int side) {
    return static_cast<std::uint16_t>(std::clamp<long>(std::lround(double(value) * kPositionSteps / side), 0, 65535));
}
float Position(std::uint16_t steps, int side) { return static_cast<float>(double(steps) * side / kPositionSteps); }

// A keypoint's angle in 256ths of a turn and its size in 16ths of a doubling (0: none): ample
// for votes binned by 30 degrees and by factors of two.
// A keypoint's strength as a half float: it only ranks keypoints, and three digits tell them
// apart (the largest half float, 65504, is far above any corner score).
std::uint16_t ResponseBits(float response) {
    // Without the clamp a larger response would become an infinite half float, which
    // DecodeKeypoints refuses. The value must be finite already, as CheckTarget makes sure.
    return cv::float16_t(std::clamp(response, -65504.f, 65504.f)).bits();
}
float Response(std::uint16_t bits) { return float(cv::float16_t::fromBits(bits)); }

// A negative angle, OpenCV's mark for none, is stored as 0 and reads back as 0 degrees. The mask
// closes the circle: 90 degrees gives 64, while 359.9 rounds to 256 and wraps to 0.
std::uint8_t AngleSteps(float degrees) {
    return degrees < 0 ? 0 : static_cast<std::uint8_t>(std::lround(double(degrees) * 256 / 360) & 0xFF);
}
float Angle(std::uint8_t steps) { return static_cast<float>(steps * 360.0 / 256); }
// Size 31 gives 16 * log2(31), about 79.3, so step 79, which reads back as about 30.6. The lower
// clamp of 1 keeps 0 free to mean no size: size 1 has logarithm 0 and is stored as step 1, about
// 1.04. The top step, 255, stands for about 62757.
std::uint8_t SizeSteps(float size) {
    return size <= 0 ? 0 : static_cast<std::uint8_t>(std::clamp<long>(std::lround(16 * std::log2(double(size))), 1, 255));
}
float Size(std::uint8_t steps) { return steps == 0 ? 0.f : static_cast<float>(std::exp2(steps / 16.0)); }

// Appends to a string it doesn't own, which must outlive it. Numbers go out byte by byte with the
// lowest first, so the file is the same whatever the machine's byte order.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_ += static_cast<char>(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v & 0xFFu));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) out_ += static_cast<char>((v >> shift) & 0xFFu);
    }
    void U64(std::uint64_t v) {
        for (int shift = 0; shift < 64; shift += 8) out_ += static_cast<char>((v >> shift) & 0xFFu);
    }
    // Floats are stored as their bit patterns, so they come back exactly, which the reader's
    // comparison of physical sizes with the .xml needs.
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
    void Bytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
    // Pads by the length of the whole string, so the header's room must already be in it.
    void Align() { out_.append(Padding(out_.size()), '\0'); }

private:
    std::string& out_;
};

// Reads from a payload whose length is already checked; running past its end is an error that
// names what was being read.
class ByteReader {
public:
    // Keeps a reference to the file name, not a copy, so the name must outlive the reader.
    ByteReader(std::string_view bytes, const std::string& fileName) : bytes_(bytes), file_(fileName) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }
    void SetContext(std::string context) { context_ = std::move(context); }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
    std::uint16_t U16() {
        const std::string_view b = Take(2);
        // The casts to unsigned char matter where char is signed: a byte of 0x80 or more would
        // otherwise extend its sign over the high byte.
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8);
    }
    std::uint32_t U32() {
        const std::string_view b = Take(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        return v;
    }
    std::uint64_t U64() {
        // The low half is read in a statement of its own because the operands of | may be
        // evaluated in either order, which could swap the halves.
        const std::uint64_t low = U32();
        return low | (std::uint64_t{U32()} << 32);
    }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }
    std::string_view Take(std::size_t size) {
        // Compares with what is left rather than adding `size` to the position, as that sum could
        // overflow for a huge size. Nothing is consumed when it refuses.
        if (size > remaining()) Refuse(file_, "truncated: " + context_ + " reads past the end of the payload");
        const std::string_view taken = bytes_.substr(pos_, size);
        pos_ += size;
        return taken;
    }
    // The padding to the next section, which must be zeros. The payload starts on a boundary.
    void Align() {
        // Counts from the payload's start, and the length of the padding depends on the position
        // alone, so it isn't stored. On a boundary nothing is taken.
        const std::string_view pad = Take(Padding(pos_));
        if (pad.find_first_not_of('\0') != std::string_view::npos) Refuse(file_, context_ + ": padding that is not zero");
    }

private:
    std::string_view bytes_;
    const std::string& file_;
    std::size_t pos_ = 0;
    std::string context_ = "the header";
};

// ---- writing ----

// What both the writer and the reader refuse of a target's rivals.
template <class Refuser>
void CheckRivals(const std::vector<Rival>& rivals, std::size_t index, std::size_t pages, Refuser&& refuse) {
    // `refuse` must throw: the loop below goes on as if each earlier check had held. The writer
    // and the reader each pass one that names their target.
    if (rivals.size() > rules::kMaxRivals)
        refuse(std::to_string(rivals.size()) + " rivals, at most " + std::to_string(rules::kMaxRivals));
    for (const Rival& r : rivals) {
        // Also catches the -1 that DecodeTarget puts in for a page number out of range. A page
        // can't be its own rival.
        if (r.page < 0 || std::size_t(r.page) >= pages || std::size_t(r.page) == index)
            refuse("a rival that is no other page of the book");
        if (r.shared < 0 || std::uint32_t(r.shared) > rules::kMaxKeypoints) refuse("a rival sharing more features than a page has");
        for (int i = 0; i < 9; ++i)
            if (!std::isfinite(r.toPage.val[i])) refuse("a rival's map has a value that is not finite");
    }
}

// Run on each target before any byte is made. Much of it mirrors what the reader refuses, so that
// a bad record fails here under its name rather than when the book is opened; the rest guards the
// narrowing to small fields.
void CheckTarget(const TargetRecord& target, std::size_t index, std::size_t pages, const std::string& fileName) {
    const std::string which = Describe(index, target.name) + ": ";
    const std::size_t count = target.keypoints.size();
    if (count > rules::kMaxKeypoints)
        Refuse(fileName, which + std::to_string(count) + " keypoints, at most " + std::to_string(rules::kMaxKeypoints));
    const cv::Mat& d = target.descriptors;
    if (count == 0) {
        // A matrix with no rows but 32 columns counts as empty, so a page on which nothing was
        // found passes.
        if (!d.empty()) Refuse(fileName, which + "descriptors without keypoints");
    } else {
        // Type, row count and width must all fit, because the writer copies kDescriptorBytes from
        // each row unchecked and the reader derives the number of rows from the keypoint count.
        if (d.dims != 2 || d.type() != CV_8UC1) Refuse(fileName, which + "descriptors must be one-channel 8-bit");
        if (static_cast<std::size_t>(d.rows) != count)
            Refuse(fileName, which + std::to_string(count) + " keypoints but " + std::to_string(d.rows) + " descriptor rows");
        if (d.cols != static_cast<int>(kDescriptorBytes))
            Refuse(fileName, which + "descriptor rows must be " + std::to_string(kDescriptorBytes) + " bytes");
    }
    for (const cv::KeyPoint& k : target.keypoints) {
        if (!std::isfinite(k.pt.x) || !std::isfinite(k.pt.y) || !std::isfinite(k.response) || !std::isfinite(k.angle) ||
            !std::isfinite(k.size))
            Refuse(fileName, which + "a keypoint has a value that is not finite");
        // The far edge itself is allowed; Position clamps it to the last step.
        if (k.pt.x < 0 || k.pt.y < 0 || k.pt.x > float(target.imageWidth) || k.pt.y > float(target.imageHeight))
            Refuse(fileName, which + "a keypoint lies outside the page image");
        // The octave is stored in one byte; 256 would silently come back as 0.
        if (k.octave < 0 || k.octave > 255) Refuse(fileName, which + "a keypoint's octave is not 0 to 255");
        // SizeSteps would store a negative size as 0, losing the difference from a keypoint
        // without one.
        if (k.size < 0) Refuse(fileName, which + "a keypoint has a negative size");
    }
    if (!rules::IsPositiveFinite(target.referenceScale))
        Refuse(fileName, which + "the reference scale must be positive and finite");
    CheckRivals(target.rivals, index, pages, [&](const std::string& reason) { Refuse(fileName, which + reason); });
    const ReferencePicture& ref = target.reference;
    if (!ref.empty()) {
        const cv::Size size = ref.size();
        if (size.width < 1 || size.height < 1 || size.width > int(rules::kMaxSide) || size.height > int(rules::kMaxSide) ||
            std::uint64_t(size.area()) > rules::kMaxReferenceBytes || ref.bytes().size() > rules::kMaxReferenceBytes)
            Refuse(fileName, which + "the reference picture is too large");
        // The size is stored beside the JPEG, and the reader compares the two again, so a mismatch
        // written here would make the book unreadable.
        if (ReferencePicture::JpegSize(ref.bytes()) != size)
            Refuse(fileName, which + "the reference picture is not a JPEG of its size");
    }
}

void CheckKeys(const IndexKeys& keys, const std::string& fileName) {
    if (keys.tables.empty() || keys.tables.size() > kMaxTables)
        Refuse(fileName, "index keys must have 1 to " + std::to_string(kMaxTables) + " tables");
    for (const auto& bits : keys.tables) {
        // Each table must have as many bits as the first, since the file stores a single bit count
        // for all of them. The first was found to exist by the check above.
        if (bits.size() != keys.tables.front().size() || bits.empty() || bits.size() > kMaxKeyBits)
            Refuse(fileName, "index keys must be 1 to " + std::to_string(kMaxKeyBits) + " bits, alike in every table");
        for (int b : bits)
            if (b < 0 || b >= int(kDescriptorBytes * 8)) Refuse(fileName, "an index key bit lies outside the descriptor");
    }
}

// ---- reading ----

struct TargetEntry {
    // What a target's entry says of the later sections, kept until those are reached: its
    // keypoints, descriptors and JPEG lie apart from the entry and are found by these counts
    // alone.
    std::uint32_t keypoints = 0, refWidth = 0, refHeight = 0, refBytes = 0;
};

// Reads one target's entry, in the order EncodeTargetDat writes it, and leaves the reader at the
// next one. Counts are checked against their limits before anything is allocated or added up from
// them. Name, image size and physical size are stored in both files and must agree, which catches
// a .dat lying beside another book's .xml or pages listed in another order.
TargetRecord DecodeTarget(ByteReader& in, const XmlTarget& listed, std::size_t index, std::size_t pages,
                          const std::string& fileName, const std::string& xmlName, TargetEntry& entry) {
    const std::string which = Describe(index, listed.name);
    const auto refuse = [&](const std::string& reason) { Refuse(fileName, which + ": " + reason); };
    in.SetContext(which);
    TargetRecord target;

    // The length is checked before the name is taken, so an absurd length is reported as such and
    // not as a truncated file.
    const std::uint32_t nameBytes = in.U32();
    if (nameBytes > rules::kMaxNameBytes)
        refuse("a name of " + std::to_string(nameBytes) + " bytes, at most " + std::to_string(rules::kMaxNameBytes));
    const std::string_view name = in.Take(nameBytes);
    if (name != listed.name)
        Refuse(fileName, "target " + std::to_string(index + 1) + " is named " + rules::Quoted(name) + " here but " +
                             rules::Quoted(listed.name) + " in " + xmlName);
    target.name = listed.name;

    const std::uint32_t imageWidth = in.U32();
    const std::uint32_t imageHeight = in.U32();
    if (imageWidth != static_cast<std::uint32_t>(listed.imageWidth) ||
        imageHeight != static_cast<std::uint32_t>(listed.imageHeight))
        refuse("image size " + std::to_string(imageWidth) + "x" + std::to_string(imageHeight) + " here but " +
               std::to_string(listed.imageWidth) + "x" + std::to_string(listed.imageHeight) + " in " + xmlName);
    target.imageWidth = listed.imageWidth;
    target.imageHeight = listed.imageHeight;

    target.widthM = in.F32();
    target.heightM = in.F32();
    if (!rules::IsPositiveFinite(target.widthM) || !rules::IsPositiveFinite(target.heightM))
        refuse("the physical size is not positive and finite");
    // Compared exactly, without a tolerance: the .xml text has to read back as the very same
    // float. Changing 0.21 to 0.2101 by hand in the .xml alone is refused here.
    if (target.widthM != listed.widthM || target.heightM != listed.heightM)
        refuse("physical size " + Metres(target.widthM) + " x " + Metres(target.heightM) + " m here but " +
               Metres(listed.widthM) + " x " + Metres(listed.heightM) + " m in " + xmlName);

    entry.keypoints = in.U32();
    if (entry.keypoints > rules::kMaxKeypoints)
        refuse(std::to_string(entry.keypoints) + " keypoints, at most " + std::to_string(rules::kMaxKeypoints));

    target.referenceScale = in.F32();
    if (!rules::IsPositiveFinite(target.referenceScale)) refuse("the reference scale is not positive and finite");
    entry.refWidth = in.U32();
    entry.refHeight = in.U32();
    entry.refBytes = in.U32();
    // The flag tells a picture whose CRC happens to be 0 from no CRC at all. Without the flag the
    // CRC field must be 0, as the writer leaves it. The two reads happen in the order they are
    // declared.
    const std::uint32_t hasPicture = in.U32(), pictureCrc = in.U32();
    if (hasPicture > 1 || (!hasPicture && pictureCrc != 0))
        refuse("a picture checksum field of " + std::to_string(hasPicture) + ", 0 or 1");
    if (hasPicture) target.pictureCrc = pictureCrc;
    const std::uint32_t rivals = in.U32();
    if (rivals > rules::kMaxRivals) refuse(std::to_string(rivals) + " rivals, at most " + std::to_string(rules::kMaxRivals));
    // The count is already known to be within kMaxRivals, so a damaged one can't ask for a huge
    // allocation.
    target.rivals.resize(rivals);
    for (Rival& r : target.rivals) {
        const std::uint32_t page = in.U32(), shared = in.U32();
        // Both numbers are tested while still unsigned, since a large one turned into an int could
        // go negative. Out of range becomes -1, which CheckRivals refuses with the same message
        // the writer gives.
        r.page = page < pages ? int(page) : -1;
        r.shared = shared <= rules::kMaxKeypoints ? int(shared) : -1;  // refused below
        for (int i = 0; i < 9; ++i) r.toPage.val[i] = in.F64();
    }
    CheckRivals(target.rivals, index, pages, refuse);
    const std::string refSize = std::to_string(entry.refWidth) + "x" + std::to_string(entry.refHeight);
    if (entry.refWidth > rules::kMaxSide || entry.refHeight > rules::kMaxSide)
        refuse("a reference picture of " + refSize + ", at most " + std::to_string(rules::kMaxSide) + " a side");
    // Width, height and byte count are all zero, meaning no picture, or none of them is: 512x0, or
    // 512x362 in 0 bytes, is refused.
    if ((entry.refWidth == 0) != (entry.refHeight == 0) || (entry.refWidth == 0) != (entry.refBytes == 0))
        refuse("a reference picture of " + refSize + " in " + std::to_string(entry.refBytes) + " bytes");
    // Multiplied in 64 bits, so that two large sides can't wrap round to a small area.
    if (std::uint64_t{entry.refWidth} * entry.refHeight > rules::kMaxReferenceBytes || entry.refBytes > rules::kMaxReferenceBytes)
        refuse("a reference picture of " + refSize + " is over " + std::to_string(rules::kMaxReferenceBytes >> 20) + " MB");
    return target;
}

// Fills a target's keypoints from the shared section, so it has to be called for the targets in
// order. The image size must be set already, because positions are stored as fractions of it.
// `count` can be trusted for the allocation only after the caller has compared the total with the
// bytes left.
void DecodeKeypoints(ByteReader& in, TargetRecord& target, std::uint32_t count, std::size_t index, const std::string& fileName) {
    in.SetContext(Describe(index, target.name) + "'s keypoints");
    target.keypoints.resize(count);
    for (cv::KeyPoint& k : target.keypoints) {
        k.pt.x = Position(in.U16(), target.imageWidth);
        k.pt.y = Position(in.U16(), target.imageHeight);
        k.response = Response(in.U16());
        k.octave = in.U8();
        const std::uint8_t flags = in.U8();
        // A half float can hold infinity or NaN, though ResponseBits writes neither.
        if (!std::isfinite(k.response))
            Refuse(fileName, Describe(index, target.name) + ": a keypoint has a value that is not finite");
        // Only 0, 1 and 2 pass: 3 would be shared and rival at once, and 4 or more has a bit with
        // no meaning in this version.
        if ((flags & ~(kSharedFlag | kRivalFlag)) || flags == (kSharedFlag | kRivalFlag))
            Refuse(fileName, Describe(index, target.name) + ": a keypoint has unknown flags " + std::to_string(flags));
        k.class_id = (flags & kSharedFlag) ? kSharedFeature : (flags & kRivalFlag) ? kRivalFeature : -1;
        k.angle = Angle(in.U8());
        k.size = Size(in.U8());
    }
}

}  // namespace

// Refuses a bad database by throwing before any output exists. The file name serves only for
// messages; nothing is written to disk here.
std::string EncodeTargetDat(const TargetDatabase& db, const std::string& fileName) {
    std::size_t keypoints = 0, references = 0;
    for (std::size_t i = 0; i < db.targets.size(); ++i) {
        CheckTarget(db.targets[i], i, db.targets.size(), fileName);
        keypoints += db.targets[i].keypoints.size();
        references += db.targets[i].reference.bytes().size();
    }
    // Keys the database already carries are kept, so a book that was read and is written again has
    // the same ones. Otherwise they are chosen from the targets' descriptors, which is why the
    // targets are checked first.
    const IndexKeys keys = db.indexKeys.empty() ? DescriptorIndex::ChooseKeys(db.targets, VotingIndexOptions()) : db.indexKeys;
    CheckKeys(keys, fileName);

    std::string out;
    // An estimate to spare regrowing the string while it fills; the 256 bytes a target are a
    // guess, and longer names or many rivals only cost another allocation.
    out.reserve(kHeaderBytes + 1024 + keys.tables.size() * kMaxKeyBits + db.targets.size() * 256 +
                keypoints * (kKeypointBytes + kDescriptorBytes) + references + 2 * kAlignment);
    // Room for the header, filled in at the end once the payload's size and checksum are known. It
    // must be there before the first Align, which counts from the start of the string.
    out.resize(kHeaderBytes);
    ByteWriter w(out);
    w.U32(static_cast<std::uint32_t>(keys.tables.size()));
    w.U32(static_cast<std::uint32_t>(keys.tables.front().size()));
    // A bit's position takes one byte, enough for descriptors of up to 32 bytes, whose last bit is
    // 255.
    for (const auto& bits : keys.tables)
        for (int b : bits) w.U8(static_cast<std::uint8_t>(b));
    for (const TargetRecord& t : db.targets) {
        w.U32(static_cast<std::uint32_t>(t.name.size()));
        w.Bytes(t.name.data(), t.name.size());
        w.U32(static_cast<std::uint32_t>(t.imageWidth));
        w.U32(static_cast<std::uint32_t>(t.imageHeight));
        w.F32(t.widthM);
        w.F32(t.heightM);
        w.U32(static_cast<std::uint32_t>(t.keypoints.size()));
        w.F32(t.referenceScale);
        w.U32(static_cast<std::uint32_t>(t.reference.size().width));
        w.U32(static_cast<std::uint32_t>(t.reference.size().height));
        w.U32(static_cast<std::uint32_t>(t.reference.bytes().size()));
        w.U32(t.pictureCrc ? 1 : 0);
        w.U32(t.pictureCrc.value_or(0));
        w.U32(static_cast<std::uint32_t>(t.rivals.size()));
        for (const Rival& r : t.rivals) {
            w.U32(static_cast<std::uint32_t>(r.page));
            w.U32(static_cast<std::uint32_t>(r.shared));
            for (int i = 0; i < 9; ++i) w.F64(r.toPage.val[i]);
        }
    }
    // Pads even when there are no keypoints; the reader expects the same padding here and again
    // after the keypoints.
    w.Align();
    for (const TargetRecord& t : db.targets)
        for (const cv::KeyPoint& k : t.keypoints) {
            w.U16(Position(k.pt.x, t.imageWidth));
            w.U16(Position(k.pt.y, t.imageHeight));
            w.U16(ResponseBits(k.response));
            w.U8(static_cast<std::uint8_t>(k.octave));
            w.U8(k.class_id == kSharedFeature ? kSharedFlag : k.class_id == kRivalFeature ? kRivalFlag : 0);
            w.U8(AngleSteps(k.angle));
            w.U8(SizeSteps(k.size));
        }
    w.Align();
    // Copied row by row, since a matrix's rows need not lie end to end in memory. No padding
    // follows: the JPEGs start right after the last descriptor.
    for (const TargetRecord& t : db.targets)
        for (int row = 0; row < t.descriptors.rows; ++row) w.Bytes(t.descriptors.ptr(row), kDescriptorBytes);
    for (const TargetRecord& t : db.targets) w.Bytes(t.reference.bytes().data(), t.reference.bytes().size());

    // A view into `out`, so nothing may be appended until its size and checksum are in the header.
    // The replacement below is exactly kHeaderBytes long and moves no payload byte.
    const std::string_view payload = std::string_view(out).substr(kHeaderBytes);
    std::string header;
    ByteWriter h(header);
    h.Bytes(kMagic.data(), kMagic.size());
    h.U32(rules::kDatVersion);
    h.U32(static_cast<std::uint32_t>(db.targets.size()));
    h.U64(payload.size());
    h.U32(Crc32(payload));
    h.U32(0);
    out.replace(0, kHeaderBytes, header);
    return out;
}

// `bytes` must stay valid as long as `owner` lives, because the descriptors are not copied. Each
// check rests on those before it: magic, version, sizes, checksum, entries, and then the sections.
// A failed one throws, and no partly read database gets out.
TargetDatabase DecodeTargetDat(std::string_view bytes, std::shared_ptr<const void> owner, const XmlDatabase& xml,
                               const std::string& fileName, const std::string& xmlName, DatLayout* layout,
                               const std::function<void(std::string_view)>& checked) {
    // Magic and version are enough to name the wrong kind or version of file, so only those 12
    // bytes are required at first. A file of another version is then reported as that even if it
    // is shorter than this version's header.
    constexpr std::size_t kVersionEnd = 12;
    const auto tooShort = [&](std::size_t needed) {
        Refuse(fileName, "too short for a header (" + std::to_string(bytes.size()) + " bytes, a header is " +
                             std::to_string(needed) + ")");
    };
    if (bytes.size() < kVersionEnd) tooShort(kHeaderBytes);
    ByteReader header(bytes.substr(0, std::min(bytes.size(), kHeaderBytes)), fileName);
    if (header.Take(kMagic.size()) != kMagic) Refuse(fileName, "not a tracker data file (wrong magic)");
    const std::uint32_t version = header.U32();
    if (version < rules::kDatVersion)
        Refuse(fileName, "tracker data of an older version (" + std::to_string(version) +
                             "); make it again with `lumipage targets build`");
    if (version != rules::kDatVersion)
        Refuse(fileName, "version " + std::to_string(version) + ", this build reads version " +
                             std::to_string(rules::kDatVersion));
    if (bytes.size() < kHeaderBytes) tooShort(kHeaderBytes);
    const std::uint32_t count = header.U32();
    // From here on the loops run over the .xml's targets and index both lists alike, which this
    // equality allows.
    if (count != xml.targets.size())
        Refuse(fileName, "holds " + std::to_string(count) + " targets but " + xmlName + " lists " +
                             std::to_string(xml.targets.size()));
    const std::uint64_t payloadBytes = header.U64();
    const std::uint32_t checksum = header.U32();
    if (header.U32() != 0) Refuse(fileName, "the header's last field is not zero");
    const std::string_view payload = bytes.substr(kHeaderBytes);
    // Too few and too many bytes are told apart before the checksum, which would fail for both and
    // say less.
    if (payloadBytes > payload.size())
        Refuse(fileName, "truncated: the header promises " + std::to_string(payloadBytes) + " payload bytes, " +
                             std::to_string(payload.size()) + " follow");
    if (payloadBytes < payload.size())
        Refuse(fileName, std::to_string(payload.size() - payloadBytes) + " trailing bytes after the payload");
    // A stretch at a time, so a long book is never all in memory at once.
    constexpr std::size_t kStretch = std::size_t{4} << 20;
    std::uint32_t crc = 0;
    // A payload of 10 MB goes through as 4, 4 and 2, each CRC carrying on from the last. `checked`
    // runs once a stretch has been summed; ReadDatabase uses it to release that part of the
    // mapping.
    for (std::size_t at = 0; at < payload.size(); at += kStretch) {
        const std::string_view stretch = payload.substr(at, kStretch);
        crc = Crc32(stretch, crc);
        if (checked) checked(stretch);
    }
    if (crc != checksum) Refuse(fileName, "checksum mismatch (file is corrupt)");

    TargetDatabase db;
    db.name = xml.name;
    ByteReader in(payload, fileName);
    in.SetContext("the index keys");
    const std::uint32_t tables = in.U32(), keyBits = in.U32();
    if (tables < 1 || tables > kMaxTables)
        Refuse(fileName, "index keys of " + std::to_string(tables) + " tables, 1 to " + std::to_string(kMaxTables));
    if (keyBits < 1 || keyBits > kMaxKeyBits)
        Refuse(fileName, "index keys of " + std::to_string(keyBits) + " bits in " + std::to_string(tables) + " tables");
    db.indexKeys.tables.resize(tables);
    // The bit count was stored once for all tables, so each gets `keyBits` positions, in the order
    // they were written.
    for (auto& bits : db.indexKeys.tables)
        for (std::uint32_t b = 0; b < keyBits; ++b) bits.push_back(in.U8());

    // The entries come first for all targets, so their counts are collected here and used in the
    // three section loops below.
    std::vector<TargetEntry> entries(xml.targets.size());
    db.targets.reserve(xml.targets.size());
    std::uint64_t keypoints = 0, references = 0;
    for (std::size_t i = 0; i < xml.targets.size(); ++i) {
        db.targets.push_back(DecodeTarget(in, xml.targets[i], i, xml.targets.size(), fileName, xmlName, entries[i]));
        keypoints += entries[i].keypoints;
        references += entries[i].refBytes;
    }
    in.SetContext("the keypoints");
    in.Align();
    // Each count is bounded, so these cannot overflow; checked against what is there before allocating.
    const std::uint64_t featureBytes = keypoints * kKeypointBytes + Padding(keypoints * kKeypointBytes) +
                                       keypoints * kDescriptorBytes;
    // Must match exactly: fewer bytes would run out midway, more would go unexplained. The section
    // starts on a boundary, so its padding follows from its own length: 3 keypoints take 30 bytes
    // and 2 of padding, then 3 descriptors.
    if (featureBytes + references != in.remaining())
        Refuse(fileName, std::to_string(keypoints) + " keypoints and " + std::to_string(references) +
                             " bytes of reference pictures need " + std::to_string(featureBytes + references) +
                             " bytes after the targets, " + std::to_string(in.remaining()) + " are there");
    const std::size_t keypointsAt = payload.size() - in.remaining();
    for (std::size_t i = 0; i < db.targets.size(); ++i) DecodeKeypoints(in, db.targets[i], entries[i].keypoints, i, fileName);
    in.SetContext("the descriptors");
    in.Align();
    const std::size_t descriptorsAt = payload.size() - in.remaining();
    for (std::size_t i = 0; i < db.targets.size(); ++i) {
        TargetRecord& t = db.targets[i];
        // Widened before multiplying, so the product is not computed in 32 bits.
        const std::string_view rows = in.Take(std::size_t{entries[i].keypoints} * kDescriptorBytes);
        // The matrix only points into the file's bytes. The const_cast is there because cv::Mat
        // takes a non-const pointer; these descriptors must not be written to. A page without
        // keypoints keeps an empty matrix.
        if (!rows.empty())
            t.descriptors = cv::Mat(static_cast<int>(entries[i].keypoints), static_cast<int>(kDescriptorBytes), CV_8UC1,
                                    const_cast<char*>(rows.data()));
        // Shares ownership of the bytes, so a target's descriptors stay valid even after the
        // database it came from is gone.
        t.storage = owner;
    }
    const std::size_t referencesAt = payload.size() - in.remaining();
    for (std::size_t i = 0; i < db.targets.size(); ++i) {
        in.SetContext(Describe(i, db.targets[i].name) + "'s reference picture");
        const std::string_view jpeg = in.Take(entries[i].refBytes);
        const cv::Size size(static_cast<int>(entries[i].refWidth), static_cast<int>(entries[i].refHeight));
        const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
        // Only the size the JPEG states is compared. A target without a picture has an empty span
        // and size 0x0, and skips this.
        if (!jpeg.empty() && ReferencePicture::JpegSize(span) != size)
            Refuse(fileName, Describe(i, db.targets[i].name) + ": the reference picture is not a JPEG of " +
                                 std::to_string(size.width) + "x" + std::to_string(size.height));
        db.targets[i].reference = ReferencePicture::Compressed(span, size, owner);
    }
    // Optional, for a caller that manages the memory behind `bytes`. The keypoints' range takes in
    // the padding after it, so the three ranges join up and run to the payload's end.
    if (layout) {
        layout->keypoints = payload.substr(keypointsAt, descriptorsAt - keypointsAt);
        layout->descriptors = payload.substr(descriptorsAt, referencesAt - descriptorsAt);
        layout->references = payload.substr(referencesAt);
    }
    return db;
}

}  // namespace lp::vision

#include "platform/ar/vision/target_data_dat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/target_data_crc.h"
#include "platform/ar/vision/target_data_rules.h"

namespace lp::vision {
namespace {

namespace rules = target_data;

constexpr std::string_view kMagic = "LPTRKDAT";
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8 + 4;
constexpr std::size_t kKeypointBytes = 7 * 4;

[[noreturn]] void Refuse(const std::string& fileName, const std::string& reason) {
    throw TargetDataError(fileName + ": " + reason);
}

std::string Describe(std::size_t index, std::string_view name) {
    return "target " + std::to_string(index + 1) + " " + rules::Quoted(name);
}

// The shortest text that reads back as `metres`, so two near sizes never print alike.
std::string Metres(float metres) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, metres);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string("?");
}

bool IsFinite(const cv::KeyPoint& k) {
    return std::isfinite(k.pt.x) && std::isfinite(k.pt.y) && std::isfinite(k.size) && std::isfinite(k.angle) &&
           std::isfinite(k.response);
}

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void U32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) out_ += static_cast<char>((v >> shift) & 0xFFu);
    }
    void U64(std::uint64_t v) {
        for (int shift = 0; shift < 64; shift += 8) out_ += static_cast<char>((v >> shift) & 0xFFu);
    }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Bytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

// Reads from a payload whose length is already checked; running past its end is an error that
// names the target being read.
class ByteReader {
public:
    ByteReader(std::string_view bytes, const std::string& fileName) : bytes_(bytes), file_(fileName) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }
    void SetContext(std::string context) { context_ = std::move(context); }

    std::uint32_t U32() {
        const std::string_view b = Take(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        return v;
    }
    std::uint64_t U64() {
        const std::uint64_t low = U32();
        return low | (std::uint64_t{U32()} << 32);
    }
    float F32() { return std::bit_cast<float>(U32()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::string_view Take(std::size_t size) {
        if (size > remaining())
            Refuse(file_, "truncated: " + context_ + " reads past the end of the payload");
        const std::string_view taken = bytes_.substr(pos_, size);
        pos_ += size;
        return taken;
    }

private:
    std::string_view bytes_;
    const std::string& file_;
    std::size_t pos_ = 0;
    std::string context_ = "the header";
};

void EncodeTarget(ByteWriter& out, const TargetRecord& target, std::size_t index, const std::string& fileName) {
    const std::string which = Describe(index, target.name) + ": ";
    const std::size_t count = target.keypoints.size();
    if (count > rules::kMaxKeypoints)
        Refuse(fileName, which + std::to_string(count) + " keypoints, at most " + std::to_string(rules::kMaxKeypoints));
    std::uint32_t rowBytes = 0;
    if (count == 0) {
        if (!target.descriptors.empty()) Refuse(fileName, which + "descriptors without keypoints");
    } else {
        const cv::Mat& d = target.descriptors;
        if (d.dims != 2 || d.type() != CV_8UC1) Refuse(fileName, which + "descriptors must be one-channel 8-bit");
        if (static_cast<std::size_t>(d.rows) != count)
            Refuse(fileName, which + std::to_string(count) + " keypoints but " + std::to_string(d.rows) + " descriptor rows");
        if (d.cols < 1 || d.cols > static_cast<int>(rules::kMaxDescriptorBytes))
            Refuse(fileName, which + "descriptor rows must be 1 to " + std::to_string(rules::kMaxDescriptorBytes) + " bytes");
        rowBytes = static_cast<std::uint32_t>(d.cols);
    }
    for (const cv::KeyPoint& k : target.keypoints)
        if (!IsFinite(k)) Refuse(fileName, which + "a keypoint has a value that is not finite");
    if (!rules::IsPositiveFinite(target.referenceScale))
        Refuse(fileName, which + "the reference scale must be positive and finite");
    const cv::Mat& ref = target.reference;
    if (!ref.empty()) {
        if (ref.dims != 2 || ref.type() != CV_8UC1) Refuse(fileName, which + "the reference picture must be 8-bit grey");
        if (ref.cols > static_cast<int>(rules::kMaxSide) || ref.rows > static_cast<int>(rules::kMaxSide) ||
            static_cast<std::uint64_t>(ref.cols) * static_cast<std::uint64_t>(ref.rows) > rules::kMaxReferenceBytes)
            Refuse(fileName, which + "the reference picture is too large");
    }

    out.U32(static_cast<std::uint32_t>(target.name.size()));
    out.Bytes(target.name.data(), target.name.size());
    out.U32(static_cast<std::uint32_t>(target.imageWidth));
    out.U32(static_cast<std::uint32_t>(target.imageHeight));
    out.F32(target.widthM);
    out.F32(target.heightM);
    out.U32(static_cast<std::uint32_t>(count));
    out.U32(rowBytes);
    for (const cv::KeyPoint& k : target.keypoints) {
        out.F32(k.pt.x);
        out.F32(k.pt.y);
        out.F32(k.size);
        out.F32(k.angle);
        out.F32(k.response);
        out.I32(k.octave);
        out.I32(IsShared(k) ? kSharedFeature : -1);
    }
    for (int row = 0; row < static_cast<int>(count); ++row) out.Bytes(target.descriptors.ptr(row), rowBytes);
    out.F32(target.referenceScale);
    out.U32(ref.empty() ? 0u : static_cast<std::uint32_t>(ref.cols));
    out.U32(ref.empty() ? 0u : static_cast<std::uint32_t>(ref.rows));
    if (!ref.empty())
        for (int row = 0; row < ref.rows; ++row) out.Bytes(ref.ptr(row), static_cast<std::size_t>(ref.cols));
}

TargetRecord DecodeTarget(ByteReader& in, const XmlTarget& listed, std::size_t index, const std::string& fileName,
                          const std::string& xmlName) {
    const std::string which = Describe(index, listed.name);
    const auto refuse = [&](const std::string& reason) { Refuse(fileName, which + ": " + reason); };
    in.SetContext(which);
    TargetRecord target;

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
    if (target.widthM != listed.widthM || target.heightM != listed.heightM)
        refuse("physical size " + Metres(target.widthM) + " x " + Metres(target.heightM) + " m here but " +
               Metres(listed.widthM) + " x " + Metres(listed.heightM) + " m in " + xmlName);

    const std::uint32_t count = in.U32();
    const std::uint32_t rowBytes = in.U32();
    if (count > rules::kMaxKeypoints)
        refuse(std::to_string(count) + " keypoints, at most " + std::to_string(rules::kMaxKeypoints));
    if (rowBytes > rules::kMaxDescriptorBytes)
        refuse("descriptor rows of " + std::to_string(rowBytes) + " bytes, at most " +
               std::to_string(rules::kMaxDescriptorBytes));
    if ((count == 0) != (rowBytes == 0))
        refuse(std::to_string(count) + " keypoints with descriptor rows of " + std::to_string(rowBytes) + " bytes");
    // Both bounded above, so this cannot overflow; checked against what is there before allocating.
    const std::uint64_t featureBytes = std::uint64_t{count} * (kKeypointBytes + rowBytes);
    if (featureBytes > in.remaining())
        refuse(std::to_string(count) + " keypoints need " + std::to_string(featureBytes) + " bytes, only " +
               std::to_string(in.remaining()) + " are left");
    target.keypoints.resize(count);
    for (cv::KeyPoint& k : target.keypoints) {
        k.pt.x = in.F32();
        k.pt.y = in.F32();
        k.size = in.F32();
        k.angle = in.F32();
        k.response = in.F32();
        k.octave = in.I32();
        k.class_id = in.I32();
        if (!IsFinite(k)) refuse("a keypoint has a value that is not finite");
        if (k.class_id != -1 && k.class_id != kSharedFeature) refuse("a keypoint has an unknown kind " + std::to_string(k.class_id));
    }
    if (count > 0) {
        target.descriptors.create(static_cast<int>(count), static_cast<int>(rowBytes), CV_8UC1);
        const std::string_view rows = in.Take(std::size_t{count} * rowBytes);
        std::memcpy(target.descriptors.data, rows.data(), rows.size());
    }

    target.referenceScale = in.F32();
    if (!rules::IsPositiveFinite(target.referenceScale)) refuse("the reference scale is not positive and finite");
    const std::uint32_t refWidth = in.U32();
    const std::uint32_t refHeight = in.U32();
    const std::string refSize = std::to_string(refWidth) + "x" + std::to_string(refHeight);
    if (refWidth > rules::kMaxSide || refHeight > rules::kMaxSide)
        refuse("a reference picture of " + refSize + ", at most " + std::to_string(rules::kMaxSide) + " a side");
    if ((refWidth == 0) != (refHeight == 0)) refuse("a reference picture of " + refSize);
    const std::uint64_t refBytes = std::uint64_t{refWidth} * refHeight;
    if (refBytes > rules::kMaxReferenceBytes)
        refuse("a reference picture of " + refSize + " is over " + std::to_string(rules::kMaxReferenceBytes >> 20) + " MB");
    if (refBytes > in.remaining())
        refuse("a reference picture of " + refSize + " needs " + std::to_string(refBytes) + " bytes, only " +
               std::to_string(in.remaining()) + " are left");
    if (refBytes > 0) {
        target.reference.create(static_cast<int>(refHeight), static_cast<int>(refWidth), CV_8UC1);
        const std::string_view pixels = in.Take(static_cast<std::size_t>(refBytes));
        std::memcpy(target.reference.data, pixels.data(), pixels.size());
    }
    return target;
}

}  // namespace

std::string EncodeTargetDat(const TargetDatabase& db, const std::string& fileName) {
    std::string payload;
    ByteWriter body(payload);
    for (std::size_t i = 0; i < db.targets.size(); ++i) EncodeTarget(body, db.targets[i], i, fileName);

    std::string out;
    out.reserve(kHeaderBytes + payload.size());
    ByteWriter header(out);
    header.Bytes(kMagic.data(), kMagic.size());
    header.U32(rules::kVersion);
    header.U32(static_cast<std::uint32_t>(db.targets.size()));
    header.U64(payload.size());
    header.U32(Crc32(payload));
    out += payload;
    return out;
}

TargetDatabase DecodeTargetDat(std::string_view bytes, const XmlDatabase& xml, const std::string& fileName,
                               const std::string& xmlName) {
    if (bytes.size() < kHeaderBytes)
        Refuse(fileName, "too short for a header (" + std::to_string(bytes.size()) + " bytes, a header is " +
                             std::to_string(kHeaderBytes) + ")");
    ByteReader header(bytes.substr(0, kHeaderBytes), fileName);
    if (header.Take(kMagic.size()) != kMagic) Refuse(fileName, "not a tracker data file (wrong magic)");
    const std::uint32_t version = header.U32();
    if (version != rules::kVersion)
        Refuse(fileName, "version " + std::to_string(version) + ", this build reads version " +
                             std::to_string(rules::kVersion));
    const std::uint32_t count = header.U32();
    if (count != xml.targets.size())
        Refuse(fileName, "holds " + std::to_string(count) + " targets but " + xmlName + " lists " +
                             std::to_string(xml.targets.size()));
    const std::uint64_t payloadBytes = header.U64();
    const std::uint32_t checksum = header.U32();
    const std::string_view payload = bytes.substr(kHeaderBytes);
    if (payloadBytes > payload.size())
        Refuse(fileName, "truncated: the header promises " + std::to_string(payloadBytes) + " payload bytes, " +
                             std::to_string(payload.size()) + " follow");
    if (payloadBytes < payload.size())
        Refuse(fileName, std::to_string(payload.size() - payloadBytes) + " trailing bytes after the payload");
    if (Crc32(payload) != checksum) Refuse(fileName, "checksum mismatch (file is corrupt)");

    TargetDatabase db;
    db.name = xml.name;
    db.targets.reserve(xml.targets.size());
    ByteReader in(payload, fileName);
    for (std::size_t i = 0; i < xml.targets.size(); ++i)
        db.targets.push_back(DecodeTarget(in, xml.targets[i], i, fileName, xmlName));
    if (in.remaining() != 0)
        Refuse(fileName, std::to_string(in.remaining()) + " unexpected bytes after the last target");
    return db;
}

}  // namespace lp::vision

/*
 * Reads and writes the XML list of a book's targets: a root element with a name and version,
 * holding one flat element per target. Reading is a single forward pass in which XmlParser moves
 * one cursor over the text, turns each start tag into a Tag of unescaped attributes, and then
 * checks those into an XmlTarget. Writing checks each record against the same name, size and pixel
 * limits before adding its line. Both directions throw TargetDataError at the first problem, so a
 * caller gets a complete result or none.
 */
#include "platform/ar/vision/target_data_xml.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/target_data_rules.h"

namespace lp::vision {
namespace {

using target_data::Quoted;

// The parser matches against these two, but the messages and FormatTargetXml spell the names out,
// so a rename has to reach those as well.
constexpr std::string_view kRoot = "TrackerDatabase";
constexpr std::string_view kTarget = "ImageTarget";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes from 0x80 up are taken without decoding, so a name may hold broken UTF-8; messages pass
// such names through Printable.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The words are views into `text`, which must outlive them. Runs of whitespace count as one gap,
// so "  0.2   0.3 " gives two words and blank text gives none.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The whole word as a number, or nothing; no sign, hex or stray characters let through.
std::optional<float> ParseFloat(std::string_view word) {
    float value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Comparing `end` with the end of the word refuses trailing characters: "0.2m" stops at the m.
    // Words such as "inf" do parse, which is why ReadTarget also asks IsPositiveFinite.
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// A leading minus parses and a leading plus does not; callers apply their own range, and a value
// too big for long long gives nothing.
std::optional<long long> ParseInteger(std::string_view word) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// `name` points into the parsed text, while `value` is a copy because unescaping can change it.
// `at` is the byte offset where the name starts, turned into a line number only when an error is
// reported.
struct Attribute {
    std::string_view name;
    std::string value;
    std::size_t at = 0;
};

struct Tag {
    std::string_view name;
    std::vector<Attribute> attributes;
    bool selfClosing = false;
    std::size_t at = 0;
};

// Holds a view of the text and a reference to the file name, so both must outlive the parser. The
// cursor only moves forward, which makes a parser good for one Parse call.
class XmlParser {
public:
    XmlParser(std::string_view text, const std::string& fileName) : text_(text), file_(fileName) {}

    XmlDatabase Parse() {
        // A UTF-8 byte order mark is stepped over, since it would otherwise be taken for text
        // before the root.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        SkipMisc();
        if (AtEnd()) NotADatabase("no root element");
        // SkipMisc has already passed comments and <?...?>, so a DOCTYPE also ends here: its '!'
        // cannot start a name.
        if (text_[pos_] != '<' || pos_ + 1 >= text_.size() || !IsNameStart(text_[pos_ + 1]))
            NotADatabase("expected an XML element, found " + Quoted(text_.substr(pos_, 12)));
        const Tag root = ReadStartTag();
        if (root.name != kRoot)
            NotADatabase("the root element is <" + Printable(root.name) + ">, not <TrackerDatabase>");

        XmlDatabase db;
        CheckAttributes(root, {"name", "version"});
        const Attribute& version = Require(root, "version");
        const std::optional<long long> number = ParseInteger(version.value);
        if (!number) Fail(version.at, "version " + Quoted(version.value) + " is not a whole number");
        // Only the exact version is accepted, older ones being refused like newer ones.
        if (*number != target_data::kXmlVersion)
            Fail(version.at, "version " + version.value + ", this build reads version " +
                                 std::to_string(target_data::kXmlVersion));
        const Attribute& name = Require(root, "name");
        if (const std::string problem = target_data::DatabaseNameProblem(name.value); !problem.empty())
            Fail(name.at, "database name: " + problem);
        db.name = name.value;

        // A self-closing root is a valid database with no targets and has no end tag to look for.
        if (!root.selfClosing) ReadTargets(db);
        SkipMisc();
        if (!AtEnd()) Fail(pos_, "unexpected content after </TrackerDatabase>");
        return db;
    }

private:
    // Entered just after the root's start tag and left just after its end tag, which it consumes
    // itself.
    void ReadTargets(XmlDatabase& db) {
        std::unordered_map<std::string, std::size_t> firstSeen;  // name -> where
        while (true) {
            SkipMisc();
            if (AtEnd()) Fail(text_.size(), "missing </TrackerDatabase>");
            // Whatever end tag comes next is handed to ReadEndTag, which fails unless it closes
            // the root.
            if (text_.substr(pos_, 2) == "</") {
                ReadEndTag(kRoot);
                return;
            }
            if (text_[pos_] != '<') Fail(pos_, "unexpected text " + Quoted(text_.substr(pos_, 20)));
            const Tag tag = ReadStartTag();
            if (tag.name != kTarget)
                Fail(tag.at, "unexpected element <" + Printable(tag.name) + "> in <TrackerDatabase>");
            // <ImageTarget ...></ImageTarget> is accepted like the self-closing form, with only
            // whitespace, comments or <?...?> between the tags; other content fails as a missing
            // end tag.
            if (!tag.selfClosing) {
                SkipMisc();
                ReadEndTag(kTarget);
            }
            db.targets.push_back(ReadTarget(tag));
            // Names are compared after unescaping, so a&apos;b and a'b clash. On a clash emplace
            // leaves the first entry in place, and its offset gives the line quoted in the
            // message.
            const auto [seen, fresh] = firstSeen.emplace(db.targets.back().name, tag.at);
            if (!fresh)
                Fail(tag.at, "duplicate target name " + Quoted(seen->first) + " (first on line " +
                                 std::to_string(LineAt(seen->second)) + ")");
        }
    }

    // Attributes are looked up by name, so their order in the tag does not matter. Errors point at
    // the attribute concerned, or at the tag when one is missing.
    XmlTarget ReadTarget(const Tag& tag) {
        CheckAttributes(tag, {"name", "size", "imageSize"});
        XmlTarget target;
        const Attribute& name = Require(tag, "name");
        if (const std::string problem = target_data::NameProblem(name.value); !problem.empty())
            Fail(name.at, "<ImageTarget> " + problem);
        target.name = name.value;

        const Attribute& size = Require(tag, "size");
        const std::vector<std::string_view> metres = SplitWords(size.value);
        if (metres.size() != 2)
            Fail(size.at, "size " + Quoted(size.value) + " is not two numbers (width height, in metres)");
        // Pairs each word with its field by position: size="0.21 0.297" puts 0.21 in widthM and
        // 0.297 in heightM.
        float* const sides[] = {&target.widthM, &target.heightM};
        for (int i = 0; i < 2; ++i) {
            const std::optional<float> value = ParseFloat(metres[i]);
            if (!value || !target_data::IsPositiveFinite(*value))
                Fail(size.at, "size " + Quoted(size.value) + ": " + Quoted(metres[i]) +
                                  " is not a positive number of metres");
            *sides[i] = *value;
        }

        const Attribute& imageSize = Require(tag, "imageSize");
        const std::vector<std::string_view> pixels = SplitWords(imageSize.value);
        if (pixels.size() != 2)
            Fail(imageSize.at, "imageSize " + Quoted(imageSize.value) + " is not two numbers (width height, in pixels)");
        int* const counts[] = {&target.imageWidth, &target.imageHeight};
        for (int i = 0; i < 2; ++i) {
            const std::optional<long long> value = ParseInteger(pixels[i]);
            // The range is checked while the number is still a long long, so the cast to int below
            // cannot lose anything. 16384 passes; 0 and 16385 do not.
            if (!value || *value < 1 || *value > target_data::kMaxSide)
                Fail(imageSize.at, "imageSize " + Quoted(imageSize.value) + ": " + Quoted(pixels[i]) +
                                       " is not a whole number of pixels from 1 to " +
                                       std::to_string(target_data::kMaxSide));
            *counts[i] = static_cast<int>(*value);
        }
        return target;
    }

    // Run before Require, which returns the first match and so would silently ignore a second
    // attribute of the same name. Callers have already matched the tag's name to a known element,
    // so it goes into messages unescaped.
    void CheckAttributes(const Tag& tag, std::initializer_list<std::string_view> known) {
        for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
            const Attribute& attribute = tag.attributes[i];
            if (std::find(known.begin(), known.end(), attribute.name) == known.end())
                Fail(attribute.at, "unknown attribute " + Printable(attribute.name) + " on <" +
                                       std::string(tag.name) + ">");
            for (std::size_t j = 0; j < i; ++j)
                if (tag.attributes[j].name == attribute.name)
                    Fail(attribute.at, "attribute " + std::string(attribute.name) + " appears twice on <" +
                                           std::string(tag.name) + ">");
        }
    }

    // The reference points into `tag`, which must outlive it. Fail does not return, so no value is
    // needed after it.
    const Attribute& Require(const Tag& tag, std::string_view name) {
        for (const Attribute& attribute : tag.attributes)
            if (attribute.name == name) return attribute;
        Fail(tag.at, "<" + std::string(tag.name) + "> is missing attribute " + std::string(name));
    }

    // At '<' followed by a name.
    Tag ReadStartTag() {
        Tag tag;
        // Keeps the offset of '<' for messages and moves past it in one step.
        tag.at = pos_++;
        tag.name = ReadName();
        // Parse has checked the character after '<', but ReadTargets comes here on '<' alone, so
        // the name can be empty.
        if (tag.name.empty()) Fail(tag.at, "expected an element name after '<'");
        while (true) {
            // Remembered because an attribute must be set off by whitespace: in a="1"b="2" the b
            // is refused. The closing > or /> needs none.
            const bool spaced = SkipSpace();
            if (AtEnd()) Fail(tag.at, "unterminated <" + Printable(tag.name) + "> tag");
            if (text_.substr(pos_, 2) == "/>") {
                pos_ += 2;
                tag.selfClosing = true;
                return tag;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                return tag;
            }
            if (!spaced || !IsNameStart(text_[pos_]))
                Fail(pos_, "unexpected " + Quoted(text_.substr(pos_, 1)) + " in <" + Printable(tag.name) + "> tag");
            tag.attributes.push_back(ReadAttribute());
        }
    }

    // The caller has seen a name-start character here, so the name is not empty. On return the
    // cursor is just past the closing quote.
    Attribute ReadAttribute() {
        Attribute attribute;
        attribute.at = pos_;
        attribute.name = ReadName();
        const std::string shown(Printable(attribute.name));
        SkipSpace();
        if (AtEnd() || text_[pos_] != '=') Fail(attribute.at, "attribute " + shown + " has no value");
        ++pos_;
        SkipSpace();
        if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\''))
            Fail(attribute.at, "the value of attribute " + shown + " is not in quotes");
        const char quote = text_[pos_++];
        // The value runs to the next quote of the same kind, so the other kind may stand inside it
        // unescaped.
        const std::size_t end = text_.find(quote, pos_);
        if (end == std::string_view::npos) Fail(attribute.at, "the value of attribute " + shown + " never ends");
        attribute.value = Unescape(text_.substr(pos_, end - pos_), attribute.at, shown);
        pos_ = end + 1;
        return attribute;
    }

    // Knows just the five named entities; numeric references such as &#65; are refused as unknown.
    std::string Unescape(std::string_view raw, std::size_t at, const std::string& attributeName) {
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        std::string value;
        value.reserve(raw.size());
        // One pass over the raw text, whose output is not scanned again: &amp;lt; becomes the text
        // &lt; and not '<'.
        for (std::size_t i = 0; i < raw.size();) {
            // This also stops a value whose closing quote was lost and which ran on into a later
            // tag.
            if (raw[i] == '<') Fail(at, "'<' in the value of attribute " + attributeName);
            if (raw[i] != '&') {
                value += raw[i++];
                continue;
            }
            const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                             [&](const auto& e) { return raw.substr(i, e.first.size()) == e.first; });
            if (entity == std::end(kEntities)) {
                const std::size_t semicolon = raw.find(';', i);
                // Shows the entity up to its semicolon, at most 12 bytes, or just the '&' when no
                // semicolon follows.
                const std::size_t length = semicolon == std::string_view::npos ? 1 : std::min<std::size_t>(semicolon - i + 1, 12);
                Fail(at, "unknown entity " + Quoted(raw.substr(i, length)) + " in attribute " + attributeName);
            }
            value += entity->second;
            i += entity->first.size();
        }
        return value;
    }

    // The first comparison covers only a prefix; requiring '>' after optional whitespace is what
    // refuses a longer name such as </ImageTargets>.
    void ReadEndTag(std::string_view name) {
        const std::size_t at = pos_;
        const std::string expected = "</" + std::string(name);
        if (text_.substr(pos_, expected.size()) != expected) Fail(at, "expected " + expected + ">");
        pos_ += expected.size();
        SkipSpace();
        if (AtEnd() || text_[pos_] != '>') Fail(at, "expected " + expected + ">");
        ++pos_;
    }

    // Does not check the first character and returns an empty view when no name character is
    // there, so callers must test one or the other.
    std::string_view ReadName() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    bool SkipSpace() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsSpace(text_[pos_])) ++pos_;
        return pos_ != start;
    }

    // Whitespace, comments and processing instructions (the XML declaration among them).
    void SkipMisc() {
        while (true) {
            SkipSpace();
            if (text_.substr(pos_, 4) == "<!--") {
                // The search starts after the opening four characters, so the dashes of <!--> are
                // not taken for its end as well.
                const std::size_t end = text_.find("-->", pos_ + 4);
                if (end == std::string_view::npos) Fail(pos_, "unterminated comment");
                pos_ = end + 3;
            } else if (text_.substr(pos_, 2) == "<?") {
                // The XML declaration is skipped without being read, so an encoding it states has
                // no effect; NameProblem requires UTF-8 names regardless.
                const std::size_t end = text_.find("?>", pos_ + 2);
                if (end == std::string_view::npos) Fail(pos_, "unterminated <?...?>");
                pos_ = end + 2;
            } else {
                return;
            }
        }
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

    // Counts the line breaks before `at`, so the first line is 1. This scans from the start of the
    // text, which is acceptable because it runs only when an error is being built.
    std::size_t LineAt(std::size_t at) const {
        at = std::min(at, text_.size());
        return 1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    }

    // Element and attribute names, which may hold any byte from 0x80 up.
    static std::string Printable(std::string_view name) {
        // Takes the quotes off again because messages put the name in angle brackets or plain
        // text; the escapes and the cut after 60 bytes remain.
        const std::string quoted = Quoted(name);
        return quoted.substr(1, quoted.size() - 2);
    }

    [[noreturn]] void Fail(std::size_t at, const std::string& reason) const {
        throw TargetDataError(file_ + ": line " + std::to_string(LineAt(at)) + ": " + reason);
    }
    // Used until the root element is recognised. It gives no line, since the whole file is of the
    // wrong kind.
    [[noreturn]] void NotADatabase(const std::string& reason) const {
        throw TargetDataError(file_ + ": not a tracker database: " + reason);
    }

    std::string_view text_;
    const std::string& file_;
    // Must not pass the end of the text: substr throws std::out_of_range beyond it, and the parser
    // calls substr at the cursor even at the end.
    std::size_t pos_ = 0;
};

// The inverse of Unescape, which must know every entity written here. Control characters are not
// handled, so names have to pass NameProblem first.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

[[noreturn]] void Refuse(const std::string& fileName, const std::string& reason) {
    throw TargetDataError(fileName + ": " + reason);
}

// Six decimals where that reads back as the same float (any real page), else the shortest text
// that does; nothing when no text does.
std::optional<std::string> FormatMetres(float value) {
    char text[64];
    // The buffer holds even the largest float, which takes 39 digits, a point and six decimals.
    const auto fixed = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    if (fixed.ec == std::errc()) {
        const std::string_view written(text, static_cast<std::size_t>(fixed.ptr - text));
        // 0.2f is written 0.200000 and reads back equal. 1e-7f would be written 0.000000, which
        // reads back as 0, so it goes on to the shortest form. A failed parse compares unequal
        // too.
        if (ParseFloat(written) == value) return std::string(written);
    }
    const auto shortest = std::to_chars(text, text + sizeof text, value);
    if (shortest.ec != std::errc()) return std::nullopt;
    const std::string_view written(text, static_cast<std::size_t>(shortest.ptr - text));
    if (ParseFloat(written) != value) return std::nullopt;
    return std::string(written);
}

}  // namespace

XmlDatabase ParseTargetXml(std::string_view text, const std::string& fileName) {
    // The temporary parser lives until Parse has returned, and the result holds its own copies of
    // the names.
    return XmlParser(text, fileName).Parse();
}

// The text is built in memory and returned only when every target has passed, so a refusal leaves
// no partial output.
std::string FormatTargetXml(const TargetDatabase& db, const std::string& fileName) {
    if (const std::string problem = target_data::DatabaseNameProblem(db.name); !problem.empty())
        Refuse(fileName, "database name: " + problem);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrackerDatabase name=\"" + Escape(db.name) +
                      "\" version=\"" + std::to_string(target_data::kXmlVersion) + "\">\n";
    // The views point at the names inside `db`, which stays unchanged throughout.
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < db.targets.size(); ++i) {
        const TargetRecord& target = db.targets[i];
        const std::string which = "target " + std::to_string(i + 1) + " " + Quoted(target.name) + ": ";
        if (const std::string problem = target_data::NameProblem(target.name); !problem.empty()) Refuse(fileName, which + problem);
        if (!names.insert(target.name).second) Refuse(fileName, which + "the name is used twice");
        // Has to come before FormatMetres, which would write infinity as "inf" and find that it
        // reads back equal.
        if (!target_data::IsPositiveFinite(target.widthM) || !target_data::IsPositiveFinite(target.heightM))
            Refuse(fileName, which + "the physical size must be positive and finite");
        const std::optional<std::string> width = FormatMetres(target.widthM);
        const std::optional<std::string> height = FormatMetres(target.heightM);
        if (!width || !height) Refuse(fileName, which + "the physical size cannot be written exactly");
        // The limit is cast to int so that the comparison stays signed.
        const auto inRange = [](int side) { return side >= 1 && side <= static_cast<int>(target_data::kMaxSide); };
        if (!inRange(target.imageWidth) || !inRange(target.imageHeight))
            Refuse(fileName, which + "the image size must be 1 to " + std::to_string(target_data::kMaxSide) + " pixels a side");
        // These attribute names and the order of width and height are what ReadTarget expects, so
        // the two must change together, along with kXmlVersion if older files no longer fit.
        out += "  <ImageTarget name=\"" + Escape(target.name) + "\" size=\"" + *width + " " + *height +
               "\" imageSize=\"" + std::to_string(target.imageWidth) + " " + std::to_string(target.imageHeight) +
               "\"/>\n";
    }
    out += "</TrackerDatabase>\n";
    return out;
}

}  // namespace lp::vision

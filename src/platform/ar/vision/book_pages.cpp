/*
 * Draws the pages of an invented children's book, and pictures that are not from it, out of a
 * seed. The generators at the end derive a seed for each index and purpose with StreamSeed;
 * BookPage then layers shared furniture, main picture, twin details, frame, sticker and grain at
 * one fixed size and scales the result last. The drawing helpers take their choices from an Rng
 * passed by reference, so the order and number of draws are part of the picture: adding, removing
 * or moving one changes what is drawn after it.
 */
#include "platform/ar/vision/book_pages.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace lp::vision {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Pages are drawn at this size and scaled to the one asked for, so a seed means one picture.
constexpr int kPageWidth = 800, kPageHeight = 1131;
// Spans x 60 to 740 and y 178 to 940, between the title band, which ends at y 156, and the
// instruction centred on y 975. Moving it means moving those in Furniture as well.
const cv::Rect kPictureArea{60, 178, 680, 762};
// Printed page numbers: book pages count from 1, look-alikes from here and twins from 2001, so the
// ranges stay apart up to 1000 pages of each kind.
constexpr int kLookAlikeFirstNumber = 1001;
constexpr int kTwinFirstNumber = 2001;
const char* const kInstruction = "Point the camera at the picture and watch it come alive!";

// Our own generator rather than <random>'s distributions, whose results differ between
// standard libraries.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    // This is SplitMix64: the state steps by a fixed odd constant and the output is a scrambled
    // copy of it. Unsigned arithmetic wraps by definition, so the sequence is the same on any
    // platform, and any seed will do, 0 included.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive.
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // The top 53 bits, as many as a double holds exactly, are scaled by 2^-53 to a fraction from 0
    // up to but not including 1. A shifted value of 2^52 gives 0.5, so Real(-18, 18) returns 0.
    double Real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Takes one draw whatever p is, and p 0 cannot come out true because the fraction is never
    // below it.
    bool Chance(double p) { return Real(0, 1) < p; }

private:
    uint64_t state_;
};

// Independent streams: what a page's picture, its sticker and its grain draw from.
enum class Stream : uint64_t { BookPicture = 1, LookAlikePicture, Sticker, Distractor, TwinDetail };

// Packs the seed into the upper 32 bits, the stream from bit 24 and the index below that: seed 1,
// BookPicture, index 2 becomes 0x101000002. Indices must be non-negative and below 2^24, or they
// would run into the stream's bits. The generator's second output is used, so neighbouring indices
// do not give neighbouring seeds.
uint64_t StreamSeed(uint32_t seed, Stream stream, int index) {
    Rng mix((static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(stream) << 24) ^ static_cast<uint64_t>(index));
    mix.Next();
    return mix.Next();
}

// The book's crayon box: bright, well-separated colours (BGR).
const std::array<cv::Scalar, 18> kCrayons{{
    {40, 40, 220},   {30, 140, 250},  {20, 210, 250},  {60, 180, 60},   {30, 110, 30},   {200, 160, 40},
    {170, 70, 20},   {150, 50, 120},  {200, 120, 230}, {90, 60, 140},   {120, 200, 160}, {230, 210, 120},
    {60, 90, 160},   {130, 130, 130}, {40, 40, 40},    {250, 250, 250}, {180, 110, 250}, {0, 160, 200},
}};
const cv::Scalar kInk{35, 30, 30};
const cv::Scalar kPaper{226, 240, 246};
const cv::Scalar kBand{150, 120, 20};  // the book's header colour

cv::Scalar Crayon(Rng& r) {
    const cv::Scalar& c = kCrayons[static_cast<size_t>(r.Int(0, static_cast<int>(kCrayons.size()) - 1))];
    auto jitter = [&](double v) { return std::clamp(v + r.Real(-18, 18), 0.0, 255.0); };
    // Braces evaluate the three draws from left to right; as ordinary function arguments their
    // order would be up to the compiler. A channel of 250 with a shift of 10 is clamped to 255.
    return {jitter(c[0]), jitter(c[1]), jitter(c[2])};
}

// Moves from a at t 0 to b at t 1, channel by channel: 40 mixed with 255 at 0.55 gives 158.25.
cv::Scalar Mix(const cv::Scalar& a, const cv::Scalar& b, double t) { return a * (1 - t) + b * t; }

const std::array<const char*, 40> kWords{{
    "sun",   "moon",   "happy",  "frog",   "jump",   "river",  "count",  "apple",  "seven",  "kite",
    "blue",  "dance",  "hello",  "tiger",  "boat",   "rain",   "cloud",  "robot",  "paint",  "magic",
    "forest", "garden", "rocket", "dragon", "puzzle", "friends", "twelve", "circle", "purple", "little",
    "castle", "ocean",  "snail",  "bounce", "giggle", "pirate", "summer", "window", "orange", "zebra",
}};

// Picks words with repeats allowed. The count must be at least 1, because the capital letter is
// written into the first character.
std::string Words(Rng& r, int count) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (i) line += ' ';
        line += kWords[static_cast<size_t>(r.Int(0, static_cast<int>(kWords.size()) - 1))];
    }
    // The subtraction relies on each entry of kWords starting with a lower-case letter.
    if (r.Chance(0.4)) line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

int Font(Rng& r) {
    static constexpr std::array<int, 8> kFonts{cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_PLAIN,        cv::FONT_HERSHEY_DUPLEX,
                                               cv::FONT_HERSHEY_COMPLEX, cv::FONT_HERSHEY_TRIPLEX,      cv::FONT_HERSHEY_COMPLEX_SMALL,
                                               cv::FONT_HERSHEY_SCRIPT_SIMPLEX, cv::FONT_HERSHEY_SCRIPT_COMPLEX};
    // Italic is a flag bit on top of the font number, so a caller can mask it off again, as
    // TextPage does.
    return kFonts[static_cast<size_t>(r.Int(0, 7))] | (r.Chance(0.2) ? cv::FONT_ITALIC : 0);
}

void CentredText(cv::Mat& img, const std::string& text, cv::Point centre, int font, double scale, const cv::Scalar& colour,
                 int thickness) {
    int baseline = 0;
    const cv::Size size = cv::getTextSize(text, font, scale, thickness, &baseline);
    // putText takes the left end of the baseline, not the middle, so the text is moved left by
    // half its width and down by half its height: text 100 wide and 20 high centred on (400, 92)
    // starts at (350, 102). The tails of letters such as g and p are not counted and hang below.
    cv::putText(img, text, {centre.x - size.width / 2, centre.y + size.height / 2}, font, scale, colour, thickness, cv::LINE_AA);
}

// Corners alternate between the full radius and 0.45 of it, half a point's angle apart: 5 points
// make 10 corners at 36 degree steps, and radius 20 has its notches at 9. The quarter turn taken
// off puts the first tip at the top when turn is 0, since y grows downwards.
void Star(cv::Mat& img, cv::Point2d centre, double radius, double turn, const cv::Scalar& fill, int points = 5) {
    std::vector<cv::Point> corners;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = turn + i * kPi / points - kPi / 2;
        const double rr = (i % 2 ? 0.45 : 1.0) * radius;
        corners.emplace_back(cvRound(centre.x + rr * std::cos(a)), cvRound(centre.y + rr * std::sin(a)));
    }
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{corners}, fill, cv::LINE_AA);
    cv::polylines(img, std::vector<std::vector<cv::Point>>{corners}, true, kInk, radius > 18 ? 2 : 1, cv::LINE_AA);
}

void Gradient(cv::Mat& img, cv::Rect area, const cv::Scalar& from, const cv::Scalar& to, bool vertical) {
    // Clipping first keeps the colour steps to the lines really drawn, and an area wholly outside
    // the image leaves nothing to do.
    area &= cv::Rect(0, 0, img.cols, img.rows);
    const int steps = vertical ? area.height : area.width;
    for (int i = 0; i < steps; ++i) {
        // Dividing by steps - 1 lets the last line reach the end colour: 5 lines take t 0, 0.25,
        // 0.5, 0.75 and 1. A single line would divide by zero, so it takes the start colour.
        const cv::Scalar c = Mix(from, to, steps > 1 ? static_cast<double>(i) / (steps - 1) : 0);
        if (vertical)
            cv::line(img, {area.x, area.y + i}, {area.x + area.width - 1, area.y + i}, c);
        else
            cv::line(img, {area.x + i, area.y}, {area.x + i, area.y + area.height - 1}, c);
    }
}

void RandomPolygon(cv::Mat& img, Rng& r, cv::Point2d centre, double radius, const cv::Scalar& fill) {
    const int n = r.Int(3, 8);
    const double turn = r.Real(0, 2 * kPi);
    std::vector<cv::Point> corners;
    for (int i = 0; i < n; ++i) {
        // The jitter is small enough to keep the corners in order: with 8 corners they are 0.785
        // radians apart, and two opposite shifts of 0.25 still leave 0.285, so before rounding the
        // outline does not cross itself.
        const double a = turn + 2 * kPi * i / n + r.Real(-0.25, 0.25);
        const double rr = radius * r.Real(0.6, 1.0);
        corners.emplace_back(cvRound(centre.x + rr * std::cos(a)), cvRound(centre.y + rr * std::sin(a)));
    }
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{corners}, fill, cv::LINE_AA);
    cv::polylines(img, std::vector<std::vector<cv::Point>>{corners}, true, kInk, 2, cv::LINE_AA);
}

// One small or large shape, filled and outlined.
void Shape(cv::Mat& img, Rng& r, double minSize, double maxSize) {
    // The centre may lie right on the edge, so part of a shape can fall outside, where OpenCV
    // clips it.
    const cv::Point2d c{r.Real(0, img.cols), r.Real(0, img.rows)};
    const double s = r.Real(minSize, maxSize);
    const cv::Scalar fill = Crayon(r);
    const int outline = s > 30 ? 2 : 1;
    // The cases take different numbers of draws, so changing one of them also changes whatever is
    // drawn later from the same generator.
    switch (r.Int(0, 4)) {
    case 0:
        cv::circle(img, c, cvRound(s / 2), fill, cv::FILLED, cv::LINE_AA);
        cv::circle(img, c, cvRound(s / 2), kInk, outline, cv::LINE_AA);
        if (r.Chance(0.5)) cv::circle(img, c, cvRound(s / 4), Crayon(r), cv::FILLED, cv::LINE_AA);
        break;
    case 1: {
        const cv::RotatedRect box(c, cv::Size2f(static_cast<float>(s), static_cast<float>(s * r.Real(0.4, 1.0))),
                                  static_cast<float>(r.Real(0, 180)));
        cv::Point2f p[4];
        box.points(p);
        std::vector<cv::Point> corners(p, p + 4);
        cv::fillConvexPoly(img, corners, fill, cv::LINE_AA);
        cv::polylines(img, std::vector<std::vector<cv::Point>>{corners}, true, kInk, outline, cv::LINE_AA);
        break;
    }
    case 2:
        cv::ellipse(img, c, cv::Size(cvRound(s / 2), cvRound(s * r.Real(0.15, 0.4))), r.Real(0, 180), 0, 360, fill, cv::FILLED,
                    cv::LINE_AA);
        cv::ellipse(img, c, cv::Size(cvRound(s / 2), cvRound(s * 0.2)), r.Real(0, 180), 0, 360, kInk, outline, cv::LINE_AA);
        break;
    case 3: Star(img, c, s / 2, r.Real(0, kPi), fill, r.Int(4, 7)); break;
    default: RandomPolygon(img, r, c, s / 2, fill); break;
    }
}

// A patch of pattern in a frame: checks, stripes, zigzags, dots or rings.
void PatternPatch(cv::Mat& img, Rng& r, cv::Rect area) {
    area &= cv::Rect(0, 0, img.cols, img.rows);
    // Slivers left by the clipping are dropped before a draw is made, so a skipped patch takes
    // nothing from the generator.
    if (area.width < 8 || area.height < 8) return;
    // This is a view onto the image's own pixels: what is drawn in it lands in the image and is
    // cut off at the patch's edge.
    cv::Mat patch = img(area);
    const cv::Scalar a = Crayon(r), b = Crayon(r);
    patch.setTo(a);
    const int cell = r.Int(8, 22);
    switch (r.Int(0, 4)) {
    case 0:
        // Odd rows start one cell further in, which makes the chequerboard: with cells of 10, row
        // 0 fills x 0, 20, 40 and row 1 fills 10, 30, 50.
        for (int y = 0; y < patch.rows; y += cell)
            for (int x = ((y / cell) % 2) * cell; x < patch.cols; x += 2 * cell)
                cv::rectangle(patch, cv::Rect(x, y, cell, cell), b, cv::FILLED);
        break;
    case 1:
        // Each stripe climbs to the right by the patch's height, so the first must start that far
        // left of the patch to cover its upper left corner.
        for (int x = -patch.rows; x < patch.cols; x += cell)
            cv::line(patch, {x, patch.rows}, {x + patch.rows, 0}, b, std::max(2, cell / 3), cv::LINE_AA);
        break;
    case 2:
        for (int y = cell; y < patch.rows; y += cell) {
            std::vector<cv::Point> zig;
            // The flag flips at each point, so the line swings between y and half a cell above it;
            // running on for a cell past the right edge makes sure the zigzag reaches it.
            for (int x = 0, up = 0; x <= patch.cols + cell; x += cell / 2 + 2, up ^= 1) zig.emplace_back(x, y - up * cell / 2);
            cv::polylines(patch, std::vector<std::vector<cv::Point>>{zig}, false, b, 2, cv::LINE_AA);
        }
        break;
    case 3:
        for (int y = cell / 2; y < patch.rows; y += cell)
            for (int x = cell / 2 + ((y / cell) % 2) * cell / 2; x < patch.cols; x += cell)
                cv::circle(patch, {x, y}, std::max(2, cell / 3), b, cv::FILLED, cv::LINE_AA);
        break;
    default: {
        const cv::Point c{r.Int(0, patch.cols), r.Int(0, patch.rows)};
        // Discs are painted from large to small, each leaving a ring one cell wide of the one
        // before. The first radius, width plus height, covers the patch wherever the centre lies.
        // As the radius falls by a cell, the quotient falls by one and the colours alternate: with
        // cells of 10, radii 95 and 85 give 9 and 8.
        for (int rad = patch.cols + patch.rows; rad > 0; rad -= cell) cv::circle(patch, c, rad, (rad / cell) % 2 ? a : b, cv::FILLED);
        break;
    }
    }
    // The frame is drawn on the image rather than the view, so the stroke is not cut at the
    // patch's edge.
    cv::rectangle(img, area, kInk, 2);
}

// A creature made of circles, ellipses and polygons, about `size` pixels tall.
void Character(cv::Mat& img, Rng& r, cv::Point2d c, double size) {
    // Parts are painted from back to front, each covering the joints of those before it, so the
    // order of the blocks below matters as much as their coordinates.
    const cv::Scalar body = Crayon(r), belly = Mix(body, {255, 255, 255}, 0.55), accent = Crayon(r);
    // Positions are fractions of the size, measured from the figure's centre with y downwards: at
    // size 200, P(0, -0.3) lies 60 pixels above it. The feet reach 0.57 below the centre and a
    // hat's tip 0.78 above. S and R give at least 1 pixel, so a tiny figure keeps its parts.
    const auto P = [&](double dx, double dy) { return cv::Point(cvRound(c.x + dx * size), cvRound(c.y + dy * size)); };
    const auto S = [&](double w, double h) { return cv::Size(std::max(1, cvRound(w * size)), std::max(1, cvRound(h * size))); };
    const auto R = [&](double rr) { return std::max(1, cvRound(rr * size)); };
    const int line = size > 120 ? 3 : 2;

    // Legs and arms first, so the body covers their roots.
    for (int side : {-1, 1}) {
        cv::ellipse(img, P(0.16 * side, 0.45), S(0.08, 0.12), 0, 0, 360, body, cv::FILLED, cv::LINE_AA);
        cv::ellipse(img, P(0.16 * side, 0.45), S(0.08, 0.12), 0, 0, 360, kInk, line, cv::LINE_AA);
        const double a = r.Real(-1.2, 0.9);
        // The angle raises or lowers the arm: -1.2 puts the hand about 0.09 above the figure's
        // centre and 0.9 about 0.29 below it, while the shoulder stays at 0.12 below.
        const cv::Point hand = P(side * (0.32 + 0.18 * std::cos(a)), 0.12 + 0.22 * std::sin(a));
        cv::line(img, P(0.2 * side, 0.12), hand, kInk, R(0.07) + 2, cv::LINE_AA);
        cv::line(img, P(0.2 * side, 0.12), hand, body, R(0.07), cv::LINE_AA);
        cv::circle(img, hand, R(0.05), accent, cv::FILLED, cv::LINE_AA);
        cv::circle(img, hand, R(0.05), kInk, 1, cv::LINE_AA);
    }
    cv::ellipse(img, P(0, 0.18), S(0.26, 0.3), 0, 0, 360, body, cv::FILLED, cv::LINE_AA);
    cv::ellipse(img, P(0, 0.22), S(0.15, 0.2), 0, 0, 360, belly, cv::FILLED, cv::LINE_AA);
    if (r.Chance(0.5))
        for (int i = 0; i < 3; ++i) cv::circle(img, P(0, 0.12 + 0.08 * i), R(0.025), accent, cv::FILLED, cv::LINE_AA);
    // The body's outline comes after the belly and buttons, so their fill cannot cover it.
    cv::ellipse(img, P(0, 0.18), S(0.26, 0.3), 0, 0, 360, kInk, line, cv::LINE_AA);

    // Ears or antennae, then the head.
    const int ears = r.Int(0, 3);
    for (int side : {-1, 1}) {
        if (ears == 0) {
            std::vector<cv::Point> ear{P(0.12 * side, -0.42), P(0.3 * side, -0.58), P(0.28 * side, -0.3)};
            cv::fillConvexPoly(img, ear, body, cv::LINE_AA);
            cv::polylines(img, std::vector<std::vector<cv::Point>>{ear}, true, kInk, line, cv::LINE_AA);
        } else if (ears == 1) {
            cv::circle(img, P(0.22 * side, -0.45), R(0.09), body, cv::FILLED, cv::LINE_AA);
            cv::circle(img, P(0.22 * side, -0.45), R(0.09), kInk, line, cv::LINE_AA);
            cv::circle(img, P(0.22 * side, -0.45), R(0.045), belly, cv::FILLED, cv::LINE_AA);
        } else if (ears == 2) {
            cv::line(img, P(0.08 * side, -0.45), P(0.2 * side, -0.68), kInk, line, cv::LINE_AA);
            Star(img, P(0.2 * side, -0.68), 0.07 * size, 0, accent);
        } else {
            cv::ellipse(img, P(0.1 * side, -0.6), S(0.06, 0.2), 12 * side, 0, 360, body, cv::FILLED, cv::LINE_AA);
            cv::ellipse(img, P(0.1 * side, -0.6), S(0.06, 0.2), 12 * side, 0, 360, kInk, line, cv::LINE_AA);
        }
    }
    cv::circle(img, P(0, -0.3), R(0.22), body, cv::FILLED, cv::LINE_AA);
    cv::circle(img, P(0, -0.3), R(0.22), kInk, line, cv::LINE_AA);

    // The face: eyes looking somewhere, cheeks, a mouth.
    const double look = r.Real(-0.03, 0.03);
    for (int side : {-1, 1}) {
        cv::circle(img, P(0.08 * side, -0.34), R(0.055), {255, 255, 255}, cv::FILLED, cv::LINE_AA);
        cv::circle(img, P(0.08 * side, -0.34), R(0.055), kInk, 1, cv::LINE_AA);
        cv::circle(img, P(0.08 * side + look, -0.335), R(0.025), kInk, cv::FILLED, cv::LINE_AA);
        cv::circle(img, P(0.15 * side, -0.24), R(0.03), {160, 140, 250}, cv::FILLED, cv::LINE_AA);
    }
    const double open = r.Real(0, 1);
    // With y pointing down, the arc from 10 to 170 degrees is the lower part of the ellipse, which
    // makes a smile; a larger value makes it deeper.
    cv::ellipse(img, P(0, -0.23), S(0.08, 0.02 + 0.05 * open), 0, 10, 170, kInk, line, cv::LINE_AA);

    if (r.Chance(0.35)) {  // a party hat
        std::vector<cv::Point> hat{P(-0.12, -0.48), P(0.12, -0.48), P(0.02, -0.78)};
        cv::fillConvexPoly(img, hat, accent, cv::LINE_AA);
        cv::polylines(img, std::vector<std::vector<cv::Point>>{hat}, true, kInk, line, cv::LINE_AA);
        cv::circle(img, P(0.02, -0.78), R(0.04), Crayon(r), cv::FILLED, cv::LINE_AA);
    }
}

// The base is the middle of the trunk's foot, and the rest is measured upwards from it in parts of
// the height.
void Tree(cv::Mat& img, Rng& r, cv::Point base, double height) {
    const int trunk = std::max(4, cvRound(height * 0.12));
    cv::rectangle(img, cv::Rect(base.x - trunk / 2, cvRound(base.y - height * 0.45), trunk, cvRound(height * 0.45)), {30, 70, 110},
                  cv::FILLED);
    const cv::Scalar leaves = Mix({40, 150, 40}, Crayon(r), 0.25);
    if (r.Chance(0.5)) {
        for (int i = 0; i < 3; ++i) {
            // Three tiers from the bottom up, each narrower and overlapping the one below. At
            // height 100 their lower edges are 40, 60 and 80 above the base with half-widths 40,
            // 32 and 24, and the top tip is at 115, a little over the nominal height.
            const double y = base.y - height * (0.4 + 0.2 * i), w = height * (0.4 - 0.08 * i);
            std::vector<cv::Point> tri{{cvRound(base.x - w), cvRound(y)}, {cvRound(base.x + w), cvRound(y)},
                                       {base.x, cvRound(y - height * 0.35)}};
            cv::fillConvexPoly(img, tri, leaves, cv::LINE_AA);
            cv::polylines(img, std::vector<std::vector<cv::Point>>{tri}, true, kInk, 1, cv::LINE_AA);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            const cv::Point blob{cvRound(base.x + height * r.Real(-0.2, 0.2)), cvRound(base.y - height * r.Real(0.55, 0.85))};
            cv::circle(img, blob, cvRound(height * r.Real(0.16, 0.24)), leaves, cv::FILLED, cv::LINE_AA);
            cv::circle(img, blob, cvRound(height * 0.2), kInk, 1, cv::LINE_AA);
        }
        for (int i = 0; i < 4; ++i)
            cv::circle(img, {cvRound(base.x + height * r.Real(-0.25, 0.25)), cvRound(base.y - height * r.Real(0.5, 0.9))},
                       std::max(2, cvRound(height * 0.04)), {40, 40, 210}, cv::FILLED, cv::LINE_AA);
    }
}

// The base is the middle of the ground line. Walls rise 0.7 of the width and the roof another
// 0.45, so a house 200 wide stands 230 high.
void House(cv::Mat& img, Rng& r, cv::Point base, double width) {
    const cv::Scalar wall = Crayon(r), roof = Crayon(r);
    const cv::Rect box(cvRound(base.x - width / 2), cvRound(base.y - width * 0.7), cvRound(width), cvRound(width * 0.7));
    cv::rectangle(img, box, wall, cv::FILLED);
    cv::rectangle(img, box, kInk, 2);
    std::vector<cv::Point> top{{box.x - 10, box.y}, {box.x + box.width + 10, box.y}, {base.x, cvRound(box.y - width * 0.45)}};
    cv::fillConvexPoly(img, top, roof, cv::LINE_AA);
    cv::polylines(img, std::vector<std::vector<cv::Point>>{top}, true, kInk, 2, cv::LINE_AA);
    const int w = cvRound(width * 0.2);
    for (int side : {-1, 1}) {
        // For a width of 200 the windows are 40 wide and centred 54 to either side, which leaves
        // 14 pixels between each and the door of the same width in the middle.
        const cv::Rect window(base.x + side * cvRound(width * 0.27) - w / 2, box.y + cvRound(width * 0.12), w, w);
        cv::rectangle(img, window, {240, 230, 170}, cv::FILLED);
        cv::rectangle(img, window, kInk, 2);
        cv::line(img, {window.x + w / 2, window.y}, {window.x + w / 2, window.y + w}, kInk, 1);
        cv::line(img, {window.x, window.y + w / 2}, {window.x + w, window.y + w / 2}, kInk, 1);
    }
    const cv::Rect door(base.x - w / 2, base.y - cvRound(w * 1.6), w, cvRound(w * 1.6));
    cv::rectangle(img, door, Crayon(r), cv::FILLED);
    cv::rectangle(img, door, kInk, 2);
    cv::circle(img, {door.x + w - 5, door.y + door.height / 2}, 3, kInk, cv::FILLED);
}

// Sky, sun, clouds, rolling hills, trees, perhaps a house and flowers.
void Landscape(cv::Mat& img, Rng& r) {
    const int w = img.cols, h = img.rows;
    const bool night = r.Chance(0.2);
    Gradient(img, {0, 0, w, h}, night ? cv::Scalar(90, 30, 20) : cv::Scalar(240, 200, 120),
             night ? cv::Scalar(160, 80, 60) : cv::Scalar(250, 240, 210), true);
    const cv::Point sun{r.Int(w / 8, w * 7 / 8), r.Int(h / 12, h / 4)};
    const int sunR = r.Int(h / 20, h / 11);
    if (night) {
        cv::circle(img, sun, sunR, {200, 240, 250}, cv::FILLED, cv::LINE_AA);
        // A second disc close to the sky's colour, shifted to the upper right, covers part of the
        // moon and leaves a crescent.
        cv::circle(img, sun + cv::Point(sunR / 2, -sunR / 4), sunR, {100, 40, 25}, cv::FILLED, cv::LINE_AA);
        for (int i = 0; i < 14; ++i) Star(img, {r.Real(0, w), r.Real(0, h * 0.4)}, r.Real(4, 12), r.Real(0, 1), {120, 240, 250});
    } else {
        const int rays = r.Int(8, 16);
        for (int i = 0; i < rays; ++i) {
            const double a = 2 * kPi * i / rays;
            // Rays run from 1.2 to 1.7 times the sun's radius, so a gap remains around the disc.
            cv::line(img, sun + cv::Point(cvRound(sunR * 1.2 * std::cos(a)), cvRound(sunR * 1.2 * std::sin(a))),
                     sun + cv::Point(cvRound(sunR * 1.7 * std::cos(a)), cvRound(sunR * 1.7 * std::sin(a))), {20, 190, 250}, 4,
                     cv::LINE_AA);
        }
        cv::circle(img, sun, sunR, {30, 210, 255}, cv::FILLED, cv::LINE_AA);
        cv::circle(img, sun, sunR, {20, 140, 230}, 2, cv::LINE_AA);
    }
    for (int i = r.Int(1, 3); i > 0; --i) {
        const cv::Point c{r.Int(0, w), r.Int(h / 10, h / 3)};
        const int s = r.Int(h / 30, h / 16);
        // Four overlapping puffs stand one radius apart, from one left of the centre to two right
        // of it, the odd ones raised by half a radius.
        for (int k = 0; k < 4; ++k)
            cv::ellipse(img, c + cv::Point((k - 1) * s, k % 2 ? -s / 2 : 0), cv::Size(s, cvRound(s * 0.8)), 0, 0, 360,
                        {250, 250, 250}, cv::FILLED, cv::LINE_AA);
    }
    // Hills, far to near, each a wave of its own.
    const int layers = r.Int(2, 3);
    for (int layer = 0; layer < layers; ++layer) {
        // The levels are 0.5, 0.65 and 0.8 of the height. Each nearer hill is painted over the one
        // behind and over that hill's trees.
        const double base = h * (0.5 + 0.15 * layer), amp = h * r.Real(0.03, 0.09);
        const double freq = r.Real(1, 3.5) * 2 * kPi / w, phase = r.Real(0, 2 * kPi);
        // The outline starts in the bottom left corner and ends in the bottom right one, so the
        // polygon closes along the lower edge and fills the ground under the wave.
        std::vector<cv::Point> hill{{0, h}};
        for (int x = 0; x <= w; x += 8) hill.emplace_back(x, cvRound(base + amp * std::sin(freq * x + phase)));
        hill.emplace_back(w, h);
        const cv::Scalar green = Mix({70, 190, 110}, {30, 110, 40}, layer / 2.0);
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{hill}, Mix(green, Crayon(r), 0.15), cv::LINE_AA);
        cv::polylines(img, std::vector<std::vector<cv::Point>>{hill}, false, Mix(green, kInk, 0.5), 2, cv::LINE_AA);
        for (int t = r.Int(0, 3); t > 0; --t) {
            const int x = r.Int(0, w);
            // The same wave formula as the hill's outline puts the tree on its slope, and the
            // extra 6 pixels sink the trunk into the ground so that no gap shows.
            Tree(img, r, {x, cvRound(base + amp * std::sin(freq * x + phase)) + 6}, h * r.Real(0.1, 0.22));
        }
    }
    if (r.Chance(0.5)) House(img, r, {r.Int(w / 5, w * 4 / 5), cvRound(h * 0.72)}, w * r.Real(0.18, 0.3));
    for (int i = r.Int(3, 9); i > 0; --i) {
        const cv::Point f{r.Int(0, w), r.Int(h * 4 / 5, h)};
        const int s = r.Int(5, 11);
        const cv::Scalar petal = Crayon(r);
        // The step of 1.2566 radians is a fifth of a full turn, which spaces the five petals
        // evenly.
        for (int k = 0; k < 5; ++k)
            cv::circle(img, f + cv::Point(cvRound(s * std::cos(k * 1.2566)), cvRound(s * std::sin(k * 1.2566))), s * 2 / 3, petal,
                       cv::FILLED, cv::LINE_AA);
        cv::circle(img, f, s / 2, {30, 200, 250}, cv::FILLED, cv::LINE_AA);
    }
}

void SpeechBubble(cv::Mat& img, Rng& r, cv::Point anchor) {
    const std::string text = Words(r, r.Int(1, 3)) + (r.Chance(0.5) ? "!" : "?");
    const int font = Font(r);
    const double scale = r.Real(0.6, 1.0);
    int baseline = 0;
    const cv::Size size = cv::getTextSize(text, font, scale, 2, &baseline);
    // The anchor is the tip of the tail. The bubble's half-height is the text's height plus 14, so
    // its lower edge always ends 16 pixels above the anchor.
    const cv::Point centre{anchor.x, anchor.y - size.height - 30};
    cv::ellipse(img, centre, cv::Size(size.width / 2 + 24, size.height + 14), 0, 0, 360, {255, 255, 255}, cv::FILLED, cv::LINE_AA);
    cv::ellipse(img, centre, cv::Size(size.width / 2 + 24, size.height + 14), 0, 0, 360, kInk, 2, cv::LINE_AA);
    // The tail's two roots lie 6 pixels inside the bubble's lowest point. Its white fill therefore
    // wipes out the outline between them, and as just the two long sides are inked, tail and
    // bubble join into one shape. This has to follow the bubble's outline.
    std::vector<cv::Point> tail{centre + cv::Point(-8, size.height + 8), centre + cv::Point(8, size.height + 8), anchor};
    cv::fillConvexPoly(img, tail, {255, 255, 255}, cv::LINE_AA);
    cv::line(img, tail[0], anchor, kInk, 2, cv::LINE_AA);
    cv::line(img, tail[1], anchor, kInk, 2, cv::LINE_AA);
    CentredText(img, text, centre, font, scale, kInk, 2);
}

// Lines of words in assorted fonts and sizes, sometimes on a label.
void TextLines(cv::Mat& img, Rng& r, int lines) {
    for (int i = 0; i < lines; ++i) {
        const std::string text = Words(r, r.Int(1, 4));
        const int font = Font(r), thickness = r.Int(1, 3);
        const double scale = r.Real(0.5, 1.6);
        int baseline = 0;
        const cv::Size size = cv::getTextSize(text, font, scale, thickness, &baseline);
        // The point is the left end of the baseline: y runs from the text's height to the baseline
        // depth above the lower edge, so the text fits vertically. Text wider than the image
        // starts at x 0 and is cut off. The image must be taller than the text, or the range would
        // be empty.
        const cv::Point at{r.Int(0, std::max(0, img.cols - size.width)), r.Int(size.height, img.rows - baseline)};
        if (r.Chance(0.4)) {
            const cv::Rect label(at.x - 8, at.y - size.height - 8, size.width + 16, size.height + baseline + 16);
            cv::rectangle(img, label, Mix(Crayon(r), {255, 255, 255}, 0.6), cv::FILLED);
            cv::rectangle(img, label, kInk, 2);
        }
        cv::putText(img, text, at, font, scale, r.Chance(0.6) ? kInk : Crayon(r), thickness, cv::LINE_AA);
    }
}

// The small round badge a page wears near a corner: a symbol and a number.
void Sticker(cv::Mat& img, uint64_t seed, cv::Point centre, int radius) {
    // The badge has a generator of its own, so its look depends on the seed alone and not on how
    // many draws the picture took.
    Rng r(seed);
    const cv::Scalar rim = Crayon(r), face = Mix(Crayon(r), {255, 255, 255}, 0.4);
    cv::circle(img, centre, radius, rim, cv::FILLED, cv::LINE_AA);
    // At radius 40 the face has radius 32, leaving a rim 8 wide, and the dots below sit at 36, in
    // the middle of it.
    cv::circle(img, centre, radius * 4 / 5, face, cv::FILLED, cv::LINE_AA);
    cv::circle(img, centre, radius, kInk, 2, cv::LINE_AA);
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        cv::circle(img, centre + cv::Point(cvRound(radius * 0.9 * std::cos(a)), cvRound(radius * 0.9 * std::sin(a))), 2, kInk,
                   cv::FILLED);
    }
    if (r.Chance(0.5))
        Star(img, centre + cv::Point(0, -radius / 4), radius * 0.35, r.Real(0, 1), Crayon(r), r.Int(5, 7));
    else
        RandomPolygon(img, r, centre + cv::Point(0, -radius / 4), radius * 0.35, Crayon(r));
    CentredText(img, std::to_string(r.Int(1, 99)), centre + cv::Point(0, radius / 3), cv::FONT_HERSHEY_DUPLEX, radius / 60.0, kInk,
                2);
}

// A main picture: a scene or a patterned ground, then patches, creatures, stars, shapes, words.
void MainPicture(cv::Mat& img, Rng& r) {
    const int w = img.cols, h = img.rows;
    // The second chance applies to the 40 percent that are not landscapes, so a gradient and a
    // patterned ground each come up about one time in five.
    if (r.Chance(0.6)) {
        Landscape(img, r);
    } else if (r.Chance(0.5)) {
        Gradient(img, {0, 0, w, h}, Mix(Crayon(r), {255, 255, 255}, 0.5), Mix(Crayon(r), {255, 255, 255}, 0.3), r.Chance(0.5));
    } else {
        PatternPatch(img, r, {0, 0, w, h});
        // The pale panel covers the middle of the pattern and leaves a border of a tenth of the
        // picture on each side.
        cv::rectangle(img, cv::Rect(w / 10, h / 10, w * 8 / 10, h * 8 / 10), Mix(Crayon(r), {255, 255, 255}, 0.7), cv::FILLED);
    }
    // Counting down lets the number be drawn once, in the loop's first part; as a limit in the
    // condition it would be drawn afresh on each pass.
    for (int i = r.Int(0, 2); i > 0; --i)
        PatternPatch(img, r, {r.Int(0, w * 3 / 4), r.Int(0, h * 3 / 4), r.Int(w / 8, w / 3), r.Int(h / 12, h / 4)});
    for (int i = r.Int(4, 12); i > 0; --i) Shape(img, r, 12, 45);
    for (int i = r.Int(1, 3); i > 0; --i) Shape(img, r, 70, 180);
    for (int i = r.Int(2, 10); i > 0; --i) Star(img, {r.Real(0, w), r.Real(0, h)}, r.Real(8, 40), r.Real(0, kPi), Crayon(r));
    const int characters = r.Int(1, 3);
    for (int i = 0; i < characters; ++i) {
        const double size = r.Real(0.18, 0.42) * h;
        // Each creature stands in a strip of its own, away from the strip's edges: two of them on
        // a width of 680 have their centres at x 102 to 238 and 442 to 578.
        const cv::Point2d at{(i + r.Real(0.3, 0.7)) * w / characters, r.Real(0.45, 0.75) * h};
        Character(img, r, at, size);
        // The tail's tip lies 0.6 of the size above the centre, just over the head, whose top is
        // at 0.52.
        if (r.Chance(0.5)) SpeechBubble(img, r, cv::Point(cvRound(at.x), cvRound(at.y - 0.6 * size)));
    }
    TextLines(img, r, r.Int(1, 3));
    for (int i = r.Int(2, 6); i > 0; --i) Shape(img, r, 10, 28);
}

// Paper grain: one field of noise for everything, shifted by a per-picture offset, so a picture
// costs two saturating adds rather than a fresh field of random numbers.
struct GrainTiles {
    // The field is 576 on a side, so a full block of 512 still fits inside it at the largest
    // offset, 63.
    static constexpr int kBlock = 512, kSlack = 64;
    cv::Mat up, down;  // the noise's positive and negative parts, 8-bit BGR
};

const GrainTiles& Grain() {
    // Built on first use and then shared; the fixed seed makes it the same field in each run.
    static const GrainTiles tiles = [] {
        cv::Mat noise(GrainTiles::kBlock + GrainTiles::kSlack, GrainTiles::kBlock + GrainTiles::kSlack, CV_16SC3);
        cv::RNG rng(0x6772616Eu);
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(3));
        GrainTiles t;
        cv::Mat negative = -noise;
        // A noise value of 4 becomes 4 in the first part and 0 in the second, and -3 becomes 0 and
        // 3, so adding one and subtracting the other applies the signed noise with 8-bit
        // arithmetic.
        noise.convertTo(t.up, CV_8UC3);  // saturating: the negative half becomes 0
        negative.convertTo(t.down, CV_8UC3);
        return t;
    }();
    return tiles;
}

void PaperGrain(cv::Mat& img, uint64_t seed) {
    const GrainTiles& grain = Grain();
    // The offsets come from separate bits of the seed, 0 to 5 and 8 to 13: a seed of 0x0305 shifts
    // by 5 across and 3 down.
    const int ox = static_cast<int>(seed % GrainTiles::kSlack), oy = static_cast<int>((seed >> 8) % GrainTiles::kSlack);
    for (int y = 0; y < img.rows; y += GrainTiles::kBlock)
        for (int x = 0; x < img.cols; x += GrainTiles::kBlock) {
            // The last column and row of blocks may be smaller: a width of 800 splits into 512 and
            // 288. Blocks of one image share the same offset, so the grain repeats every 512
            // pixels.
            const int w = std::min(GrainTiles::kBlock, img.cols - x), h = std::min(GrainTiles::kBlock, img.rows - y);
            cv::Mat block = img(cv::Rect(x, y, w, h));
            // The block is a view, so both steps write straight into the image. They saturate at
            // 255 and 0 instead of wrapping, which would turn a white pixel dark.
            cv::add(block, grain.up(cv::Rect(ox, oy, w, h)), block);
            cv::subtract(block, grain.down(cv::Rect(ox, oy, w, h)), block);
        }
}

// What every page of the book shares: paper, border, title band, instruction, page number.
void Furniture(cv::Mat& page, int number, const std::string& instruction = kInstruction) {
    // Filling with paper comes first because the page arrives uninitialised. The coordinates below
    // are for the fixed page size, so this cannot be used on a scaled page.
    page.setTo(kPaper);
    cv::rectangle(page, cv::Rect(14, 14, kPageWidth - 28, kPageHeight - 28), kBand, 3);
    cv::rectangle(page, cv::Rect(40, 40, kPageWidth - 80, kPageHeight - 80), kBand, 2);
    // A chain of diamonds and dots between the two frames.
    auto motif = [&](cv::Point c, int i) {
        if (i % 2) {
            cv::circle(page, c, 3, kBand, cv::FILLED, cv::LINE_AA);
        } else {
            std::vector<cv::Point> d{c + cv::Point(0, -7), c + cv::Point(7, 0), c + cv::Point(0, 7), c + cv::Point(-7, 0)};
            cv::fillConvexPoly(page, d, {40, 150, 240}, cv::LINE_AA);
        }
    };
    int i = 0;
    // The 720 pixels divide evenly by 24, giving 31 places with a diamond at both ends. The row's
    // y of 27 runs midway between the frames at 14 and 40.
    for (int x = 40; x <= kPageWidth - 40; x += 24, ++i) {
        motif({x, 27}, i);
        motif({x, kPageHeight - 27}, i);
    }
    i = 0;
    for (int y = 64; y <= kPageHeight - 64; y += 24, ++i) {
        motif({27, y}, i);
        motif({kPageWidth - 27, y}, i);
    }
    const cv::Rect band(52, 52, kPageWidth - 104, 104);
    cv::rectangle(page, band, kBand, cv::FILLED);
    cv::rectangle(page, cv::Rect(58, 58, kPageWidth - 116, 92), {230, 230, 240}, 1);
    CentredText(page, "PIP AND FRIENDS", {kPageWidth / 2, 92}, cv::FONT_HERSHEY_DUPLEX, 1.4, {255, 255, 255}, 3);
    CentredText(page, "a book of things to find", {kPageWidth / 2, 132}, cv::FONT_HERSHEY_SCRIPT_SIMPLEX, 0.8, {200, 240, 250}, 1);
    for (int side : {-1, 1}) {
        Star(page, {kPageWidth / 2.0 + side * 290, 104}, 26, 0, {30, 210, 255});
        Star(page, {kPageWidth / 2.0 + side * 240, 78}, 11, 0.3, {250, 250, 250});
    }
    CentredText(page, instruction, {kPageWidth / 2, 975}, cv::FONT_HERSHEY_SIMPLEX, 0.72, kInk, 2);
    for (int side : {-1, 1}) {
        cv::line(page, {kPageWidth / 2 + side * 60, 1050}, {kPageWidth / 2 + side * 220, 1050}, kBand, 2, cv::LINE_AA);
        cv::circle(page, {kPageWidth / 2 + side * 230, 1050}, 5, kBand, cv::FILLED, cv::LINE_AA);
    }
    CentredText(page, std::to_string(number), {kPageWidth / 2, 1050}, cv::FONT_HERSHEY_COMPLEX, 1.0, kInk, 2);
}

// What tells a page from its twin: a few small things over the picture, one in each part of
// it, as on a page of spot-the-difference.
void Details(cv::Mat& picture, Rng& r) {
    constexpr int kCols = 2, kRows = 3;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            // A picture of 680 by 762 splits into six parts of 340 by 254.
            const cv::Rect part(col * picture.cols / kCols, row * picture.rows / kRows, picture.cols / kCols,
                                picture.rows / kRows);
            // The middle three fifths of the part keep the detail's centre off its edges: in a
            // part 340 wide it falls 68 to 272 from the left.
            const cv::Point at{part.x + r.Int(part.width / 5, part.width * 4 / 5), part.y + r.Int(part.height / 5, part.height * 4 / 5)};
            if (r.Chance(0.5)) {
                const std::string word = Words(r, 1);
                const int font = Font(r);
                const double scale = r.Real(0.8, 1.2);
                int baseline = 0;
                const cv::Size size = cv::getTextSize(word, font, scale, 2, &baseline);
                const cv::Rect label(at.x - size.width / 2 - 8, at.y - size.height / 2 - 8, size.width + 16, size.height + 16);
                cv::rectangle(picture, label, Mix(Crayon(r), {255, 255, 255}, 0.6), cv::FILLED);
                cv::rectangle(picture, label, kInk, 2);
                CentredText(picture, word, at, font, scale, kInk, 2);
            } else {
                Star(picture, at, r.Real(18, 30), r.Real(0, kPi), Crayon(r), r.Int(4, 7));
                cv::circle(picture, at + cv::Point(r.Int(-40, 40), r.Int(20, 40)), r.Int(8, 14), Crayon(r), cv::FILLED,
                           cv::LINE_AA);
            }
        }
}

// `detailSeed` 0: the page as its book has it; else its twin, with other details and words.
cv::Mat BookPage(int number, uint64_t pictureSeed, uint64_t stickerSeed, int width, int height, uint64_t detailSeed = 0) {
    cv::Mat page(kPageHeight, kPageWidth, CV_8UC3);
    Rng details(detailSeed);
    // The words of a twin's instruction are the first draws from its detail generator, so the
    // details drawn later depend on them.
    Furniture(page, number, detailSeed ? "Find the " + Words(details, 2) + " in the picture!" : kInstruction);
    Rng r(pictureSeed);
    // A view into the page: the picture's drawing lands in place and cannot spill over the band or
    // the instruction.
    cv::Mat picture = page(kPictureArea);
    MainPicture(picture, r);
    if (detailSeed) Details(picture, details);
    // The frame follows the picture and its details, so shapes cut off at the edge do not cover
    // it.
    cv::rectangle(page, kPictureArea, kInk, 3);
    // The sticker sits on a corner of the picture, a different one from page to page.
    const int corner = r.Int(0, 3);
    // An odd number means right and 2 or more means bottom: corner 2 puts the badge at (90, 910),
    // the lower left. The number is drawn after the picture from the same generator, which is why
    // a twin wears its sticker on the same corner.
    const cv::Point at{corner % 2 ? kPictureArea.x + kPictureArea.width - 30 : kPictureArea.x + 30,
                       corner / 2 ? kPictureArea.y + kPictureArea.height - 30 : kPictureArea.y + 30};
    Sticker(page, stickerSeed, at, 40);
    PaperGrain(page, pictureSeed);
    if (width == kPageWidth && height == kPageHeight) return page;
    cv::Mat scaled;
    // Area averaging takes each source pixel into account when shrinking, so fine lines do not
    // break up; the choice goes by the width alone.
    cv::resize(page, scaled, {width, height}, 0, 0, width < kPageWidth ? cv::INTER_AREA : cv::INTER_LINEAR);
    return scaled;
}

// A desk or tablecloth: wood grain, a plain surface or gingham.
cv::Mat Desk(Rng& r, int width, int height) {
    cv::Mat desk(height, width, CV_8UC3);
    const int kind = r.Int(0, 2);
    if (kind == 0) {
        // Streaks along x: noise that varies fast down the picture and slowly across it.
        cv::Mat streaks(std::max(2, height / 3), 6, CV_32F);
        cv::RNG rng(r.Next());
        rng.fill(streaks, cv::RNG::UNIFORM, 0.0, 1.0);
        cv::resize(streaks, streaks, {width, height}, 0, 0, cv::INTER_CUBIC);
        const cv::Scalar light{90, 150, 200}, dark{40, 80, 130};
        const cv::Scalar base = Mix(light, dark, r.Real(0, 0.6));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Cubic interpolation can overshoot its input, so values are brought back into 0
                // to 1.
                const float s = std::clamp(streaks.at<float>(y, x), 0.0f, 1.0f);
                // The share of dark runs from -0.08 to 0.33; below 0 the colour goes slightly past
                // the base on the light side, and the saturating casts keep it a valid byte.
                const double t = 0.25 * s + 0.08 * std::sin(0.05 * y + 0.004 * x);
                const cv::Scalar c = Mix(base, dark, t);
                desk.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(c[0]), cv::saturate_cast<uchar>(c[1]),
                                                     cv::saturate_cast<uchar>(c[2]));
            }
    } else if (kind == 1) {
        desk.setTo(Mix(Crayon(r), {200, 200, 200}, r.Real(0.4, 0.9)));
    } else {
        desk.setTo(cv::Scalar(250, 250, 250));
        const cv::Scalar c = Mix(Crayon(r), {255, 255, 255}, 0.3);
        const int cell = r.Int(20, 50);
        cv::Mat band = desk.clone();
        for (int y = 0; y < height; y += 2 * cell) cv::rectangle(band, cv::Rect(0, y, width, cell), c, cv::FILLED);
        for (int x = 0; x < width; x += 2 * cell) cv::rectangle(band, cv::Rect(x, 0, cell, height), c, cv::FILLED);
        // Stripes and gaps are equally wide, and the blend softens the stripes: a channel of 100
        // becomes 160, while the ground stays at 250.
        cv::addWeighted(desk, 0.4, band, 0.6, 0, desk);
    }
    PaperGrain(desk, r.Next());
    // Blurring after the grain softens it together with the drawn edges.
    cv::GaussianBlur(desk, desk, {3, 3}, 0);
    return desk;
}

// A page of another book: a title, paragraphs of text, perhaps a small figure.
cv::Mat TextPage(Rng& r, int width, int height) {
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(235, 240, 242));
    // Type and spacing are laid out for a height of 1100: a page 550 high uses half the size, and
    // 0.35 is the smallest allowed.
    const double scale = std::max(0.35, height / 1100.0);
    const int font = Font(r) & ~cv::FONT_ITALIC;
    int y = cvRound(70 * scale);
    cv::putText(page, Words(r, 3), {cvRound(50 * scale), y}, font, 1.4 * scale, kInk, 2, cv::LINE_AA);
    y += cvRound(40 * scale);
    const int step = cvRound(r.Real(24, 34) * scale);
    // Each pass moves y down by at least one step, breaks included, and a step is at least 8
    // pixels because of the smallest scale, so the loop ends.
    while (y < height - 40 * scale) {
        y += step;
        if (r.Chance(0.12)) {
            // With the step already taken and the one of the next pass, a break leaves two lines
            // empty: after a line at 200 with a step of 30, the next is at 290.
            y += step;  // a paragraph break
            continue;
        }
        cv::putText(page, Words(r, r.Int(5, 9)), {cvRound(50 * scale), y}, cv::FONT_HERSHEY_SIMPLEX, 0.6 * scale, kInk, 1,
                    cv::LINE_AA);
    }
    if (r.Chance(0.5)) Shape(page, r, width * 0.15, width * 0.3);
    PaperGrain(page, r.Next());
    return page;
}

}  // namespace

// The first page is an index from 0, and both the seeds and the printed number come from the
// index, not from the position in the result. Asking for one page with first 5 gives page 6, the
// same as the sixth of a longer run.
std::vector<cv::Mat> GenerateBookPages(int count, uint32_t seed, int width, int height, int first) {
    std::vector<cv::Mat> pages;
    for (int i = first; i < first + count; ++i)
        pages.push_back(
            BookPage(i + 1, StreamSeed(seed, Stream::BookPicture, i), StreamSeed(seed, Stream::Sticker, i), width, height));
    return pages;
}

// These share the book's furniture, and each has the sticker seed of the book page with the same
// index, but the picture comes from a stream of its own. What differs is thus the picture, the
// corner it picks, the grain and the number.
std::vector<cv::Mat> GenerateLookAlikes(int count, uint32_t seed, int width, int height) {
    std::vector<cv::Mat> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(BookPage(kLookAlikeFirstNumber + i, StreamSeed(seed, Stream::LookAlikePicture, i),
                                 StreamSeed(seed, Stream::Sticker, i), width, height));
    return pages;
}

// Twin i reuses the picture and sticker seeds of the book page with index i, so picture, badge,
// corner and grain offset match. The details, the instruction and the number tell them apart.
std::vector<cv::Mat> GenerateTwins(int count, uint32_t seed, int width, int height) {
    std::vector<cv::Mat> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(BookPage(kTwinFirstNumber + i, StreamSeed(seed, Stream::BookPicture, i),
                                 StreamSeed(seed, Stream::Sticker, i), width, height, StreamSeed(seed, Stream::TwinDetail, i)));
    return pages;
}

std::vector<cv::Mat> GenerateDistractors(int count, uint32_t seed, int width, int height) {
    std::vector<cv::Mat> pictures;
    for (int i = 0; i < count; ++i) {
        // Each picture has its own generator, so picture i stays the same however many are asked
        // for.
        Rng r(StreamSeed(seed, Stream::Distractor, i));
        // The kind goes by the index rather than by chance: 8 pictures are 4 desks, 2 text pages
        // and 2 posters.
        switch (i % 4) {
        case 0:
        case 1: pictures.push_back(Desk(r, width, height)); break;
        case 2: pictures.push_back(TextPage(r, width, height)); break;
        default: {
            cv::Mat poster(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
            // A poster is drawn like a book page's picture but fills the whole image, without the
            // book's furniture or sticker.
            MainPicture(poster, r);
            PaperGrain(poster, r.Next());
            pictures.push_back(poster);
            break;
        }
        }
    }
    return pictures;
}

}  // namespace lp::vision

/*
 * Draws pages and clutter from seeds, finds the homography that shows a page at a wanted pose and
 * coverage, and renders that view into a frame. Everything random comes from generators seeded by
 * the caller's numbers and passed down by reference, so each draw shifts the ones after it and
 * reordering steps changes the pictures. ViewHomography calls ProjectCorners to measure the page
 * in the frame, and its result is what RenderView warps with.
 */
#include "vision_pictures.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace lp::vision::test {
namespace {

cv::Scalar RandomColour(cv::RNG& rng, int lo = 0, int hi = 256) {
    // The braces draw the three channels left to right, and refuse an int without the conversion
    // to double.
    return {double(rng.uniform(lo, hi)), double(rng.uniform(lo, hi)), double(rng.uniform(lo, hi))};
}

std::string RandomWord(cv::RNG& rng) {
    std::string word;
    const int length = rng.uniform(2, 9);
    for (int i = 0; i < length; ++i) word += static_cast<char>('a' + rng.uniform(0, 26));
    return word;
}

// Shapes, strokes and words inside `area` of `canvas`.
void Scribble(cv::Mat& canvas, cv::Rect area, cv::RNG& rng, int shapes) {
    cv::Mat roi = canvas(area);
    const int w = area.width, h = area.height;
    for (int i = 0; i < shapes; ++i) {
        const cv::Point p(rng.uniform(0, w), rng.uniform(0, h));
        // The floor of 6 keeps the range from being empty in small areas; a shorter side of 104
        // gives radii of 4 to 19.
        const int r = rng.uniform(4, std::max(6, std::min(w, h) / 5));
        switch (rng.uniform(0, 5)) {
            case 0: cv::circle(roi, p, r, RandomColour(rng), cv::FILLED, cv::LINE_AA); break;
            case 1:
                cv::rectangle(roi, p, p + cv::Point(rng.uniform(-r, r), rng.uniform(-r, r)), RandomColour(rng), cv::FILLED);
                break;
            case 2: {
                std::vector<cv::Point> poly;
                // The bound is drawn anew on each pass: k up to 2 always passes and k of 6 never
                // does, so there are three to six corners.
                for (int k = 0; k < rng.uniform(3, 7); ++k) poly.push_back(p + cv::Point(rng.uniform(-r, r), rng.uniform(-r, r)));
                cv::fillPoly(roi, std::vector<std::vector<cv::Point>>{poly}, RandomColour(rng), cv::LINE_AA);
                break;
            }
            case 3:
                cv::line(roi, p, cv::Point(rng.uniform(0, w), rng.uniform(0, h)), RandomColour(rng), rng.uniform(1, 4), cv::LINE_AA);
                break;
            default:
                cv::putText(roi, RandomWord(rng), p, rng.uniform(0, 8), 0.4 + rng.uniform(0.0, 1.2), RandomColour(rng, 0, 160),
                            rng.uniform(1, 3), cv::LINE_AA);
                break;
        }
    }
}

void TextLines(cv::Mat& canvas, cv::Rect area, cv::RNG& rng) {
    for (int y = area.y + 18; y < area.br().y - 4; y += 22) {
        int x = area.x;
        while (x < area.br().x - 40) {
            const std::string word = RandomWord(rng);
            int base = 0;
            const cv::Size s = cv::getTextSize(word, cv::FONT_HERSHEY_SIMPLEX, 0.55, 1, &base);
            // The word that doesn't fit is dropped, and the next line starts with a new one.
            if (x + s.width > area.br().x) break;
            cv::putText(canvas, word, {x, y}, cv::FONT_HERSHEY_SIMPLEX, 0.55, RandomColour(rng, 0, 90), 1, cv::LINE_AA);
            x += s.width + 9;
        }
    }
}

cv::Rect Scaled(cv::Size size, double x0, double y0, double x1, double y1) {
    return cv::Rect(cv::Point(int(x0 * size.width), int(y0 * size.height)), cv::Point(int(x1 * size.width), int(y1 * size.height)));
}

}  // namespace

cv::Mat MakePage(const PageLayout& layout) {
    cv::RNG rng(layout.seed * 7919 + 13);
    cv::Mat page(layout.size, CV_8UC3);
    const cv::Scalar top = RandomColour(rng, 170, 256), bottom = RandomColour(rng, 170, 256);
    for (int y = 0; y < page.rows; ++y) {
        const double t = double(y) / page.rows;
        page.row(y).setTo(top * (1 - t) + bottom * t);
    }
    const cv::Size s = layout.size;
    // Body first: text columns and small pictures, all from the page's own seed.
    TextLines(page, Scaled(s, 0.06, 0.58, 0.55, 0.96), rng);
    Scribble(page, Scaled(s, 0.58, 0.58, 0.95, 0.96), rng, 70);

    // A generator of its own lets pages of one size but different seeds share a band: what the
    // body drew does not move these colours and shapes.
    cv::RNG header(layout.headerSeed ? layout.headerSeed * 104729 + 7 : layout.seed * 31 + 1);
    const cv::Rect band = Scaled(s, 0, 0, 1, 0.13);
    page(band).setTo(RandomColour(header, 40, 200));
    Scribble(page, band, header, 40);

    cv::RNG picture(layout.pictureSeed ? layout.pictureSeed * 15485863 + 3 : layout.seed * 57 + 2);
    const cv::Rect main = Scaled(s, 0.08, 0.17, 0.92, 0.54);
    page(main).setTo(RandomColour(picture, 100, 256));
    Scribble(page, main, picture, 160);
    return page;
}

cv::Mat MakeClutter(cv::Size size, uint64_t seed) {
    cv::RNG rng(seed * 2654435761u + 5);
    cv::Mat clutter(size, CV_8UC3, RandomColour(rng, 60, 200));
    Scribble(clutter, cv::Rect({0, 0}, size), rng, 250);
    return clutter;
}

cv::Matx33d ViewHomography(cv::Size page, cv::Size frame, const ViewPose& pose) {
    // Half the height spans 25 degrees, so a frame 480 high gives a focal length of about 515
    // pixels.
    const double f = 0.5 * frame.height / std::tan(25.0 * CV_PI / 180.0);
    const cv::Matx33d k(f, 0, 0.5 * frame.width, 0, f, 0.5 * frame.height, 0, 0, 1);
    const double ax = pose.tiltX * CV_PI / 180, ay = pose.tiltY * CV_PI / 180, az = pose.roll * CV_PI / 180;
    // OpenCV camera (y down). Positive tiltX turns the page's top away from the camera.
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
    const cv::Matx33d ry(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
    const cv::Matx33d rz(std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1);
    const cv::Matx33d r = rz * ry * rx;
    // Page pixels to a page plane one unit wide, centred.
    const double unit = 1.0 / page.width;
    const cv::Matx33d a(unit, 0, -0.5, 0, unit, -0.5 * page.height * unit, 0, 0, 1);
    auto homographyAt = [&](double d) {
        // Scaled by d / f, the offset survives the division by depth, so the page's centre stays
        // at the same frame pixel while d changes.
        const cv::Vec3d t(pose.offset.x * d / f, pose.offset.y * d / f, d);
        // The page plane has z = 0, so the rotation's third column drops out.
        const cv::Matx33d rt(r(0, 0), r(0, 1), t[0], r(1, 0), r(1, 1), t[1], r(2, 0), r(2, 1), t[2]);
        return k * rt * a;
    };
    double d = 2;
    for (int i = 0; i < 4; ++i) {
        const auto c = ProjectCorners(homographyAt(d), page);
        const double area = std::abs(cv::contourArea(std::vector<cv::Point2f>(c.begin(), c.end())));
        // Area falls roughly with the square of the distance: a page covering four times the
        // wanted share moves twice as far away. Tilt makes this inexact, hence the repeats.
        // Coverage must be above zero.
        d *= std::sqrt(area / (pose.coverage * frame.area()));
    }
    return homographyAt(d);
}

std::array<cv::Point2f, 4> ProjectCorners(const cv::Matx33d& h, cv::Size page) {
    const double w = page.width, ht = page.height;
    const cv::Point2d src[4] = {{0, 0}, {w, 0}, {w, ht}, {0, ht}};
    std::array<cv::Point2f, 4> out;
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3d p = h * cv::Vec3d(src[i].x, src[i].y, 1);
        out[i] = cv::Point2f(float(p[0] / p[2]), float(p[1] / p[2]));
    }
    return out;
}

// The added 0.5 lines up pixel centres: frame pixel 0 becomes pixels 0 and 1 of the doubled
// picture, centred at 0.5.
cv::Mat RenderView(const cv::Mat& page, const cv::Matx33d& h, const cv::Mat& background) {
    // Drawn at twice the size and averaged down, as a camera's pixels would integrate the page.
    const cv::Matx33d twice = cv::Matx33d(2, 0, 0.5, 0, 2, 0.5, 0, 0, 1) * h;
    cv::Mat big;
    cv::resize(background, big, background.size() * 2, 0, 0, cv::INTER_NEAREST);
    // Pixels the page does not reach keep the background already in big, so it must be filled
    // first and have the page's type.
    cv::warpPerspective(page, big, twice, big.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    cv::Mat frame;
    cv::resize(big, frame, background.size(), 0, 0, cv::INTER_AREA);
    return frame;
}

// Corners are paired by index, so both arrays need ProjectCorners' order, clockwise from the
// page's top left.
double MaxCornerError(const std::array<cv::Point2f, 4>& a, const std::array<cv::Point2f, 4>& b) {
    double worst = 0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, double(cv::norm(a[i] - b[i])));
    return worst;
}

}  // namespace lp::vision::test

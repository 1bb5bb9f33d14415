#include "platform/ar/vision/page_appearance.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ar/vision/page_geometry.h"

namespace lp::vision {
namespace {

constexpr int kSmallLongSide = 320;  // the page's size for comparing, in pixels
constexpr int kCellSize = 32;
// Along-the-line gradients: text lines on two pages sit at the same heights, their words do
// not. Cells are compared by the normalised correlation of these gradients.
constexpr double kTexturedDev = 12;   // gradient spread below which a cell is plain paper
constexpr double kAgreeingNcc = 0.4;
// Where two pages differ: grey levels apart, and pixels of that in a cell to judge it by. The
// frame shows one page rather than the other in a cell when it correlates with it this well,
// and by this much more.
constexpr double kDifferentGrey = 40;
constexpr int kDifferingPixels = 24;
constexpr double kShownNcc = 0.3;
constexpr double kClearlyCloser = 0.15;
// A cell with this much less texture than the frame's typical cell is hidden, not different.
constexpr double kHiddenRatio = 0.35;
// Cells the frame sees at less than this share of the resolution the comparison is made at.
constexpr double kCoarsest = 0.6;
// Keypoints a cell needs to count as the page's own: features shared with other pages of the
// book were dropped, so a header band or a shared picture has none; nor do a far page's
// features count, each of which spans much of the page.
constexpr int kDistinctiveKeypoints = 3;
const cv::Size kFlowWindow(21, 21);
constexpr int kFlowLevels = 3;
constexpr float kMaxShift = 24;  // level pixels: farther is a point gone astray

// Pixel-centre exact map of cv::resize by (sx, sy).
cv::Matx33d ResizeMap(double sx, double sy) { return {sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1}; }
// pyrDown k times halves coordinates about pixel centres at even positions.
cv::Matx33d HalveMap(int times) {
    const double s = 1.0 / (1 << times);
    return {s, 0, 0, 0, s, 0, 0, 0, 1};
}

// Mean and spread of a float cell.
void Stats(const cv::Mat& a, double& mean, double& dev) {
    double sum = 0, sq = 0;
    for (int y = 0; y < a.rows; ++y) {
        const float* p = a.ptr<float>(y);
        for (int x = 0; x < a.cols; ++x) {
            sum += p[x];
            sq += double(p[x]) * p[x];
        }
    }
    const double n = double(a.total());
    mean = sum / n;
    dev = std::sqrt(std::max(0.0, sq / n - mean * mean));
}

// The correlation of two 8-bit pictures over the pixels `mask` is set on; 0 when either is flat
// there.
double MaskedCorrelation(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = 0; y < a.rows; ++y) {
        const uchar* pa = a.ptr(y);
        const uchar* pb = b.ptr(y);
        const uchar* m = mask.ptr(y);
        for (int x = 0; x < a.cols; ++x) {
            if (!m[x]) continue;
            const double u = pa[x], v = pb[x];
            n += 1;
            sa += u;
            sb += v;
            saa += u * u;
            sbb += v * v;
            sab += u * v;
        }
    }
    if (n < 2) return 0;
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va < n || vb < n) return 0;  // under one grey level of spread
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

double Correlation(const cv::Mat& a, const cv::Mat& b, double meanA, double devA, double meanB, double devB) {
    double sum = 0;
    for (int y = 0; y < a.rows; ++y) {
        const float* pa = a.ptr<float>(y);
        const float* pb = b.ptr<float>(y);
        for (int x = 0; x < a.cols; ++x) sum += double(pa[x]) * pb[x];
    }
    return (sum / double(a.total()) - meanA * meanB) / (devA * devB + 1e-9);
}

// Maps `warped` onto the reference's lighting: gain, offset and a tilt across the picture
// (lamp light falls off over a page), fitted where the frame covers it. Optical flow assumes
// the same brightness in both pictures.
bool MatchLighting(const cv::Mat& reference, cv::Mat& warped, const cv::Matx33d& toFrame, cv::Size frame) {
    cv::Matx44d normal = cv::Matx44d::zeros();
    cv::Vec4d right(0, 0, 0, 0);
    const double w = reference.cols, h = reference.rows;
    int samples = 0;
    const cv::Rect2f bounds(1, 1, float(frame.width) - 2.01f, float(frame.height) - 2.01f);
    for (int y = 2; y < reference.rows; y += 4)
        for (int x = 2; x < reference.cols; x += 4) {
            cv::Point2f p;
            if (!SeenAt(toFrame, cv::Point2f(float(x), float(y)), bounds, p)) continue;
            const cv::Vec4d row(reference.at<uchar>(y, x), 1, x / w - 0.5, y / h - 0.5);
            normal += row * row.t();
            right += row * double(warped.at<uchar>(y, x));
            ++samples;
        }
    if (samples < 64) return false;
    cv::Vec4d fit;
    if (!cv::solve(normal, right, fit, cv::DECOMP_CHOLESKY) || fit[0] < 0.15) return false;
    const double gain = 1 / fit[0];
    for (int y = 0; y < warped.rows; ++y) {
        uchar* p = warped.ptr(y);
        const double rowBase = fit[1] + fit[3] * (y / h - 0.5);
        for (int x = 0; x < warped.cols; ++x)
            p[x] = cv::saturate_cast<uchar>((p[x] - rowBase - fit[2] * (x / w - 0.5)) * gain);
    }
    return true;
}

void AlongLineGradient(const cv::Mat& gray, cv::Mat& out) {
    cv::Sobel(gray, out, CV_32F, 1, 0, 3);
    cv::GaussianBlur(out, out, cv::Size(7, 7), 1.0);
}

// The page's decoded reference picture at the size it is compared at; empty when it has no
// grey picture.
cv::Mat SmallPicture(const cv::Mat& reference) {
    cv::Mat small;
    if (reference.empty() || reference.type() != CV_8UC1) return small;
    const double shrink = double(kSmallLongSide) / std::max(reference.cols, reference.rows);
    const cv::Size smallSize(std::max(16, int(std::lround(reference.cols * shrink))),
                             std::max(16, int(std::lround(reference.rows * shrink))));
    cv::resize(reference, small, smallSize, 0, 0, shrink < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return small;
}

// Page pixels of a `width` × `height` page to pixels of its `small` picture.
cv::Matx33d PageToSmall(const cv::Mat& small, int width, int height) {
    return ResizeMap(double(small.cols) / std::max(1, width), double(small.rows) / std::max(1, height));
}

}  // namespace

void FrameLevels::Set(const cv::Mat& gray) {
    levels_[0] = gray;
    made_ = 1;
}

const cv::Mat& FrameLevels::Level(int level) {
    level = std::clamp(level, 0, kLevels - 1);
    for (; made_ <= level; ++made_) cv::pyrDown(levels_[size_t(made_ - 1)], levels_[size_t(made_)]);
    return levels_[size_t(level)];
}

PageAppearance::PageAppearance(const TargetRecord& target)
    : reference_(target.reference.Decode()),
      pageWidth_(std::max(1, target.imageWidth)),
      pageHeight_(std::max(1, target.imageHeight)) {
    SpreadKeypoints(target, 10, 2, anchors_);
    small_ = SmallPicture(reference_);
    if (small_.empty()) {
        reference_.release();
        return;
    }
    cols_ = std::max(1, int(std::lround(double(small_.cols) / kCellSize)));
    rows_ = std::max(1, int(std::lround(double(small_.rows) / kCellSize)));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            cells_.emplace_back(cv::Point(c * small_.cols / cols_, r * small_.rows / rows_),
                                cv::Point((c + 1) * small_.cols / cols_, (r + 1) * small_.rows / rows_));
    std::vector<int> perCell(cells_.size(), 0);
    const double sx = double(small_.cols) / pageWidth_, sy = double(small_.rows) / pageHeight_;
    for (const cv::KeyPoint& k : target.keypoints) {
        if (IsShared(k) || IsFar(k)) continue;
        const int c = std::clamp(int(k.pt.x * sx * cols_ / small_.cols), 0, cols_ - 1);
        const int r = std::clamp(int(k.pt.y * sy * rows_ / small_.rows), 0, rows_ - 1);
        ++perCell[size_t(r * cols_ + c)];
    }
    for (int n : perCell) distinctive_.push_back(n >= kDistinctiveKeypoints);
}

bool PageAppearance::Look(FrameLevels& frame, const cv::Matx33d& pageToFrame) {
    if (small_.empty()) return false;
    const cv::Matx33d smallToFrame = pageToFrame * PageToSmall(small_, pageWidth_, pageHeight_).inv();
    // How many frame pixels each cell's reference pixel spans: a steep page is seen far finer
    // near the camera than at its far edge, so this is measured cell by cell.
    const cv::Rect2f bounds(0, 0, float(frame.size().width - 1), float(frame.size().height - 1));
    inView_.clear();
    magnification_.clear();
    for (size_t i = 0; i < cells_.size(); ++i) {
        const cv::Rect& c = cells_[i];
        Quad q;
        if (!SeenAt(smallToFrame, cv::Point2f(float(c.x), float(c.y)), bounds, q[0]) ||
            !SeenAt(smallToFrame, cv::Point2f(float(c.br().x), float(c.y)), bounds, q[1]) ||
            !SeenAt(smallToFrame, cv::Point2f(float(c.br().x), float(c.br().y)), bounds, q[2]) ||
            !SeenAt(smallToFrame, cv::Point2f(float(c.x), float(c.br().y)), bounds, q[3]))
            continue;
        inView_.push_back(i);
        magnification_.push_back(std::sqrt(std::max(0.0, QuadArea(q)) / double(c.area())));
    }
    if (inView_.empty()) return false;
    sorted_ = magnification_;
    std::nth_element(sorted_.begin(), sorted_.begin() + long(sorted_.size() / 2), sorted_.end());
    typical_ = sorted_[sorted_.size() / 2];
    // A frame level no finer than needed, so the warp does not alias; and the page softened
    // to the frame's sharpness when the frame sees it smaller than this.
    int level = 0;
    while (level + 1 < FrameLevels::kLevels && typical_ / (1 << (level + 1)) >= 1) ++level;
    cv::warpPerspective(frame.Level(level), warped_, HalveMap(level) * smallToFrame, small_.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    const double softer = 1 / typical_;
    softening_ = softer > 1.2 ? 0.5 * std::sqrt(softer * softer - 1) : 0;
    Soften(small_, refGrad_);
    AlongLineGradient(warped_, frameGrad_);
    return true;
}

void PageAppearance::Soften(const cv::Mat& picture, cv::Mat& gradient) {
    // refSoft_ never shares a picture's pixels: blurring into it would soften the page for good.
    const cv::Mat* p = &picture;
    if (softening_ > 0) {
        cv::GaussianBlur(picture, refSoft_, cv::Size(), softening_);
        p = &refSoft_;
    }
    AlongLineGradient(*p, gradient);
}

bool PageAppearance::Judged(size_t k) const { return magnification_[k] >= kCoarsest * std::min(1.0, typical_); }

Agreement PageAppearance::Compare(FrameLevels& frame, const cv::Matx33d& pageToFrame) {
    Agreement result;
    if (!Look(frame, pageToFrame)) return result;
    ratio_.clear();
    ncc_.clear();
    cellIndex_.clear();
    for (size_t k = 0; k < inView_.size(); ++k) {
        // Seen much coarser than the reference was softened to: too blurred to judge.
        if (!Judged(k)) continue;
        const size_t i = inView_[k];
        const cv::Rect& c = cells_[i];
        double meanA, devA, meanB, devB;
        Stats(refGrad_(c), meanA, devA);
        if (devA < kTexturedDev) continue;
        Stats(frameGrad_(c), meanB, devB);
        ratio_.push_back(devB / devA);
        ncc_.push_back(Correlation(refGrad_(c), frameGrad_(c), meanA, devA, meanB, devB));
        cellIndex_.push_back(i);
    }
    if (ratio_.empty()) return result;
    // Texture relative to the frame's own typical cell: blur lowers every cell alike.
    sorted_ = ratio_;
    std::nth_element(sorted_.begin(), sorted_.begin() + long(sorted_.size() / 2), sorted_.end());
    const double typicalTexture = sorted_[sorted_.size() / 2];
    for (size_t i = 0; i < ratio_.size(); ++i) {
        if (ratio_[i] < kHiddenRatio * typicalTexture) {
            ++result.hidden;
            continue;
        }
        ++result.cells;
        result.distinctiveCells += distinctive_[cellIndex_[i]];
        if (ncc_[i] < kAgreeingNcc) continue;
        ++result.agreeing;
        result.distinctive += distinctive_[cellIndex_[i]];
    }
    return result;
}

void PageAppearance::AddRival(const TargetRecord& rival, const cv::Matx33d& rivalToPage) {
    RivalPicture& r = rivals_.emplace_back();
    const cv::Mat theirs = SmallPicture(rival.reference.Decode());
    if (small_.empty() || theirs.empty()) return;
    // The rival as it would lie over this page, in this page's comparison pixels.
    const cv::Matx33d smallToTheirs = PageToSmall(theirs, rival.imageWidth, rival.imageHeight) * rivalToPage.inv() *
                                      PageToSmall(small_, pageWidth_, pageHeight_).inv();
    cv::warpPerspective(theirs, r.picture, smallToTheirs, small_.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_REPLICATE);
    cv::Mat covered;
    cv::warpPerspective(cv::Mat(theirs.size(), CV_8U, cv::Scalar(255)), covered, smallToTheirs, small_.size(),
                        cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
    // Where the two differ: pixels whose grey differs clearly (either page's print, a little
    // blurred, so a pixel's shift between the two prints does not count), grown by a margin.
    cv::Mat mine, other;
    cv::GaussianBlur(small_, mine, cv::Size(3, 3), 0);
    cv::GaussianBlur(r.picture, other, cv::Size(3, 3), 0);
    cv::absdiff(mine, other, r.differs);
    cv::threshold(r.differs, r.differs, kDifferentGrey, 255, cv::THRESH_BINARY);
    cv::morphologyEx(r.differs, r.differs, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
    cv::dilate(r.differs, r.differs, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    // Where the rival does not reach, this page differs from it wholly.
    r.differs |= ~covered;
    r.cells.assign(cells_.size(), 0);
    for (size_t i = 0; i < cells_.size(); ++i) r.cells[i] = cv::countNonZero(r.differs(cells_[i])) >= kDifferingPixels;
}

Distinction PageAppearance::Distinguish(FrameLevels& frame, const cv::Matx33d& pageToFrame, size_t rival) {
    Distinction result;
    if (rival >= rivals_.size() || rivals_[rival].picture.empty() || !Look(frame, pageToFrame)) return result;
    const RivalPicture& r = rivals_[rival];
    // Both pages softened as the frame sees them, in grey: where they differ it is often a
    // blot of colour, not a line.
    const cv::Mat* mine = &small_;
    const cv::Mat* theirs = &r.picture;
    if (softening_ > 0) {
        cv::GaussianBlur(small_, refSoft_, cv::Size(), softening_);
        cv::GaussianBlur(r.picture, rivalSoft_, cv::Size(), softening_);
        mine = &refSoft_;
        theirs = &rivalSoft_;
    }
    for (size_t k = 0; k < inView_.size(); ++k) {
        const size_t i = inView_[k];
        if (!r.cells[i] || !Judged(k)) continue;
        const cv::Rect& c = cells_[i];
        const double toMine = MaskedCorrelation(warped_(c), (*mine)(c), r.differs(c));
        const double toTheirs = MaskedCorrelation(warped_(c), (*theirs)(c), r.differs(c));
        // Neither is what the frame shows there (a hand, glare): the cell tells nothing.
        if (std::max(toMine, toTheirs) < kShownNcc) continue;
        if (toMine >= toTheirs + kClearlyCloser)
            ++result.mine;
        else if (toTheirs >= toMine + kClearlyCloser)
            ++result.theirs;
    }
    return result;
}

cv::Matx33d PageAppearance::PageToLevel(int level) const {
    return HalveMap(level) *
           ResizeMap(double(reference_.cols) / pageWidth_, double(reference_.rows) / pageHeight_);
}

PageAppearance::Level& PageAppearance::RefineLevel(int level) {
    Level& l = levels_[size_t(level)];
    if (l.made) return l;
    l.made = true;
    if (level == 0)
        l.image = reference_;
    else
        cv::pyrDown(RefineLevel(level - 1).image, l.image);
    cv::buildOpticalFlowPyramid(l.image, l.pyramid, kFlowWindow, kFlowLevels, true);
    const cv::Matx33d toLevel = PageToLevel(level);
    const float margin = float(kFlowWindow.width);
    for (const cv::Point2f& p : anchors_) {
        const cv::Point2f q = Apply(toLevel, p);
        if (q.x >= margin && q.y >= margin && q.x < l.image.cols - margin && q.y < l.image.rows - margin)
            l.anchors.push_back(q);
    }
    return l;
}

bool PageAppearance::Refine(FrameLevels& frame, cv::Matx33d& pageToFrame, int passes) {
    if (reference_.empty()) return false;
    cv::Matx33d h = pageToFrame;
    bool any = false;
    for (int pass = 0; pass < passes; ++pass) {
        if (!RefineOnce(frame, h)) break;
        any = true;
    }
    if (any) pageToFrame = h;
    return any;
}

bool PageAppearance::RefineOnce(FrameLevels& frame, cv::Matx33d& pageToFrame) {
    ViewPage(pageToFrame, pageWidth_, pageHeight_, frame.size(), view_);
    const double pageArea = PolygonArea(view_.visible);
    if (!(pageArea > 0) || !(view_.visibleArea > 0)) return false;
    const double frameScale = std::sqrt(view_.visibleArea / pageArea);
    // The reference level about as fine as the page in the frame, then the frame level
    // about as fine as that.
    int level = 0;
    const double scale0 = double(reference_.cols) / pageWidth_;
    while (level + 1 < kRefineLevels && scale0 / (1 << level) > 1.5 * frameScale) ++level;
    const double levelScale = scale0 / (1 << level);
    int frameLevel = 0;
    while (frameLevel + 1 < FrameLevels::kLevels && frameScale / (1 << frameLevel) > 2 * levelScale) ++frameLevel;

    Level& l = RefineLevel(level);
    if (l.anchors.size() < 12) return false;
    const cv::Matx33d levelToPage = PageToLevel(level).inv();
    const cv::Matx33d levelToFrame = HalveMap(frameLevel) * pageToFrame * levelToPage;
    cv::warpPerspective(frame.Level(frameLevel), warped_, levelToFrame, l.image.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    if (!MatchLighting(l.image, warped_, pageToFrame * levelToPage, frame.size())) return false;

    // Only anchors whose window lies in the frame can be followed.
    from_.clear();
    const cv::Matx33d toFrame = pageToFrame * levelToPage;
    const cv::Rect2f bounds(12, 12, float(frame.size().width) - 24.01f, float(frame.size().height) - 24.01f);
    for (const cv::Point2f& a : l.anchors) {
        cv::Point2f p;
        if (SeenAt(toFrame, a, bounds, p)) from_.push_back(a);
    }
    if (from_.size() < 12) return false;
    tracked_ = from_;
    cv::calcOpticalFlowPyrLK(l.pyramid, warped_, from_, tracked_, status_, error_, kFlowWindow, kFlowLevels,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.02),
                             cv::OPTFLOW_USE_INITIAL_FLOW);
    size_t kept = 0;
    to_.clear();
    for (size_t i = 0; i < from_.size(); ++i) {
        if (!status_[i] || cv::norm(tracked_[i] - from_[i]) > kMaxShift) continue;
        from_[kept++] = from_[i];
        to_.push_back(tracked_[i]);
    }
    from_.resize(kept);
    if (kept < 12) return false;
    cv::Matx33d c;
    if (fit_.Fit(from_, to_, {.pixels = 1.0, .maxHypotheses = 500, .confidence = 0.995}, c, fitInliers_) <
        std::max<int>(12, int(kept / 2)))
        return false;
    pageToFrame = pageToFrame * levelToPage * c * PageToLevel(level);
    FaceCamera(pageToFrame, Apply(levelToPage, from_.front()));
    return true;
}

void SpreadKeypoints(const TargetRecord& target, int grid, int perCell, std::vector<cv::Point2f>& points) {
    points.clear();
    const auto& kps = target.keypoints;
    if (kps.empty() || target.imageWidth <= 0 || target.imageHeight <= 0) return;
    std::vector<int> order(kps.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        // Fine keypoints first: they sit precisely on a corner; then the strongest.
        const int la = std::min(kps[a].octave, 2), lb = std::min(kps[b].octave, 2);
        return la != lb ? la < lb : kps[a].response > kps[b].response;
    });
    std::vector<int> count(size_t(grid * grid), 0);
    const float minGap = 0.25f * std::min(target.imageWidth, target.imageHeight) / grid;
    for (int i : order) {
        const cv::Point2f p = kps[size_t(i)].pt;
        const int cx = std::clamp(int(p.x * grid / target.imageWidth), 0, grid - 1);
        const int cy = std::clamp(int(p.y * grid / target.imageHeight), 0, grid - 1);
        int& n = count[size_t(cy * grid + cx)];
        if (n >= perCell) continue;
        const bool crowded = std::any_of(points.begin(), points.end(), [&](cv::Point2f q) {
            return std::abs(q.x - p.x) < minGap && std::abs(q.y - p.y) < minGap;
        });
        if (crowded) continue;
        ++n;
        points.push_back(p);
    }
}

}  // namespace lp::vision

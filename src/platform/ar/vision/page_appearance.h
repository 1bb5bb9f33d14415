#pragma once
// PageAppearance: a page's own picture held against a camera frame through a homography. It
// says how much of the page in view really looks like the page (so a page that only shares a
// header or a picture with it is turned down), which of it and a rival page sharing most of it
// the frame shows where the two differ, and it pulls the homography onto the frame's pixels
// for sub-pixel corners. Keeps no reference to the TargetRecord it was made from.
#include <opencv2/core.hpp>

#include <array>
#include <vector>

#include "platform/ar/vision/homography_fit.h"
#include "platform/ar/vision/page_geometry.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// A camera frame and its half, quarter and eighth sizes, each made when first asked for.
class FrameLevels {
public:
    static constexpr int kLevels = 4;
    // Keeps a view of `gray` (no copy): it must outlive the use of these levels.
    void Set(const cv::Mat& gray);
    const cv::Mat& Level(int level);
    cv::Size size() const { return levels_[0].size(); }

private:
    std::array<cv::Mat, kLevels> levels_;
    int made_ = 0;
};

struct Agreement {
    int cells = 0;     // textured cells of the page wholly in view and not hidden
    int agreeing = 0;  // of those, how many look like the page
    int hidden = 0;    // cells in view whose texture is gone (a hand, glare, heavy blur)
    int distinctive = 0;  // agreeing cells where the page has features no other page shares
    int distinctiveCells = 0;  // such cells among `cells`, agreeing or not
    double share() const { return cells > 0 ? double(agreeing) / cells : 0.0; }
};

// Of the cells in view where a page and a rival differ, those the frame shows as this page and
// those it shows as the rival; cells it shows as neither, or as both alike, are in neither.
struct Distinction {
    int mine = 0;
    int theirs = 0;
};

class PageAppearance {
public:
    explicit PageAppearance(const TargetRecord& target);

    // `pageToFrame` faces the camera (FaceCamera).
    Agreement Compare(FrameLevels& frame, const cv::Matx33d& pageToFrame);
    // A page that shares much of this one (`rivalToPage`: its page pixels to this page's): the
    // cells where the two differ are found once, here.
    void AddRival(const TargetRecord& rival, const cv::Matx33d& rivalToPage);
    size_t rivalCount() const { return rivals_.size(); }
    // The frame against this page and rival number `rival` (in the order added), where they
    // differ; `pageToFrame` faces the camera.
    Distinction Distinguish(FrameLevels& frame, const cv::Matx33d& pageToFrame, size_t rival);

    // Brings `pageToFrame` closer to the frame's pixels, in up to `passes` passes (each starts
    // where the last ended); false (and unchanged) when too little of the page can be followed
    // to say.
    bool Refine(FrameLevels& frame, cv::Matx33d& pageToFrame, int passes = 2);

private:
    struct Level {
        cv::Mat image;
        std::vector<cv::Mat> pyramid;      // for optical flow, made with the level
        std::vector<cv::Point2f> anchors;  // in level pixels
        bool made = false;
    };
    static constexpr int kRefineLevels = 3;

    struct RivalPicture {
        cv::Mat picture;             // the rival over this page, at its comparison size
        cv::Mat differs;             // where the two differ
        std::vector<uint8_t> cells;  // per cell: enough of that to judge by
    };

    // The frame seen through `pageToFrame` at the comparison size, the cells in view and how
    // finely the frame sees them, and the page softened to the frame's sharpness; false when
    // no cell is in view.
    bool Look(FrameLevels& frame, const cv::Matx33d& pageToFrame);
    // The along-line gradient of `picture` softened as the last Look softened the page.
    void Soften(const cv::Mat& picture, cv::Mat& gradient);
    // Whether the cell in view number `k` is seen finely enough to judge.
    bool Judged(size_t k) const;
    cv::Matx33d PageToLevel(int level) const;
    Level& RefineLevel(int level);
    bool RefineOnce(FrameLevels& frame, cv::Matx33d& pageToFrame);

    cv::Mat reference_;
    int pageWidth_, pageHeight_;
    std::vector<cv::Point2f> anchors_;  // in page pixels
    // Comparison: the page at a fixed small size, cut into cells.
    cv::Mat small_;
    int cols_ = 1, rows_ = 1;
    std::vector<cv::Rect> cells_;
    std::vector<uint8_t> distinctive_;
    std::vector<RivalPicture> rivals_;
    cv::Mat warped_, refSoft_, refGrad_, frameGrad_, rivalSoft_;
    double typical_ = 1, softening_ = 0;
    std::vector<double> ratio_, ncc_, sorted_;
    std::vector<size_t> cellIndex_, inView_;
    std::vector<double> magnification_;
    PageView view_;
    std::array<Level, kRefineLevels> levels_;
    std::vector<cv::Point2f> tracked_, from_, to_;
    std::vector<unsigned char> status_;
    std::vector<float> error_;
    HomographyFit fit_;
    std::vector<uint8_t> fitInliers_;
};

// Up to `perCell` strongest keypoints of the page in each cell of a grid × grid net, in page
// pixels: points spread over the page, good to follow from frame to frame.
void SpreadKeypoints(const TargetRecord& target, int grid, int perCell, std::vector<cv::Point2f>& points);

}  // namespace lp::vision

#pragma once
// PageAppearance: a page's own picture held against a camera frame through a homography. It
// says how much of the page in view really looks like the page (so a page that only shares a
// header or a picture with it is turned down), and it pulls the homography onto the frame's
// pixels for sub-pixel corners. Keeps no reference to the TargetRecord it was made from.
#include <opencv2/core.hpp>

#include <array>
#include <vector>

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

class PageAppearance {
public:
    explicit PageAppearance(const TargetRecord& target);

    // `pageToFrame` faces the camera (FaceCamera).
    Agreement Compare(FrameLevels& frame, const cv::Matx33d& pageToFrame);
    // Brings `pageToFrame` closer to the frame's pixels; false (and unchanged) when too little
    // of the page can be followed to say.
    bool Refine(FrameLevels& frame, cv::Matx33d& pageToFrame);

private:
    struct Level {
        cv::Mat image;
        std::vector<cv::Mat> pyramid;      // for optical flow, made with the level
        std::vector<cv::Point2f> anchors;  // in level pixels
        bool made = false;
    };
    static constexpr int kRefineLevels = 3;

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
    cv::Mat warped_, refSoft_, refGrad_, frameGrad_;
    std::vector<double> ratio_, ncc_, sorted_;
    std::vector<size_t> cellIndex_, inView_;
    std::vector<double> magnification_;
    PageView view_;
    std::array<Level, kRefineLevels> levels_;
    std::vector<cv::Point2f> tracked_, from_, to_;
    std::vector<unsigned char> status_;
    std::vector<float> error_;
};

// Up to `perCell` strongest keypoints of the page in each cell of a grid × grid net, in page
// pixels: points spread over the page, good to follow from frame to frame.
void SpreadKeypoints(const TargetRecord& target, int grid, int perCell, std::vector<cv::Point2f>& points);

}  // namespace lp::vision

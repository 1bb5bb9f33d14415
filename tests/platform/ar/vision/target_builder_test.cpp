#include "platform/ar/vision/target_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ar/vision/target_record.h"
#include "vision_pictures.h"

namespace lp::vision {
namespace {

struct Marks {
    int header = 0, headerShared = 0, body = 0, bodyShared = 0;
    double HeaderShare() const { return header ? double(headerShared) / header : 0; }
    double BodyShare() const { return body ? double(bodyShared) / body : 0; }
};

// Features in the header band (the top 13% of a test page) and in the main picture (17–54%).
Marks CountMarks(const TargetRecord& page) {
    Marks m;
    for (const cv::KeyPoint& k : page.keypoints) {
        const double y = k.pt.y / page.imageHeight;
        if (y < 0.11) {
            ++m.header;
            m.headerShared += IsShared(k);
        } else if (y > 0.19 && y < 0.52) {
            ++m.body;
            m.bodyShared += IsShared(k);
        }
    }
    return m;
}

// Two pages print the same header band; the others are all their own. More pages than most
// machines have cores, so the marking is shared out between threads.
TEST(MarkSharedFeatures, MarksWhatPagesPrintAlikeAndNothingAPageHasAlone) {
    TargetDatabase db;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        test::PageLayout layout{.seed = seed, .headerSeed = seed <= 2 ? 99u : 0u};
        db.targets.push_back(BuildTarget(test::MakePage(layout), "page" + std::to_string(seed), 0.21f));
    }
    for (TargetRecord& t : db.targets)
        for (cv::KeyPoint& k : t.keypoints) k.class_id = kSharedFeature;  // stale marks are redone
    MarkSharedFeatures(db);

    for (size_t i = 0; i < db.targets.size(); ++i) {
        const Marks m = CountMarks(db.targets[i]);
        ASSERT_GT(m.body, 100) << db.targets[i].name;
        // Scribbles drawn alike on unrelated pages give a few generic features.
        EXPECT_LT(m.BodyShare(), 0.2) << db.targets[i].name;
        if (i < 2) {
            ASSERT_GT(m.header, 20) << db.targets[i].name;
            EXPECT_GT(m.HeaderShare(), 0.5) << db.targets[i].name;
        } else {
            EXPECT_LT(m.HeaderShare(), 0.35) << db.targets[i].name;
        }
    }
}

TEST(MarkSharedFeatures, APageAloneSharesNothing) {
    TargetDatabase db;
    db.targets.push_back(BuildTarget(test::MakePage({.seed = 5}), "only", 0.21f));
    db.targets[0].keypoints[0].class_id = kSharedFeature;
    MarkSharedFeatures(db);
    for (const cv::KeyPoint& k : db.targets[0].keypoints) EXPECT_FALSE(IsShared(k));
}

// A page over budget keeps the features that vote first, then shared ones, each kind thinned
// evenly along the page (its views come one after another), with their own descriptors and in
// the page's order.
TEST(KeepFeatureBudget, KeepsWhatVotesFirstAndThinsEvenly) {
    // Features 0-5 vote, 6-11 are shared.
    TargetRecord page;
    page.descriptors.create(12, 32, CV_8UC1);
    for (int i = 0; i < 12; ++i) {
        cv::KeyPoint k(cv::Point2f(float(i), 0), 31, -1, float(12 - i));
        k.class_id = i < 6 ? -1 : kSharedFeature;
        page.keypoints.push_back(k);
        page.descriptors.row(i).setTo(i);
    }
    struct Case {
        size_t budget;
        std::vector<int> kept;  // by their place on the page
    };
    const Case cases[] = {{12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                          {20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                          {8, {0, 1, 2, 3, 4, 5, 7, 10}},
                          {6, {0, 1, 2, 3, 4, 5}},
                          {3, {1, 3, 5}},
                          {1, {3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("budget " + std::to_string(c.budget));
        TargetDatabase db;
        db.targets.push_back(page);
        KeepFeatureBudget(db, c.budget);
        const TargetRecord& kept = db.targets[0];
        ASSERT_EQ(kept.keypoints.size(), c.kept.size());
        ASSERT_EQ(kept.descriptors.rows, int(c.kept.size()));
        for (size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(kept.keypoints[i].pt.x, float(c.kept[i]));
            EXPECT_EQ(kept.descriptors.at<uchar>(int(i), 31), c.kept[i]) << "its own descriptor";
        }
    }
}

// The far features (a page across the desk) are few and kept first, in their place.
TEST(KeepFeatureBudget, KeepsTheFarFeaturesFirst) {
    TargetRecord page;
    page.descriptors.create(8, 32, CV_8UC1);
    for (int i = 0; i < 8; ++i) {
        cv::KeyPoint k(cv::Point2f(float(i), 0), 31, -1, 1, i < 6 ? 0 : kFarOctave);
        page.keypoints.push_back(k);
        page.descriptors.row(i).setTo(i);
    }
    TargetDatabase db;
    db.targets.push_back(page);
    KeepFeatureBudget(db, 3);
    const TargetRecord& kept = db.targets[0];
    const std::vector<int> expected{3, 6, 7};
    ASSERT_EQ(kept.keypoints.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kept.keypoints[i].pt.x, float(expected[i]));
        EXPECT_EQ(kept.descriptors.at<uchar>(int(i), 31), expected[i]);
    }
}

}  // namespace
}  // namespace lp::vision

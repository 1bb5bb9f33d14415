/*
 * Checks when a reader fetches pictures from a camera source and which one it hands over, at its
 * two paces. The source numbers its pictures, and a shutter around it holds each read back until
 * the test lets it through, so the tests control a reader working on its own thread without
 * guessing at timing. Each Take is compared with the number expected, and the shutter's counts
 * show how far the reader has gone. The shutter has to be opened before a blocked reader can be
 * stopped.
 */
#include "platform/ar/camera/frame_reader.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/ar/camera/held_camera.h"
#include "platform/ar/camera/webcam_source.h"

namespace lp::vision {
namespace {

using Pace = FrameReader::Pace;
using Taken = FrameReader::Taken;

// `count` small pictures, each filled with its own number.
class NumberedSource : public FrameSource {
public:
    explicit NumberedSource(int count) : count_(count) {}
    bool Open(std::string*) override {
        next_ = 0;
        return true;
    }
    bool Read(cv::Mat& bgr) override {
        if (next_ >= count_) return false;
        bgr.create(8, 8, CV_8UC3);
        // The fill is the picture's index from 0, so it can be compared with the number the reader
        // gives. Pixels hold 8 bits, so counts must stay within 256.
        bgr.setTo(cv::Scalar::all(next_++));
        return true;
    }
    CameraIntrinsics intrinsics() const override { return CameraIntrinsics::FromFieldOfView(8, 8, 60); }
    std::string description() const override { return "numbered"; }

private:
    int count_, next_ = 0;
};

struct Held {
    explicit Held(int count) : source(std::make_unique<NumberedSource>(count), shutter) {}
    // Must stay above source: members are initialised in the order declared, and source is built
    // with this shutter.
    std::shared_ptr<test::Shutter> shutter = std::make_shared<test::Shutter>();
    test::HeldCamera source;
};

struct Picture {
    Taken taken;
    int64_t number = -1;
    int value = -1;
};

// The pixel is looked at only when a picture was taken, as the matrix may be empty otherwise;
// value then stays -1.
Picture TakeFrom(FrameReader& reader) {
    Picture p;
    cv::Mat bgr;
    FrameReader::Picture picture;
    p.taken = reader.Take(bgr, picture);
    p.number = picture.number;
    if (p.taken == Taken::Picture) p.value = bgr.at<cv::Vec3b>(0, 0)[0];
    return p;
}

TEST(FrameReader, LiveKeepsOnlyTheNewestPictureAndNeverWaitsForTheNext) {
    Held camera(100);
    FrameReader reader(camera.source);
    reader.Start(Pace::Live);
    camera.shutter->LetThrough(5);
    // Asking for picture 5 means that reads 0 to 4 have finished, so the newest is known to be 4.
    ASSERT_TRUE(camera.shutter->WaitForAsking(5)) << "pictures 0-4 read";
    Picture p = TakeFrom(reader);
    EXPECT_EQ(p.taken, Taken::Picture);
    EXPECT_EQ(p.number, 4) << "the older ones are dropped, not queued";
    EXPECT_EQ(p.value, 4);
    // Picture 5 has not come: the taker is not kept waiting for it.
    EXPECT_EQ(TakeFrom(reader).taken, Taken::Nothing);
    // The number is a running total, not an addition: one more picture, number 5, gets through.
    camera.shutter->LetThrough(6);
    ASSERT_TRUE(camera.shutter->WaitForAsking(6));
    p = TakeFrom(reader);
    EXPECT_EQ(p.number, 5);
    EXPECT_EQ(p.value, 5);
    camera.shutter->Open();
}

TEST(FrameReader, LockstepGivesEveryPictureInTurnAndReadsNoneAhead) {
    Held camera(4);
    // With the shutter open nothing holds the source back, so only the reader's own pace can keep
    // reads() at i + 1.
    camera.shutter->Open();
    FrameReader reader(camera.source);
    reader.Start(Pace::Lockstep);
    for (int i = 0; i < 4; ++i) {
        const Picture p = TakeFrom(reader);
        EXPECT_EQ(p.taken, Taken::Picture);
        EXPECT_EQ(p.number, i);
        EXPECT_EQ(p.value, i);
        // What the source says of its last picture (the virtual camera's truth) is that of the
        // picture taken, not of one read ahead.
        EXPECT_EQ(camera.shutter->reads(), i + 1);
    }
    EXPECT_EQ(TakeFrom(reader).taken, Taken::Failed) << "the end of the recording";
    EXPECT_EQ(TakeFrom(reader).taken, Taken::Failed);
}

TEST(FrameReader, StoppingJoinsTheReaderClosesTheSourceAndDropsThePictureNotTaken) {
    for (const Pace pace : {Pace::Live, Pace::Lockstep}) {
        SCOPED_TRACE(pace == Pace::Live ? "live" : "lockstep");
        Held camera(100);
        FrameReader reader(camera.source);
        // A live reader gets pictures 0 to 2 and then blocks asking for number 3, with an untaken
        // picture in hand.
        camera.shutter->LetThrough(3);
        reader.Start(pace);
        if (pace == Pace::Lockstep) EXPECT_EQ(TakeFrom(reader).number, 0);
        else ASSERT_TRUE(camera.shutter->WaitForAsking(3));
        // The reader waits in a read, as it does for a camera's next picture.
        camera.shutter->Open();
        reader.Stop();
        EXPECT_FALSE(reader.running());
        EXPECT_TRUE(camera.shutter->closed());
        // After Stop, Take must answer Failed without handing over the leftover picture or
        // touching the closed source, so the count of reads stays put.
        const int64_t reads = camera.shutter->reads();
        EXPECT_EQ(TakeFrom(reader).taken, Taken::Failed);
        EXPECT_EQ(camera.shutter->reads(), reads);
        EXPECT_EQ(camera.shutter->readsAfterClose(), 0);
    }
}

TEST(FrameReader, ASourceThatDoesNotOpenSaysWhyOnce) {
    for (const Pace pace : {Pace::Live, Pace::Lockstep}) {
        SCOPED_TRACE(pace == Pace::Live ? "live" : "lockstep");
        WebcamSource webcam("/dev/video-none");
        FrameReader reader(webcam);
        // The wait that follows is bounded at 1000 x 5 ms, about five seconds, so a reader that
        // never reports fails the test instead of hanging it.
        reader.Start(pace);
        // Live, the opening is the reader's: it ends on its own.
        for (int i = 0; i < 1000 && !reader.openFailed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(reader.openFailed());
        EXPECT_NE(reader.TakeProblem().find("no such device"), std::string::npos);
        // Taking the problem clears it, so a caller that asks on every frame reports it once.
        EXPECT_EQ(reader.TakeProblem(), "");
        EXPECT_EQ(TakeFrom(reader).taken, Taken::Failed);
    }
}

}  // namespace
}  // namespace lp::vision

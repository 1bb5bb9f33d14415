// The photo booth: the camera permission (denied, granted, asked), the front or back camera, the
// feed turned and sized for its rotation and mirrored, the switch cooldown, no camera at all;
// photos through the real renderer from a virtual camera, with the overlay where it was dragged,
// each approved photo a new file, a retake discarding, a folder it cannot write keeping the photo;
// the overlay's pinch limits.
#include <gtest/gtest.h>

#include <set>

#include "app/photobooth/better_photo_booth.h"
#include "app/photobooth/camera_test.h"
#include "app/photobooth/photo_booth_manager.h"
#include "app/photobooth/photo_booth_overlay.h"
#include "platform/ar/camera/device_cameras.h"
#include "platform/ar/runtime_permissions.h"
#include "platform/device/gallery_saver.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/aspect_ratio_fitter.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/drag_trigger.h"
#include "platform/render/gl_window.h"
#include "platform/render/png.h"
#include "platform/render/scene_renderer.h"
#include "support/temp_content.h"

namespace lp {
namespace {

namespace fs = std::filesystem;
// At this rate 31 frames come to about 1.03 s, the shortest whole run that outlasts the one-second
// wait between camera switches.
constexpr double kFrame = 1.0 / 30;
// With the main camera 19.2 units high, one pixel covers 19.2 / 192 = 0.1 of a unit, or 10 canvas
// units. The drag and pixel checks below rest on this ratio.
constexpr int kScreenWidth = 108, kScreenHeight = 192;  // a portrait phone, small

// A picture of one colour, as a file.
fs::path Painted(const fs::path& file, int width, int height, Color32 colour) {
    // Four bytes a pixel in the order red, green, blue, alpha, with no padding between rows.
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = colour.r;
        rgba[i + 1] = colour.g;
        rgba[i + 2] = colour.b;
        rgba[i + 3] = colour.a;
    }
    fs::create_directories(file.parent_path());
    std::string error;
    // Throws because gtest's ASSERT macros cannot be used in a function that returns a value;
    // gtest reports the exception as a failure of the running test.
    if (!render::WritePng(file, width, height, rgba.data(), &error)) throw std::runtime_error(error);
    return file;
}

// The names in a folder as a set, so a comparison does not depend on the order of the directory
// listing. With the error code passed in, a folder that does not exist gives an empty set instead
// of an exception.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

// The booth scene as the demo book builds it: an orthographic main camera that films a world
// canvas (1080 × 1920 units, a hundredth of a unit each) holding the feed and the overlay; the
// buttons' canvas is drawn over the screen, so it is not in the photos.
class PhotoBooth : public ::testing::Test {
protected:
    // The runtime comes first, then the settings made through its services. Saved photos are
    // pointed into the temporary content folder, so a test run leaves the user's own pictures
    // alone.
    PhotoBooth() : runtime(RuntimeOptions{content.root(), content.data()}) {
        runtime.screen().width = kScreenWidth;
        runtime.screen().height = kScreenHeight;
        // Real webcams are turned off so that the device list holds just the virtual cameras a
        // case adds, whatever machine runs the test.
        ar::DeviceCameras::Get().UseWebcams(false);
        device::GallerySaver::Get().SetPicturesFolder(pictures());
        content.Scene("Menu", R"({ "name": "Menu", "objects": [] })");
    }
    fs::path pictures() const { return content.root() / "Pictures"; }
    fs::path album() const { return pictures() / "My Album"; }

    // The order of the calls is the order of the device indices that the booth reports and cycles
    // through. Each call writes the same green 64 × 48 picture to the same file, so cameras differ
    // by name, facing, rotation and mirroring, not by image.
    void AddCamera(const std::string& name, bool front, int rotation = 0, bool mirrored = false) {
        ar::DeviceCameras::Get().AddVirtualDevice({.name = name, .isFrontFacing = front, .width = 64, .height = 48,
                                                   .rotationAngle = rotation, .verticallyMirrored = mirrored,
                                                   .picture = Painted(content.root() / "feed.png", 64, 48, {0, 200, 0, 255})});
    }

    // Builds the scene; the manager's Start opens the camera in the first frame.
    void Build(bool withManager = true) {
        Runtime& now = Runtime::Current();  // a case may run in a fresh runtime of its own
        GameObject* cameraObject = now.CreateGameObject("Main Camera");
        cameraObject->tag = Camera::kMainCameraTag;
        cameraObject->transform()->localPosition = {0, 0, -10};
        camera = cameraObject->AddComponent<Camera>();
        camera->orthographic = true;
        // Half the height of the view: 19.2 units, which is 1920 canvas units at a scale of 0.01.
        // With the 108:192 screen the width comes to 10.8 units, so the canvas fills the picture
        // exactly.
        camera->orthographicSize = 9.6f;

        GameObject* canvasObject = now.CreateGameObject("PhotoBoothCanvas");
        canvasObject->transform()->localScale = {0.01f, 0.01f, 0.01f};
        canvasObject->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
        auto* canvasBox = canvasObject->AddComponent<RectTransform>();
        canvasBox->size = {1080, 1920};
        booth = canvasObject->AddComponent<BetterPhotoBooth>();
        booth->photoBoothCanvas = canvasBox;
        booth->photoBoothCamera = camera;
        GameObject* feed = Child("WebcamImage", canvasObject);
        booth->webcamImage = feed->AddComponent<RawImage>();
        GameObject* sticker = Child("Overlay", canvasObject);
        // Nearer to the camera at z -10 than the feed, which stays at 0, so the overlay is drawn
        // in front of it.
        sticker->transform()->localPosition = {0, 0, -1};
        // 200 canvas units are 20 pixels here: the overlay first covers x 44 to 64 and y 86 to 106
        // of the screen.
        sticker->GetComponent<RectTransform>()->size = {200, 200};
        overlayImage = sticker->AddComponent<Image>();
        overlay = sticker->AddComponent<PhotoBoothOverlay>();
        // The trigger turns pointer input on the overlay into the two calls that move it; without
        // these listeners a drag would leave it in place.
        auto* drag = sticker->AddComponent<DragTrigger>();
        drag->onBeginDrag.AddListener([this] { overlay->OnBeginDrag(); });
        drag->onDrag.AddListener([this] { overlay->OnDrag(); });
        // Cases that stop here call OpenCamera themselves, so they choose the facing, the moment
        // and the permission answers without the manager opening a camera first.
        if (!withManager) return;

        GameObject* ui = now.CreateGameObject("ButtonsCanvas");
        ui->AddComponent<Canvas>();
        manager = ui->AddComponent<PhotoBoothManager>();
        manager->betterPhotoBooth = booth;
        manager->overlayImage = overlayImage;
        GameObject* preview = Child("Preview", ui);
        // The preview, the menu and the message start inactive, so a case that finds one active
        // knows the manager turned it on.
        preview->SetActive(false);
        manager->photoPreview = preview;
        manager->photoPreviewImage = preview->AddComponent<RawImage>();
        GameObject* menu = Child("OverlayMenu", ui);
        menu->SetActive(false);
        manager->overlayMenu = menu;
        GameObject* line = Child("Message", ui);
        manager->message = line->AddComponent<Text>();
        line->SetActive(false);
    }
    // The RectTransform is added here so that callers can set a size at once. Positions and sizes
    // given to a child are in its parent's units, a hundredth of a world unit under the booth's
    // canvas.
    GameObject* Child(const std::string& name, GameObject* parent) {
        GameObject* child = Runtime::Current().CreateGameObject(name);
        child->transform()->SetParent(parent->transform(), false);
        child->AddComponent<RectTransform>();
        return child;
    }
    // Steps the fixture's own runtime. A case that built its scene in a fresh runtime has to step
    // that one itself.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
    }
    // Returns a reference, so the answer for a booth without a camera texture has to be a static
    // string that outlives the call.
    const std::string& Feed() const {
        static const std::string none;
        return booth->wcTex ? booth->wcTex->deviceName() : none;
    }
    // One call is one frame of mouse input: the position and the button are set together, then the
    // frame runs. Calls with the button held at different points make a drag. The origin is at the
    // bottom left, so a larger y is higher on the screen.
    void Press(Vector2 at, bool down) {
        runtime.input().SetMousePosition({at.x, at.y, 0});
        runtime.input().SetMouseButton(0, down);
        runtime.Step(kFrame);
    }

    // Declared before the runtime because the runtime is built from its folders; members are
    // destroyed in reverse order, so the folder also outlasts the runtime that reads from it.
    test::TempContent content;
    Runtime runtime;
    // These point into the scene that Build made last and own nothing. In the cases that loop over
    // fresh runtimes they must not be used once that round's runtime has gone.
    Camera* camera = nullptr;
    BetterPhotoBooth* booth = nullptr;
    PhotoBoothManager* manager = nullptr;
    PhotoBoothOverlay* overlay = nullptr;
    Image* overlayImage = nullptr;
};

// Covers the standing answers and both replies to a question. A front camera is present in each
// case, so a booth that stays shut can be put down to the permission.
TEST_F(PhotoBooth, TheCameraOpensOnlyWithPermissionAskingWhereItShould) {
    struct Case {
        const char* name;
        // `state` is the standing answer, `asked` the reply if the user is asked. In the first two
        // rows the two are opposites, so a booth that asked when it had no need to would end in
        // the wrong state as well as miscount.
        ar::PermissionResult state, asked;
        bool opens, declined;
        int timesAsked;
    } cases[] = {{"denied", ar::PermissionResult::Denied, ar::PermissionResult::Granted, false, true, 0},
                 {"granted", ar::PermissionResult::Granted, ar::PermissionResult::Denied, true, false, 0},
                 {"asked, granted", ar::PermissionResult::ShouldAsk, ar::PermissionResult::Granted, true, false, 1},
                 {"asked, denied", ar::PermissionResult::ShouldAsk, ar::PermissionResult::Denied, false, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime fresh(RuntimeOptions{content.root(), content.data()});  // its own permissions and cameras
        ar::DeviceCameras::Get().UseWebcams(false);
        AddCamera("front", true);
        Build(false);
        // Both answers have to be in place before OpenCamera, which reads the permission and, when
        // it should, asks within the call.
        ar::RuntimePermissions::Get().SetAnswer(BetterPhotoBooth::kCameraPermission, c.state);
        ar::RuntimePermissions::Get().SetAskAnswer(BetterPhotoBooth::kCameraPermission, c.asked);
        fresh.Step(kFrame);
        EXPECT_FALSE(booth->gameObject()->activeSelf()) << "inactive until a camera is opened";
        bool declined = false;
        // No frame is run between this call and the checks: opening the camera and calling back on
        // a refusal both happen before OpenCamera returns.
        booth->OpenCamera(true, [&] { declined = true; });
        EXPECT_EQ(booth->gameObject()->activeSelf(), c.opens);
        // The texture may be null after a refusal, so it is tested first; null counts as not
        // playing.
        EXPECT_EQ(booth->wcTex && booth->wcTex->isPlaying(), c.opens);
        EXPECT_EQ(declined, c.declined);
        EXPECT_EQ(ar::RuntimePermissions::Get().timesAsked(), c.timesAsked);
    }
}

TEST_F(PhotoBooth, TheFirstCameraFacingTheWayAskedIsTakenAndCyclingWaitsOutItsCooldown) {
    // The back camera is added first on purpose: a booth that just took index 0 would fail the
    // check for the front one, which has index 1.
    AddCamera("back", false);
    AddCamera("front", true);
    AddCamera("front2", true);
    Build(false);
    Run(1);
    booth->OpenCamera(true);
    EXPECT_EQ(booth->wcTexIndex, 1);
    EXPECT_EQ(Feed(), "front");
    EXPECT_TRUE(booth->HasMultipleCameras());
    booth->CycleCameras();
    EXPECT_EQ(booth->wcTexIndex, 1) << "within a second of the last start: ignored";
    // 31 frames last about 1.03 s, enough for the next switch to be accepted; 30 would sit right
    // on the one-second limit.
    Run(31);
    booth->CycleCameras();
    EXPECT_EQ(Feed(), "front2");
    Run(31);
    // The last of three cameras is in use, so the index goes from 2 back to 0. Cycling takes the
    // next device whichever way it faces.
    booth->CycleCameras();
    EXPECT_EQ(Feed(), "back") << "wraps";
    booth->CloseCamera();
    EXPECT_FALSE(booth->gameObject()->activeSelf());
    EXPECT_EQ(booth->wcTexIndex, 0);
    booth->OpenCamera(false);  // at once: closing ended the cooldown
    EXPECT_EQ(Feed(), "back");
    booth->CloseCamera();
    // The list is replaced while the booth is closed, so the next OpenCamera has to choose from
    // the new devices instead of relying on the old index.
    ar::DeviceCameras::Get().ClearVirtualDevices();
    AddCamera("only", true);
    Run(31);
    booth->OpenCamera(false);
    EXPECT_EQ(Feed(), "only") << "none faces the way asked: the first";
}

// The feed is 4:3. Upright it takes the canvas width: 1080 × 48 / 64 = 810 high. On its side its
// width runs along the canvas height: 1920 × 48 / 64 = 1440, which reaches 180 units past each
// side of the 1080 wide canvas. The rows with 100 and 135 degrees are sized like 90, and 180 like
// 0.
TEST_F(PhotoBooth, TheFeedIsTurnedAndSizedForItsRotationAndMirroredForTheFrontCamera) {
    struct Case {
        int rotation;
        bool front, mirrored;
        Vector2 size;  // on a 1080 × 1920 canvas, a 64 × 48 feed
        float scaleX, scaleY;
    } cases[] = {{0, false, false, {1080, 810}, 1, 1},   {90, false, false, {1920, 1440}, 1, 1},
                 {100, false, false, {1920, 1440}, 1, 1}, {135, false, false, {1920, 1440}, 1, 1},
                 {180, true, false, {1080, 810}, -1, 1},  {270, true, true, {1920, 1440}, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        Runtime fresh(RuntimeOptions{content.root(), content.data()});
        ar::DeviceCameras::Get().UseWebcams(false);
        AddCamera("cam", c.front, c.rotation, c.mirrored);
        Build(false);
        fresh.Step(kFrame);
        booth->OpenCamera(c.front);
        fresh.Step(kFrame);  // laid out at the end of the frame
        Transform* feed = booth->webcamImage->transform();
        // The feed is turned by minus the camera's angle. The angle between the two rotations is
        // compared, not their components, because a quaternion and its negative stand for the same
        // rotation.
        EXPECT_NEAR(Quaternion::Angle(feed->localRotation, Quaternion::Euler(0, 0, static_cast<float>(-c.rotation))), 0.f,
                    0.01f);
        const Vector2 size = booth->webcamImage->GetComponent<RectTransform>()->size;
        EXPECT_NEAR(size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(size.y, c.size.y, 1e-3f);
        // The two signs are independent: a front camera flips x, a vertically mirrored feed flips
        // y, and the last row has both.
        EXPECT_EQ(feed->localScale, (Vector3{c.scaleX, c.scaleY, 1.f}));
    }
}

// No camera is added, so the manager's own attempt to open one finds an empty list. Taking a photo
// must then do nothing, while the buttons that need no camera go on working.
TEST_F(PhotoBooth, WithoutACameraTheBoothSaysSoAndTheMenuStillWorks) {
    Build();
    Run(2);
    EXPECT_FALSE(booth->gameObject()->activeSelf());
    ASSERT_TRUE(manager->message->gameObject()->activeSelf());
    EXPECT_EQ(manager->message->text, "No camera found");
    manager->TakePhoto();
    EXPECT_FALSE(manager->photoPreview->activeSelf()) << "nothing to photograph";
    manager->OpenOverlayMenu();
    EXPECT_TRUE(manager->overlayMenu->activeSelf());
    // The scene becomes active in the frame that follows, hence the single step before the check.
    manager->LoadScene("Menu");
    Run(1);
    EXPECT_EQ(runtime.scenes().activeSceneName(), "Menu");
}

TEST_F(PhotoBooth, PinchingKeepsTheOverlayBetweenAFifthAndThreeTimesOnTheFirstTwoTouches) {
    // The camera is needed even though no photo is taken: the overlay sits under the booth's
    // object, which stays inactive until a camera opens, and an inactive overlay would not react
    // to touches.
    AddCamera("front", true);
    Build();
    Run(2);
    // `apart` is the distance between the two fingers in this frame and `change` how much it has
    // grown since the last, shared equally between them. With 200 and 20 the fingers were 180
    // apart a frame before.
    auto pinch = [&](float apart, float change, int fingers) {
        std::vector<Touch> touches;
        touches.push_back({0, {100 - apart / 2, 100}, {-change / 2, 0}, TouchPhase::Moved});
        touches.push_back({1, {100 + apart / 2, 100}, {change / 2, 0}, TouchPhase::Moved});
        // The third finger moves by a large amount, so a pinch that took it into account would
        // give a clearly different scale.
        if (fingers == 3) touches.push_back({2, {10, 10}, {500, 500}, TouchPhase::Moved});
        runtime.input().SetTouches(touches);
        runtime.Step(kFrame);
        // The fingers are lifted for one frame, so each call is a pinch of its own.
        runtime.input().SetTouches({});
        runtime.Step(kFrame);
    };
    Transform* t = overlay->transform();
    // 20 pixels at 0.01 each take the scale from 1 to 1.2. The speed is then 0.006, so the next 20
    // pixels add 0.12 and give 1.32.
    pinch(200, 20, 2);
    EXPECT_NEAR(t->localScale.x, 1.2f, 1e-4f) << "0.01 a pixel before the first pinch";
    EXPECT_NEAR(overlay->orthoZoomSpeed, 0.006f, 1e-6f);
    pinch(200, 20, 3);
    EXPECT_NEAR(t->localScale.x, 1.32f, 1e-4f) << "three fingers: the first two pinch";
    // Repeated far beyond what is needed, because the speed changes between pinches; the scale has
    // to stop at the limit and stay there. Depth keeps its scale of 1.
    for (int i = 0; i < 30; ++i) pinch(1000, 900, 2);
    EXPECT_EQ(t->localScale, (Vector3{3, 3, 1}));
    for (int i = 0; i < 30; ++i) pinch(1000, -900, 2);
    EXPECT_EQ(t->localScale, (Vector3{0.2f, 0.2f, 1}));
}

// The view starts on the front camera though the back one is first in the list. A switch looks for
// a camera facing the other way, logs what it does, and takes effect at once except for the
// rotation, which is applied in the next frame.
TEST_F(PhotoBooth, TheCameraTestViewSwitchesBetweenFrontAndBackSayingWhichItSkips) {
    AddCamera("back", false, 90);
    AddCamera("front", true);
    GameObject* view = runtime.CreateGameObject("View");
    auto* fitter = view->AddComponent<AspectRatioFitter>();
    auto* test = view->AddComponent<cameraTest>();
    test->background = view->AddComponent<RawImage>();
    test->fit = fitter;
    Run(2);
    ASSERT_TRUE(test->camAvailable);
    EXPECT_EQ(test->cameraTexture->deviceName(), "front");
    EXPECT_EQ(test->cameraTexture->width(), kScreenWidth) << "asked for the screen's size";
    // 108 / 192 = 0.5625, the shape of the texture asked for and not of the 64 × 48 device.
    EXPECT_NEAR(fitter->aspectRatio, static_cast<float>(kScreenWidth) / kScreenHeight, 1e-5f);
    test->switchCamera();
    EXPECT_TRUE(runtime.log().Contains("Using back cam"));
    EXPECT_EQ(test->cameraTexture->deviceName(), "back");
    EXPECT_EQ(view->transform()->localScale.x, 1.f);
    Run(1);
    EXPECT_NEAR(Quaternion::Angle(view->transform()->localRotation, Quaternion::Euler(0, 0, -90)), 0.f, 0.01f);
    test->switchCamera();
    EXPECT_TRUE(runtime.log().Contains("False True")) << "the back camera skipped on the way to the front one";
    EXPECT_TRUE(runtime.log().Contains("Using front cam"));
    // The front camera is shown mirrored, the back one is not.
    EXPECT_EQ(view->transform()->localScale.x, -1.f);
    // With the front camera in use and just another front one left, a switch finds none facing
    // back: the texture ends up null and the view marks itself unavailable.
    ar::DeviceCameras::Get().ClearVirtualDevices();
    AddCamera("another front", true);
    test->switchCamera();
    EXPECT_TRUE(runtime.log().Contains("Cam Texture = null"));
    EXPECT_FALSE(test->camAvailable);
}

// Photos through the real renderer: a headless GL window draws the booth camera.
class BoothPhotos : public PhotoBooth {
protected:
    // The window is opened before the renderer is made, since the renderer needs its GL context.
    // Two frames then let the manager open the camera, so each test begins with a live feed and an
    // overlay picture in place.
    BoothPhotos() {
        render::WindowOptions options;
        options.headless = true;
        options.width = kScreenWidth;
        options.height = kScreenHeight;
        window = render::GlWindow::Open(options);
        renderer = std::make_unique<render::SceneRenderer>();
        AddCamera("front", true);
        Build();
        Run(2);
        // Painted returns a full path, while assets are looked up under the content root, so just
        // the file name is passed on.
        manager->SetOverlay(Sprite::LoadAsset(runtime.assets(), Painted(content.root() / "star.png", 16, 16,
                                                                        {255, 0, 255, 255}).filename().string()));
    }
    // The renderer goes first, while the window's GL context still exists to release its
    // resources. Both are gone before the base fixture takes down the runtime.
    ~BoothPhotos() override {
        renderer.reset();
        window.reset();
    }
    // Reads the photo back from disk, so what is checked is the written file and not the texture
    // in memory. A failed read is reported but still returns an image, so check its size before
    // sampling pixels.
    render::Image Saved(const std::string& name) {
        render::Image image;
        std::string error;
        EXPECT_TRUE(render::ReadImage(album() / name, image, &error)) << error;
        return image;
    }
    // Rows are stored from the top down, while screen positions count from the bottom: a point at
    // height y on the screen is at 192 - y here.
    static Color32 At(const render::Image& image, int x, int yFromTop) {
        const uint8_t* p = &image.rgba[static_cast<size_t>(yFromTop * image.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Each colour channel may differ by up to 11, leaving room for filtering and rounding in the
    // renderer; alpha is not compared.
    static bool Near(Color32 a, Color32 b) {
        return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12;
    }

    std::unique_ptr<render::GlWindow> window;
    std::unique_ptr<render::SceneRenderer> renderer;
};

TEST_F(BoothPhotos, APhotoHoldsTheFeedAndTheOverlayWhereItWasDragged) {
    const Color32 feedGreen{0, 200, 0, 255}, star{255, 0, 255, 255};
    // The press has to land on the overlay for the drag to belong to it. The next point, at height
    // 110, is already above its top edge at 106, and the drag still goes on.
    Press({54, 96}, true);  // on the overlay in the middle of the screen
    Press({60, 110}, true);
    Press({30, 150}, true);
    // Released where the last move ended, so letting go adds no movement.
    Press({30, 150}, false);
    // It follows the pointer from where the drag began, (60, 110): 30 pixels left and 40 up, a
    // tenth of a unit each on the screen, a hundredth of that on the canvas.
    EXPECT_NEAR(overlay->transform()->localPosition.x, -300.f, 1.f);
    EXPECT_NEAR(overlay->transform()->localPosition.y, 400.f, 1.f);
    manager->TakePhoto();
    ASSERT_TRUE(manager->photoPreview->activeSelf());
    ASSERT_NE(manager->photoCache, nullptr);
    EXPECT_EQ(manager->photoCache->width(), kScreenWidth);
    EXPECT_EQ(manager->photoCache->height(), kScreenHeight);
    EXPECT_EQ(manager->photoPreviewImage->texture, manager->photoCache);
    manager->SavePhoto();
    EXPECT_EQ(manager->photoCache, nullptr);
    EXPECT_FALSE(manager->photoPreview->activeSelf());
    const render::Image photo = Saved("image 1.png");
    ASSERT_EQ(photo.width, kScreenWidth);
    // LUMIPAGE_KEEP_PHOTOS=FOLDER keeps the photo there for a look.
    if (const char* keep = std::getenv("LUMIPAGE_KEEP_PHOTOS"))
        fs::copy_file(album() / "image 1.png", fs::path(keep) / "booth_photo.png", fs::copy_options::overwrite_existing);
    // The middle of the overlay has moved from (54, 96) to (54 - 30, 96 + 40) = (24, 136), which
    // is row 56 from the top.
    EXPECT_TRUE(Near(At(photo, 24, 192 - 136), star)) << "the overlay where it was dropped";
    EXPECT_TRUE(Near(At(photo, 54, 96), feedGreen)) << "the feed where the overlay was";
    // The feed's 810 canvas units are 81 rows, about 55 to 136 from the top: row 120 lies inside
    // it and row 40 above it.
    EXPECT_TRUE(Near(At(photo, 80, 120), feedGreen));
    // A 4:3 feed across a portrait canvas fills its middle: 81 of 192 rows.
    EXPECT_TRUE(Near(At(photo, 80, 40), {0, 0, 0, 255})) << "above the feed";
}

// The names count up from 1 within the album. The third photo is taken after two saves and then
// discarded, so a retake that wrote anything would show up as an extra file in the set.
TEST_F(BoothPhotos, EachApprovedPhotoIsANewFileAndARetakeWritesNothing) {
    for (int i = 0; i < 2; ++i) {
        manager->TakePhoto();
        manager->SavePhoto();
        Run(1);
    }
    manager->TakePhoto();
    manager->RetakePhoto();
    EXPECT_EQ(manager->photoCache, nullptr);
    EXPECT_FALSE(manager->photoPreview->activeSelf());
    EXPECT_EQ(manager->photoPreviewImage->texture, nullptr);
    EXPECT_EQ(FilesIn(album()), (std::set<std::string>{"image 1.png", "image 2.png"}));
}

TEST_F(BoothPhotos, AFolderItCannotWriteIsNamedOnceAndThePhotoWaitsToBeSavedOrDiscarded) {
    // A plain file in place of the pictures folder makes it impossible to create the album inside
    // it. This works because nothing has created that folder yet; the stream is closed at the end
    // of the statement.
    std::ofstream(pictures()) << "a file, not a folder";
    manager->TakePhoto();
    // A second owner of the texture, so the comparison below shows that the very same photo is
    // kept and not a new one taken.
    const std::shared_ptr<Texture> photo = manager->photoCache;
    manager->SavePhoto();
    EXPECT_EQ(manager->photoCache, photo) << "kept";
    EXPECT_TRUE(manager->photoPreview->activeSelf());
    EXPECT_EQ(manager->message->text, "The photo could not be saved");
    // One failed save must log a single error that holds the album's path, so the folder at fault
    // can be found from the log.
    int errors = 0;
    for (const LogLine& line : runtime.log().Lines())
        if (line.level == LogLevel::Error) {
            ++errors;
            EXPECT_NE(line.text.find(album().string()), std::string::npos) << line.text;
        }
    EXPECT_EQ(errors, 1);
    // With the obstacle gone the same photo can be saved without taking it again. It still becomes
    // "image 1.png": the failed attempt used up no number.
    fs::remove(pictures());
    manager->SavePhoto();
    EXPECT_EQ(manager->photoCache, nullptr);
    EXPECT_FALSE(manager->message->gameObject()->activeSelf());
    EXPECT_EQ(FilesIn(album()), (std::set<std::string>{"image 1.png"}));
}

}  // namespace
}  // namespace lp

#pragma once
// MainMenuManager: the main menu. SelectMode goes straight to AR in phone mode on a screen of
// maxPhoneDiagonal inches or more, and on a smaller one shows the mode panel, whose buttons call
// a SetMode form and GoToAR. GoToAR loads arScene in the background behind the loading panel,
// whose picture changes at the load's stages; the scene activates from stage3 on. The first
// menu of a process shows without a fade-in, every later visit fades in.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class GameObject;
class Image;
class Sprite;

class MainMenuManager : public Component {
public:
    std::string arScene;
    Ref<GameObject> loadingPanel;
    Ref<GameObject> modePanel;
    float maxPhoneDiagonal = 6.9f;  // inches
    Ref<Image> image;               // the loading picture
    std::vector<std::shared_ptr<Sprite>> textures;  // pictures 1 to 3 are shown at the stages
    float stage1 = 0.25f;
    float stage2 = 0.5f;
    float stage3 = 0.75f;

    // Whether the menu fades in when it starts; set by the first menu of the process.
    static bool& fadeInOnStart();

    void SelectMode();
    void SetMode(bool headset);  // phone (false) or headset (true) mode, mixed off
    void SetMode();              // mixed mode
    void GoToAR();
    void LoadScene(std::string scene);

    void Start() override;

private:
    Routine LoadInStages(std::string scene);
    void ShowPicture(size_t index);
};

}  // namespace lp

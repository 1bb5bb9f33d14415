#pragma once
// The display-mode flags that the menus set before the AR scene loads and that every later
// scene reads when it is created: IsStereo (two eye pictures for a headset) and MixedMode (mono
// AR pages, stereo VR scenes). They last for the process.
namespace lp {

class DisplayMode {
public:
    static bool IsStereo() { return State().isStereo; }
    static bool MixedMode() { return State().mixedMode; }
    static void SetStereoMode(bool isStereo) { State().isStereo = isStereo; }
    static void SetMixedMode(bool isMixed) { State().mixedMode = isMixed; }

private:
    struct Flags {
        bool isStereo = false;
        bool mixedMode = false;
    };
    static Flags& State();
};

}  // namespace lp

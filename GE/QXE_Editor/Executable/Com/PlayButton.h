#pragma once
// The play buttons' shared state with the domain.

class CPlayButton {
public:
    // True while the play button's stop command is carried out: further stop presses then step
    // the pattern grid through its stop states.
    static bool sIsScopeButtonFuncPattern;
};

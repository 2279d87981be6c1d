#pragma once
// The choices the domain's modal panels carry between the domain and their lists: the song to
// read, the slot to write into and the drum kit to copy a tone from.

class CDrumKit;

class CReadSongModalList {
public:
    static long sSelectedIndex; // index in the model's song list
};

class CWritePatternModalList {
public:
    static long sSelectedIndex; // song pattern slot, 0 to 99
};

class CWriteArrangeModalList {
public:
    static long sSelectedIndex; // song arrangement slot, 0 to 4
};

class CWriteDrumKitModalList {
public:
    static long sSelectedIndex; // song drum-kit slot, 0 to 4
};

class CToneCopyModalList {
public:
    // The kit to copy from, kept as group and index rather than as an address: the song's
    // kits are replaced when the song is read again or dropped while the panel is open.
    static long sSelectedGroup;
    static long sSelectedIndex;
    // The chosen kit as the model now holds it; null when it does not exist (any more).
    static const CDrumKit* SelectedDrumKit();
};

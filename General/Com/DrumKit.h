#pragma once
// A drum kit binds each drum note number 24..88 to a tone (preset or song) with a level, a pan
// and a mute-group flag. Notes refer to tones by group and number, never by pointer, so kits
// copy freely between the preset library, the song and the editor's working copy.

#include "General/Com/QXEntity.h"
#include "General/Com/Tone.h"

#include <cstdint>
#include <string>
#include <vector>

class CSynthesizeGenerator;

class CDrumKit : public AQXEntity {
public:
    static constexpr long kFirstNoteNumber = 24;
    static constexpr long kLastNoteNumber = 88;
    static constexpr long kNoteCount = 65;
    // Frames of wave one kit may use in all, about 13.4 s at 44.1 kHz.
    static constexpr long kMaxToneFrames = 0x90000;
    static constexpr unsigned char kNoTone = 255;

    class CNote {
    public:
        CNote() = default;
        explicit CNote(CDrumKit* owner) : mOwner(owner) {}

        // Compared by content; the owner differs between copies of one kit.
        bool operator==(const CNote& other) const;

        const CTone* GetTone() const;
        const CTone* GetSongTone() const;

        CDrumKit* mOwner = nullptr;
        long mNoteNumber = -1;
        bool mMuteGroup = false;
        unsigned char mToneGroup = kNoTone;  // 0 preset, 1 song, 255 none
        unsigned char mToneNumber = kNoTone; // 255 none
        std::string mVoiceId;
        double mLevel = 1.0;
        unsigned char mPan = 64;
        double mSampleScale = 32767.0;
    };
    using CNotes = std::vector<CNote>;

    CDrumKit() = default;
    CDrumKit(const CTones& presetTones, CTones* songTones);
    CDrumKit(const CDrumKit& other);
    CDrumKit& operator=(const CDrumKit& other);

    bool operator==(const CDrumKit& other) const;

    static long IndexToNoteNumber(long index) { return index + kFirstNoteNumber; }
    static long NoteNumberToIndex(long noteNumber) { return noteNumber - kFirstNoteNumber; }

    const CTones* GetPresetTones() const { return mPresetTones; }
    CTones* GetSongTones() const { return mSongTones; }
    void SetPresetTones(const CTones* tones) { mPresetTones = tones; }
    void SetSongTones(CTones* tones) { mSongTones = tones; }

    const CNotes& GetNotes() const { return mNotes; }
    CNotes& GetNotes() { return mNotes; }
    // Makes every note point to this kit (after the notes were replaced from outside).
    void AdoptNotes();

    const CNote* GetKitNote(long noteNumber) const;
    CNote* GetKitNote(long noteNumber);
    bool SharesTone(const CNote& note) const;
    bool ToneToNoAssign(long noteNumber);
    bool ChangePan(long pan, long noteNumber, long& oldPan);
    long GetTonesFrameCount(long exceptNoteNumber) const;
    bool ToneCopy(const CDrumKit& source, long noteNumber);

    // Sounds the note through its tone on the synthesizer (mode: CSynthesizeGenerator's
    // EAddVoiceMode). Locks the synthesizer itself: call it without holding its mutex.
    static bool AddNoteVoice(CSynthesizeGenerator& synth, const CNote& note, int mode);

private:
    CNote* FirstNote(long noteNumber);

    const CTones* mPresetTones = nullptr;
    CTones* mSongTones = nullptr;
    CNotes mNotes;
};

class CDrumKits : public std::vector<CDrumKit> {
public:
    using std::vector<CDrumKit>::vector;
    virtual ~CDrumKits() = default;

    static constexpr long kSongKitCount = 5;

    static std::int64_t GetFileSize() { return 2732; }
    static const std::string& FileName();

    const CDrumKit::CNote* GetKitNote(long kitIndex, long noteNumber) const;
    void CleanSongTones();
};

#pragma once
// A song of the device: a collection that knows the song folder it came from. Here: the song
// folder's description and the identifiers of song tones, waves and drum-kit voices, which the
// song-file readers need before a song exists.

#include "General/Com/QXCollection.h"

#include <string>

class CPreset;

class CSong : public CQXCollection {
public:
    // One song folder of the device's volume.
    class CInfo {
    public:
        CInfo() = default;
        bool operator==(const CInfo&) const = default;

        const std::string& GetFolderPath() const { return mFolderPath; }
        const std::string& GetName() const { return mName; }
        bool IsProtected() const { return mProtect; }

        // A non-empty path gets a trailing "/" unless it ends in "/" or "\".
        void SetFolderPath(const std::string& path);
        // Cut to 8 characters, or filled with NULs to 8; the empty name stays empty.
        void SetName(const std::string& name);
        void SetProtect(bool protect) { mProtect = protect; }

    private:
        std::string mFolderPath;
        std::string mName;
        bool mProtect = false;
    };

    std::string GetName() const override { return mInfo.GetName(); }
    const CInfo& GetInfo() const { return mInfo; }

    static const std::string& PrefixIdWave();
    static const std::string& PrefixIdTone();
    static const std::string& PrefixIdVoice();
    static std::string ToToneId(long slot);
    static std::string ToWaveId(long slot);
    static std::string ToVoiceId(long noteNumber);

protected:
    const CPreset* mPreset = nullptr;
    CInfo mInfo;
};

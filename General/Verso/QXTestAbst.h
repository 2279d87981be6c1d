#pragma once
// A developer self-test of the song-file formats: six synthetic songs that can be listed and
// "read" beside the device's songs, and round trips that write a song's patterns, arrangements
// and drum kits with the song-file writers, read them back with the readers and compare.
// Reports go to the debug monitor output, which shows nothing.

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Song.h"
#include "General/Com/Tone.h"
#include "General/Verso/QXReader.h"

#include <string>
#include <vector>

class CPreset;

class AQXTest {
public:
    // Compares two values of one kind; each difference is a report line, written with the
    // title (when it has one) to the debug monitor.
    class CIsEqual {
    public:
        explicit CIsEqual(std::string title) : mTitle(std::move(title)) {}
        virtual ~CIsEqual() = default;

        bool operator()(const CArrange::CMap& a, const CArrange::CMap& b) const;
        bool operator()(const CArrange::CMaps& a, const CArrange::CMaps& b) const;
        bool operator()(const CArrange& a, const CArrange& b) const;
        bool operator()(const CArranges& a, const CArranges& b) const;
        bool operator()(const CTone& a, const CTone& b) const;
        bool operator()(const CTones& a, const CTones& b) const;
        // What the pattern file carries: time signature, measure count and notes.
        bool operator()(const CPattern& a, const CPattern& b) const;
        bool operator()(const CPatterns& a, const CPatterns& b) const;
        // What the kit file carries of each note (tone, level, pan, mute group) and the tone
        // each note then sounds.
        bool operator()(const CDrumKits& a, const CDrumKits& b) const;

    private:
        void OutReport(const std::string& line) const;
        std::string mTitle;
    };

    AQXTest();
    AQXTest(const AQXTest&) = delete;
    AQXTest& operator=(const AQXTest&) = delete;
    virtual ~AQXTest();

    virtual void Setup(const CPreset& preset);
    virtual void AddInfos(CSongInfos& infos);
    virtual bool ReadSong(const CSong::CInfo& info, CSong& song);
    virtual bool IsTestSong(const CSong& song) const;
    virtual bool IsTestSongInfo(const CSong::CInfo& info) const;
    virtual bool TestAll(CSong& song);
    bool TestAll(const CPatterns& patterns, const CArranges& arranges, const CDrumKits& kits, const CTones& tones,
                 const CPreset* preset);

    static long GetTestCaseNumber(const std::string& name);
    static long TestIndexToNote(long index);

    void CopyPatterns(CPatterns& patterns, long index) const;
    void CopyArranges(CArranges& arranges, long index) const;
    void CopyDrumKits(CDrumKits& kits, long index) const;

    const std::vector<CSong>& GetTestSongs() const { return mSongs; }

private:
    void AddTestSongs(const CPreset& preset, long index);
    long FindTestSong(const CSong::CInfo& info) const;

    std::vector<CSong> mSongs;
};

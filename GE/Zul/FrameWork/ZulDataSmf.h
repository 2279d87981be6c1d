#pragma once
// The parameter MIDI file: named parameter structs saved as a one-track SMF (format 0,
// division 96) of the DT1 messages they send, and such a file loaded back through a MIDI input.

#include "GE/Zul/FrameWork/ZulMidi.h"
#include "GE/Zul/FrameWork/ZulSmf.h"

class CZulProgressBar;

#include <istream>
#include <ostream>
#include <string>
#include <vector>

class CZulDataSmfWriter : public CZulSmfWrite, public CZulMidiOutDevice {
public:
    bool WriteSmf(std::ostream& out, const std::vector<std::string>& structNames);
    // Every DT1 the structs send arrives here while the writer stands in as their device.
    void SendMessage(const std::vector<unsigned char>& bytes) override;
    std::int64_t WriteData(std::int64_t position, const std::vector<unsigned char>& bytes) override;
    const std::vector<unsigned char>& GetImage() const { return mImage; }

private:
    std::vector<unsigned char> mImage;
    std::int32_t mDeltaTime = 0;
};

class CZulDataSmfReader : public CZulSmfRead {
public:
    // The most bytes a parameter file may hold; a larger one is refused before it is read.
    static constexpr std::int64_t kMaxImageSize = 64 << 20;

    bool ReadSmf(std::istream& in, const std::string& structName);
    void ReadLongMessage(std::int32_t delta, const CZulLongMessage& message) override;
    std::vector<unsigned char> ReadData(std::int64_t position, std::int64_t size) override;

private:
    CZulMidiIn* mMidiIn = nullptr;
    CZulMidiOutDevice* mEcho = nullptr;
    std::vector<unsigned char> mImage;
    bool mShowProgress = false;
    CZulProgressBar* mProgress = nullptr;
};

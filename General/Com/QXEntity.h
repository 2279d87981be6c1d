#pragma once
// Common base of patterns, arrangements and drum kits: a name, a modified flag, and the text
// rules by which the user interface shows and reads entity numbers, tempos and steps.

#include <string>

class AQXEntity {
public:
    AQXEntity() = default;
    AQXEntity(const AQXEntity&) = default;
    AQXEntity& operator=(const AQXEntity&) = default;
    virtual ~AQXEntity() = default;

    virtual bool IsValid() const { return !mName.empty(); }

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    bool IsModified() const { return mModified; }
    void SetModified(bool modified) { mModified = modified; }

    bool operator==(const AQXEntity&) const = default;

    // Group 0 is the preset library ("P"), any other group the song ("S"); numbers are
    // stored 0-based and shown 1-based.
    static std::string ToNumberString(unsigned char group, unsigned short number);
    static bool ParseNumber(const std::string& text, unsigned char& group, unsigned short& number,
                            long defaultGroup);
    // Tempos are beats per minute times ten, 250..2500.
    static bool ParseTempo(const std::string& text, unsigned short& tempo);
    static std::string ToTempoString(unsigned short tempo);
    static std::string ToStepString(long step);

protected:
    std::string mName;
    bool mModified = false;
};

#pragma once
// The application's small settings file: line-oriented text of "[section]" headings and
// "name = value, value" lines, loaded whole, edited in place and written back at the end.
// Sections, comments and lines no operation touches stay byte for byte as they were.
//
// A line ends at CR, CR LF or LF; every line end written is CR LF. Names, tags and values are
// at most 255 bytes. Nothing is escaped, so values never hold a line end: setters refuse one.

#include "Library/GT/Linux/FileSystem.h"

#include <cstdint>
#include <string>

class UPreference {
public:
    struct SPoint {
        std::int16_t v = 0;
        std::int16_t h = 0;
    };
    struct SRect {
        std::int16_t top = 0;
        std::int16_t left = 0;
        std::int16_t bottom = 0;
        std::int16_t right = 0;
    };

    static constexpr int kNoError = 0;
    static constexpr int kFailed = -1;
    static constexpr int kFileNotFound = GT::kStatusFileNotFound;
    static constexpr int kFolderNotFound = -120;
    // A settings file is a few hundred bytes; anything larger is not ours and is not loaded.
    static constexpr long kMaxFileSize = 1L << 20;

    // The user's preferences folder ($XDG_CONFIG_HOME), empty when it cannot be had.
    static std::string PreferencesFolder();

    // Loads the named file of the preferences folder: 0, kFolderNotFound, kFileNotFound
    // (nothing loaded) or the error of the load.
    static int LoadFile(const std::string& name);
    // Loads the file whole: 0, or kFailed when it cannot be read or is larger than
    // kMaxFileSize; the state then stays as it was.
    static int LoadFile(const GT::FSSpec& file);
    // Saves into the preferences folder, made when missing: kFolderNotFound without one.
    static int SaveFile(const std::string& name, unsigned long creator, unsigned long type);
    // Writes the text beside the file and renames it over the file, so a failed save keeps
    // the old file whole: 0 or kFailed.
    static int SaveFile(const GT::FSSpec& file, unsigned long creator, unsigned long type);
    static void CleanUp();

    // Selects a section; creating puts its heading on a line of its own at the end.
    static bool SeekTag(const std::string& tag, bool create);
    // Selects a parameter of the selected section; creating makes it the section's first line.
    static bool SeekParam(const std::string& name, bool create);
    static bool SeekValue(unsigned short index, bool create);

    // The selected parameter's values.
    static long GetValue(long defaultValue, unsigned short index);
    static const std::string& GetString(const std::string* defaultValue, unsigned short index);
    // At most size - 1 bytes; the length stored.
    static unsigned char GetPString(std::string& out, const std::string* defaultValue, unsigned char size,
                                    unsigned short index);
    static void GetPoint(SPoint& out, const SPoint* defaultValue, unsigned short index);
    static void GetRect(SRect& out, const SRect* defaultValue, unsigned short index);

    static long GetParamValue(const std::string& name, long defaultValue, unsigned short index);
    static const std::string& GetParamString(const std::string& name, const std::string* defaultValue,
                                             unsigned short index);
    static unsigned char GetParamPString(const std::string& name, std::string& out, const std::string* defaultValue,
                                         unsigned char size, unsigned short index);
    static void GetParamPoint(const std::string& name, SPoint& out, const SPoint* defaultValue, unsigned short index);
    static void GetParamRect(const std::string& name, SRect& out, const SRect* defaultValue, unsigned short index);

    // Setters answer false when nothing was written: no text, a line end in the data, or no
    // room.
    static bool SetData(const void* data, long length, unsigned short index);
    static bool SetValue(long value, unsigned short index);
    static bool SetString(const std::string* value, unsigned short index);
    static bool SetPoint(const SPoint& point, unsigned short index);
    static bool SetRect(const SRect& rect, unsigned short index);

    static bool SetParamData(const std::string& name, const void* data, long length, unsigned short index);
    static bool SetParamValue(const std::string& name, long value, unsigned short index);
    static bool SetParamString(const std::string& name, const std::string* value, unsigned short index);
    static bool SetParamPoint(const std::string& name, const SPoint& point, unsigned short index);
    static bool SetParamRect(const std::string& name, const SRect& rect, unsigned short index);

    // The selected parameter's whole text after "=", "," included, for values that are paths.
    static const std::string& GetLine(const std::string* defaultValue);
    static bool SetLine(const std::string& value);

    static void DeleteTag(const std::string& tag);
    static void DeleteParam(const std::string& name);
    static void DeleteValue(unsigned short index);

    // The whole text, for whoever needs to look at it (tests among them).
    static bool HasData() { return sHasData; }
    static const std::string& Data() { return sData; }

    // Scanning on the current position.
    static void SkipToNextLine();
    static void SkipWhiteSpace();
    static bool SkipTo(char c);
    static bool FindTo(char c);
    static bool ReadTo(char c);
    static bool Insert(long position, const void* data, long length);
    static void Delete(long from, long to);

private:
    static bool MoveToValue(unsigned short index, bool create);
    static bool SetComponents(const std::int16_t* values, int count, unsigned short index);
    static void GetComponents(std::int16_t* values, int count, unsigned short index);
    static bool FindHeading(const std::string& tag, long from, long& at);

    static bool sHasData;
    static std::string sData;
    static long sCurrPos;
    static long sTagPos;
    static long sParamPos;
    static std::string sWorkString;
};

// The settings file for the length of a scope: loaded on construction, saved (also when
// nothing changed) and released on destruction. Load and save failures never stop the program.
class StPreference {
public:
    StPreference(const std::string& name, unsigned long creator, unsigned long type);
    virtual ~StPreference();
    StPreference(const StPreference&) = delete;
    StPreference& operator=(const StPreference&) = delete;

private:
    std::string mName;
    GT::FSSpec mFileSpec;
    unsigned long mCreator;
    unsigned long mType;
};

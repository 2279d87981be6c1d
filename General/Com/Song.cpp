/*
 * Normalizes a song folder's path and name, and builds the ids of song tones, waves and voices
 * from a fixed prefix and a zero-padded number.
 */
#include "General/Com/Song.h"

#include "Library/GT/Com/FormatString.h"

namespace {

std::string WithNumber(const std::string& prefix, long number)
{
    // The padding is a minimum width of three, so 7 gives "007" and 1234 stays "1234"; ToToneId(7)
    // gives "songTone.007".
    return prefix + GT::FormatString("%03ld", number);
}

} // namespace

void CSong::CInfo::SetFolderPath(const std::string& path)
{
    mFolderPath = path;
    // A path of "/a" becomes "/a/"; "/a\" is left as it is.
    if (!mFolderPath.empty() && mFolderPath.back() != '/' && mFolderPath.back() != '\\') {
        mFolderPath += '/';
    }
}

void CSong::CInfo::SetName(const std::string& name)
{
    if (name.empty()) {
        mName.clear();
        return;
    }
    // "ABCDEFGHIJ" becomes "ABCDEFGH", and "KICK" becomes "KICK" followed by four NUL characters,
    // so every non-empty name is exactly 8 bytes.
    mName = name.substr(0, 8);
    mName.resize(8, '\0');
}

const std::string& CSong::PrefixIdWave()
{
    static const std::string prefix("songWave.");
    return prefix;
}

const std::string& CSong::PrefixIdTone()
{
    static const std::string prefix("songTone.");
    return prefix;
}

const std::string& CSong::PrefixIdVoice()
{
    static const std::string prefix("songVoice.");
    return prefix;
}

std::string CSong::ToToneId(long slot) { return WithNumber(PrefixIdTone(), slot); }
std::string CSong::ToWaveId(long slot) { return WithNumber(PrefixIdWave(), slot); }
std::string CSong::ToVoiceId(long noteNumber) { return WithNumber(PrefixIdVoice(), noteNumber); }

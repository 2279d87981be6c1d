#include "GE/QXE_Editor/Executable/Com/Preferences.h"

#include "General/Com/Controls/Utilities.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <fstream>
#include <sstream>

namespace {

// One pass over the three records and the end mark, reading or writing.
bool StreamPreferences(std::istream* in, std::ostream* out, SPreferences& preferences)
{
    if (in != nullptr) {
        in->seekg(0);
    }
    if (out != nullptr) {
        out->seekp(0);
    }
    // "%ld": the values are 64-bit here; the text is the same as "%d" gives.
    bool result = U::CLongTagStreamer(in, out, "volume", "%ld", &preferences.mVolume).Do();
    result = U::CLongTagStreamer(in, out, "arrangeItemCellWidth", "%ld", &preferences.mCellWidth).Do() && result;
    result = U::CTextTagStreamer(in, out, "songPath", "%s", &preferences.mSongPath).Do() && result;
    if (in != nullptr) {
        std::string end;
        *in >> end;
        in->get();
    }
    if (out != nullptr) {
        *out << "--\n";
    }
    return result;
}

} // namespace

bool ReadPreferences(const std::string& path, SPreferences& preferences)
{
    std::ifstream in(path, std::ios::binary);
    preferences.mVolume = -1;
    preferences.mCellWidth = -1;
    if (!in.is_open()) {
        return false;
    }
    return StreamPreferences(&in, nullptr, preferences);
}

bool WritePreferences(const std::string& path, const SPreferences& preferences)
{
    std::ostringstream out;
    SPreferences copy = preferences;
    StreamPreferences(nullptr, &out, copy);
    return out && GT::ReplaceFileContents(path, out.str());
}

/*
 * Holds the framework's single CZul, reached through Zul(), ZulX() and the buffer-manager
 * accessors. ReadScript sorts each definition in the script to the buffer, resource, view or MIDI
 * manager. View and MIDI definitions are kept pending while those managers are not installed, and
 * setting a manager hands the pending ones over. Create builds the managers in order, Initialize
 * finishes them and releases start-up helpers, and the preference functions load and save
 * root-panel window positions as name/position line pairs.
 */
#include "GE/Zul/FrameWork/Zul.h"

#include "GE/Zul/FrameWork/ScriptParser.h"
#include "GE/Zul/FrameWork/ZulString.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

CZul& Zul()
{
    // A function-local static: made on the first call and destroyed at program exit.
    static CZul sZul;
    return sZul;
}

CZulX& ZulX()
{
    return Zul();
}

CZulBufferManager& BufferManager()
{
    return Zul().mBufferManager;
}

CZulBufferManager& BufferManagerX()
{
    return Zul().mBufferManager;
}

CZul::CZul() = default;

CZul::~CZul()
{
    // The explicit resets fix the order: the tip bar and popup menu go before the view and MIDI
    // managers, and all four go before the remaining members are destroyed.
    mTipBar.reset();
    mPopupMenu.reset();
    mViewManager.reset();
    mMidiManager.reset();
}

void CZul::SetMonitorOut(CZulTextOut* out)
{
    // The monitor is passed to every manager present; managers installed later get it in
    // SetViewManager or SetMidiManager.
    CZulX::SetMonitorOut(out);
    mResourceManager.SetMonitorOut(out);
    mBufferManager.SetMonitorOut(out);
    if (mViewManager != nullptr) {
        mViewManager->SetMonitorOut(out);
    }
    if (mMidiManager != nullptr) {
        mMidiManager->SetMonitorOut(out);
    }
}

void CZul::SetProgressBar(std::shared_ptr<CZulProgressBar> bar)
{
    if (mViewManager != nullptr) {
        // The view manager gets a raw pointer taken before the shared pointer is moved into the
        // slot.
        mViewManager->SetProgressBar(bar.get());
    }
    SetProgressBarSlot(std::move(bar));
}

void CZul::SetViewManager(std::unique_ptr<IZulViewManager> views)
{
    mViewManager = std::move(views);
    if (mViewManager == nullptr) {
        return;
    }
    mViewManager->SetMonitorOut(GetMonitorOut());
    mViewManager->SetProgressBar(GetProgressBar());
    // Definitions read before this manager existed are handed over in reading order, then dropped;
    // passing null keeps them pending.
    for (const CZulTypeDef& def : mPendingPanelTypeDefs) {
        mViewManager->AddPanelTypeDef(def);
    }
    for (const CZulDef& def : mPendingRootPanelDefs) {
        mViewManager->AddRootPanelDef(def);
    }
    mPendingPanelTypeDefs.clear();
    mPendingRootPanelDefs.clear();
}

void CZul::SetMidiManager(std::unique_ptr<IZulMidiManager> midi)
{
    mMidiManager = std::move(midi);
    if (mMidiManager == nullptr) {
        return;
    }
    mMidiManager->SetMonitorOut(GetMonitorOut());
    for (const CZulDef& def : mPendingMidiInDefs) {
        mMidiManager->AddMidiInDef(def);
    }
    for (const CZulDef& def : mPendingMidiOutDefs) {
        mMidiManager->AddMidiOutDef(def);
    }
    mPendingMidiInDefs.clear();
    mPendingMidiOutDefs.clear();
}

bool CZul::ReadScript(std::istream& in)
{
    CZulTextOut* monitor = GetMonitorOut();
    auto report = [monitor](const std::string& text) {
        if (monitor != nullptr) {
            monitor->Write(text);
        }
        return false;
    };
    CScriptParser parser(in);
    std::string tag;
    std::string content;
    // Reserved once for the whole read, since each definition's content is read into the same
    // string.
    content.reserve(262144);
    while (!parser.GetTag(tag).empty()) {
        // Type definitions: structType always goes to the buffer manager, and panelType goes to
        // the view manager or to the pending list.
        if (tag == "structType" || tag == "panelType") {
            CZulTypeDef def;
            parser.GetContent(content);
            if (!ReadTypeDef(content, def)) {
                // The first unreadable definition ends the read with false; definitions stored
                // before it remain.
                return report(FormatString(tag == "structType" ? "Unable to read structType %s.\n"
                                                               : "Unable to read panelType %s.\n",
                                           def.mType.c_str()));
            }
            if (tag == "structType") {
                mBufferManager.StructTypeDefs().push_back(std::move(def));
            } else if (mViewManager != nullptr) {
                mViewManager->AddPanelTypeDef(def);
            } else {
                mPendingPanelTypeDefs.push_back(std::move(def));
            }
            continue;
        }
        struct SKind {
            const char* mTag;
            const char* mMessage;
        };
        static const SKind kKinds[] = {
            {"struct", "Unable to read root struct %s.\n"},  {"midiStruct", "Unable to read midiStruct %s.\n"},
            {"midiIn", "Unable to read midiIn %s.\n"},        {"midiOut", "Unable to read midiOut %s.\n"},
            {"panel", "Unable to read root panel %s.\n"},     {"bitmap", "Unable to read bitmap %s.\n"},
            {"textWriter", "Unable to read text writer %s.\n"}, {"stringTable", "Unable to read string table %s.\n"},
            {"numberTable", "Unable to read integer table %s.\n"},
        };
        const SKind* kind = nullptr;
        // The table is scanned to the end; its tag names are distinct, so at most one entry
        // matches.
        for (const SKind& k : kKinds) {
            if (tag == k.mTag) {
                kind = &k;
            }
        }
        if (kind != nullptr) {
            CZulDef def;
            parser.GetContent(content);
            if (!ReadDef(content, def)) {
                return report(FormatString(kind->mMessage, def.mType.c_str()));
            }
            // The tag is compared again to pick the manager; the last case, numberTable, is
            // reached by elimination.
            const std::string t = kind->mTag;
            if (t == "struct") {
                mBufferManager.RootStructDefs().push_back(std::move(def));
            } else if (t == "midiStruct") {
                mBufferManager.MidiStructDefs().push_back(std::move(def));
            } else if (t == "midiIn") {
                if (mMidiManager != nullptr) {
                    mMidiManager->AddMidiInDef(def);
                } else {
                    mPendingMidiInDefs.push_back(std::move(def));
                }
            } else if (t == "midiOut") {
                if (mMidiManager != nullptr) {
                    mMidiManager->AddMidiOutDef(def);
                } else {
                    mPendingMidiOutDefs.push_back(std::move(def));
                }
            } else if (t == "panel") {
                if (mViewManager != nullptr) {
                    mViewManager->AddRootPanelDef(def);
                } else {
                    mPendingRootPanelDefs.push_back(std::move(def));
                }
            } else if (t == "bitmap") {
                mResourceManager.BitmapDefs().push_back(std::move(def));
            } else if (t == "textWriter") {
                mResourceManager.TextWriterDefs().push_back(std::move(def));
            } else if (t == "stringTable") {
                mResourceManager.StringTableDefs().push_back(std::move(def));
            } else {
                mResourceManager.NumberTableDefs().push_back(std::move(def));
            }
            continue;
        }
        // The XML declaration is accepted only in these two spellings. The script open and close
        // tags are skipped, so the definitions inside them are read as top-level tags.
        if (tag == "?xml version=\"1.0\" encoding=\"Shift_JIS\"?" ||
            tag == "?xml version=\"1.0\" encoding=\"Shift_JIS\" ?" || tag == "script" || tag == "/script") {
            continue;
        }
        // Any other tag ends the read with false, and the report names it.
        return report(FormatString("Unknown tag. : %s\n", tag.c_str()));
    }
    return true;
}

bool CZul::Create()
{
    CZulTextOut* monitor = GetMonitorOut();
    auto report = [monitor](const char* text) {
        if (monitor != nullptr) {
            monitor->Write(std::string(text));
        }
        return false;
    };
    CZulResource::sResourceManager = &mResourceManager;
    if (!mResourceManager.Create()) {
        return report("Unable to create resource manager.\n");
    }
    CZulBuffer::sBufferManager = &mBufferManager;
    // The buffer manager gets the view manager's pointer, which is null when none is installed.
    if (!mBufferManager.Create(mViewManager.get(), &mResourceManager)) {
        return report("Unable to create buffer manager.\n");
    }
    // Definitions of a layer that is not installed cannot be built: refuse them rather than
    // start with part of the script silently missing.
    if (mMidiManager != nullptr) {
        if (!mMidiManager->Create(&mBufferManager)) {
            return report("Unable to create MIDI manager.\n");
        }
    } else if (!mPendingMidiInDefs.empty() || !mPendingMidiOutDefs.empty()) {
        return report("Unable to create MIDI manager.\n");
    }
    if (mViewManager != nullptr) {
        if (!mViewManager->Create(mBufferManager, mResourceManager)) {
            return report("Unable to create view manager.\n");
        }
    } else if (!mPendingPanelTypeDefs.empty() || !mPendingRootPanelDefs.empty()) {
        return report("Unable to create view manager.\n");
    }
    return true;
}

void CZul::Initialize()
{
    // View and MIDI managers are initialized before the buffer and resource managers. Afterwards
    // pending definitions are dropped, and monitor output, text outputs, tip bar, progress bar and
    // popup menu are all released.
    if (mViewManager != nullptr) {
        mViewManager->Initialize();
    }
    if (mMidiManager != nullptr) {
        mMidiManager->Initialize();
    }
    mPendingPanelTypeDefs.clear();
    mPendingRootPanelDefs.clear();
    mPendingMidiInDefs.clear();
    mPendingMidiOutDefs.clear();
    mBufferManager.Initialize();
    mResourceManager.Initialize();
    mResourceManager.SetMonitorOut(nullptr);
    if (mViewManager != nullptr) {
        mViewManager->SetMonitorOut(nullptr);
    }
    if (mMidiManager != nullptr) {
        mMidiManager->SetMonitorOut(nullptr);
    }
    ReleaseTextOuts();
    mTipBar.reset();
    if (mViewManager != nullptr) {
        // The view manager's raw progress-bar pointer is cleared before the bar itself is
        // released.
        mViewManager->SetProgressBar(nullptr);
    }
    ReleaseProgressBar();
    mPopupMenu.reset();
}

namespace {

// One line of at most 255 characters; false at the end of the file or for a longer line.
bool ReadLine(std::istream& in, std::string& line)
{
    line.clear();
    char c = 0;
    bool any = false;
    while (in.get(c)) {
        any = true;
        if (c == '\n') {
            return true;
        }
        line += c;
        // A 256th character makes the line too long; the rest of it stays unread in the stream,
        // and the preference reader stops there.
        if (line.size() > 255) {
            return false;
        }
    }
    // A last line without a newline still counts; an empty file gives false.
    return any;
}

// "%li,%li": the comma must follow the first number directly; text after the second is ignored.
bool ParsePosition(const std::string& text, long& x, long& y)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts decimal, 0x hex and leading-0 octal, so "010,20" reads as 8,20.
    const long a = std::strtol(s, &end, 0);
    if (end == s || *end != ',') {
        return false;
    }
    const char* t = end + 1;
    const long b = std::strtol(t, &end, 0);
    if (end == t) {
        return false;
    }
    x = a;
    y = b;
    return true;
}

} // namespace

void CZul::ReadPreference()
{
    // Only from the data folder: without one the positions are the script's.
    if (mDataFolder.empty())
        return;
    std::ifstream in(WindowPositionFileName(), std::ios::binary);
    if (!in) {
        return;
    }
    std::string name;
    std::string position;
    // Lines pair up as name then position; a bad position or an unknown name skips only that pair.
    while (ReadLine(in, name) && ReadLine(in, position)) {
        long x = 0;
        long y = 0;
        if (!ParsePosition(position, x, y) || mViewManager == nullptr) {
            continue;
        }
        // The first root panel with that name gets the position.
        for (std::size_t i = 0; i < mViewManager->GetRootPanelCount(); ++i) {
            if (mViewManager->GetRootPanelName(i) == name) {
                mViewManager->SetWindowPosition(i, x, y);
                break;
            }
        }
    }
}

void CZul::WritePreference() const
{
    // Only into the data folder, and through a temporary file, so a failed write never
    // leaves the old positions cut short.
    if (mDataFolder.empty())
        return;
    std::ostringstream text;
    if (mViewManager != nullptr) {
        for (std::size_t i = 0; i < mViewManager->GetRootPanelCount(); ++i) {
            // Open root panels are closed first; every root panel's position is written, whether
            // it was open or not.
            if (mViewManager->IsRootPanelOpen(i)) {
                mViewManager->CloseRootPanel(i);
            }
            long x = 0;
            long y = 0;
            mViewManager->GetWindowPosition(i, x, y);
            // Written as a name line and then an "x,y" line, the format ReadLine and ParsePosition
            // read back.
            text << mViewManager->GetRootPanelName(i) << '\n' << x << ',' << y << '\n';
        }
    }
    const std::string target = WindowPositionFileName();
    const std::string temporary = target + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return;
        }
        out << text.str();
        out.flush();
        // A failed write or flush removes the temporary file and returns before the rename.
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return;
        }
    }
    // On a failed rename the temporary file is removed too, and the old file stays.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}

void CZul::Dump(CZulTextOut& out) const
{
    // Each manager's section is headed by an XML comment, written even when that manager is
    // absent.
    out.Write("<!-- buffer manager -->\n");
    mBufferManager.Dump(out);
    out.Write("<!-- MIDI manager -->\n");
    if (mMidiManager != nullptr) {
        mMidiManager->Dump(out);
    }
    out.Write("<!-- view manager -->\n");
    if (mViewManager != nullptr) {
        mViewManager->Dump(out);
    }
    out.Write("<!-- resource manager -->\n");
    mResourceManager.Dump(out);
}

void CZul::DumpAbsoluteName(CZulTextOut& out) const
{
    mBufferManager.DumpAbsoluteName(out);
    if (mViewManager != nullptr) {
        mViewManager->DumpAbsoluteName(out);
    }
}

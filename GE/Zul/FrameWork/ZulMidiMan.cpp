/*
 * Keeps one current MIDI manager in a file-level pointer, which the constructor sets and the
 * destructor clears only while it still points at that object. Definitions gathered by
 * AddMidiInDef and AddMidiOutDef become inputs and outputs in Create. Create converts both lists
 * before creating any, so an input can find its output by name. Any failure stops at once with a
 * report.
 */
#include "GE/Zul/FrameWork/ZulMidiMan.h"

#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulMidiStruct.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <cstdarg>

namespace {

CZulMidiManager* sMidiManager = nullptr;

} // namespace

CZulMidiManager* MidiManager()
{
    return sMidiManager;
}

CZulMidiManager::CZulMidiManager()
{
    sMidiManager = this;
}

CZulMidiManager::~CZulMidiManager()
{
    // A manager made later stays current when an older one is destroyed.
    if (sMidiManager == this) {
        sMidiManager = nullptr;
    }
}

void CZulMidiManager::Report(const char* format, ...) const
{
    if (mMonitorOut == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    mMonitorOut->Write(text);
}

template <class TMidi>
bool CZulMidiManager::Convert(const std::vector<CZulDef>& defs, std::vector<TMidi>& list, const char* failure)
{
    // There is one entry per definition. The elements are copied, so the stored definition keeps
    // all its tags.
    list.resize(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        CZulElementDefs elements = defs[i].mElements;
        if (!list[i].ConvertFromElementDefs(elements)) {
            Report(failure, defs[i].mType.c_str());
            return false;
        }
        // Tags no handler took are an error. The report is written in pieces, e.g. "Midi x unknown
        // tags. : foo, bar, " followed by a newline.
        if (!elements.empty()) {
            Report("Midi %s unknown tags. : ", list[i].GetName().c_str());
            for (const CZulElementDef& e : elements) {
                Report("%s, ", e.mName.c_str());
            }
            Report("\n");
            return false;
        }
    }
    return true;
}

bool CZulMidiManager::Create(IZulBufferManager* buffers)
{
    mBufferManager = buffers;
    if (!Convert(mMidiInDefs, mMidiIns, "Unable to convert element definitions %s to MIDI in.\n") ||
        !Convert(mMidiOutDefs, mMidiOuts, "Unable to convert element definitions %s to MIDI out.\n")) {
        return false;
    }
    // Inputs keep pointers into mMidiOuts, so that list must not grow or shrink after this point.
    for (CZulMidiIn& in : mMidiIns) {
        if (!in.Create()) {
            Report("Unable to create MIDI in %s.\n", in.GetName().c_str());
            return false;
        }
    }
    for (CZulMidiOut& out : mMidiOuts) {
        if (!out.Create()) {
            Report("Unable to create MIDI out %s.\n", out.GetName().c_str());
            return false;
        }
    }
    return true;
}

void CZulMidiManager::Initialize()
{
    // The buffer manager and monitor output are left as they were.
    mMidiInDefs.clear();
    mMidiOutDefs.clear();
    mMidiIns.Initialize();
    mMidiOuts.Initialize();
    mMidiInDevices.Initialize();
    mMidiOutDevices.Initialize();
}

void CZulMidiManager::Dump(CZulTextOut& out) const
{
    out.Indent(4);
    out.Write("<!-- MIDI inputs -->\n");
    for (const CZulMidiIn& in : mMidiIns) {
        in.Dump(out);
    }
    out.Write("<!-- MIDI outputs -->\n");
    for (const CZulMidiOut& o : mMidiOuts) {
        o.Dump(out);
    }
    out.Indent(-4);
}

void InstallZulMidi(CZul& zul)
{
    // The new manager becomes current through its own constructor.
    zul.SetMidiManager(std::make_unique<CZulMidiManager>());
    zul.mBufferManager.SetMidiStructFactory([] { return std::make_unique<CZulMidiStruct>(); });
}

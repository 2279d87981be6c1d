#pragma once
// Shared pieces of the framework tests: a text output that records what it is given, a text
// writer that keeps its style, and a framework root built from a script text.

#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

class CRecordingOut : public CZulTextOut {
public:
    explicit CRecordingOut(std::string* sink = nullptr) : mSink(sink) {}
    std::string mText;
    int mDialogs = 0;
    std::string mLastDialog;

    int Dialog(EDialogType, const std::string& text, EDialogIcon) override
    {
        ++mDialogs;
        mLastDialog = text;
        return 1;
    }

protected:
    void DoWrite(const std::string& text) override
    {
        mText += text;
        if (mSink != nullptr) {
            *mSink += text;
        }
    }

private:
    std::string* mSink;
};

class CTestTextWriter : public CZulTextWriter {
public:
    bool CreateFont(const SFontCreationAttribute& attribute) override
    {
        mAttribute = attribute;
        return true;
    }
    bool GetAttribute(SFontCreationAttribute& attribute) const override
    {
        attribute = mAttribute;
        return attribute.mHeight > 0;
    }
    void Write(UL::ADrawInfo*, const GT::CRectT<long>&, const std::string&) override {}

    SFontCreationAttribute mAttribute;
};

// The view layer's drawing service, complete here only so the factory can answer none.
class CZulGraphDrawer {
public:
    virtual ~CZulGraphDrawer() = default;
};

class CTestResourceFactory : public IZulResourceFactory {
public:
    std::unique_ptr<CZulTextWriter> CreateTextWriter() const override { return std::make_unique<CTestTextWriter>(); }
    std::unique_ptr<CZulGraphDrawer> CreateGraphDrawer() const override { return nullptr; }
};

inline std::string FixturePath(const std::string& name)
{
    return std::string(QX_FIXTURES_DIR) + "/Script/" + name;
}

inline std::string ReadFixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parameter tree with a MIDI input and output of one model: what the parameter MIDI file
// reader and writer work on.
inline constexpr char kParamScript[] =
    "<structType><type>A</type><name>a</name><address>00 00 00 00</address>"
    "<value><type>int1x7</type><name>x</name><default>5</default></value>"
    "<value><type>int2x7</type><name>y</name><range>0,16383</range><default>300</default></value></structType>"
    "<structType><type>B</type><name>b</name><address>00 00 01 00</address>"
    "<value><type>string</type><name>s</name><size>10</size><default>Hello</default></value></structType>"
    "<structType><type>P</type><name>p</name><address>10 00 00 00</address>"
    "<struct><type>A</type></struct><struct><type>B</type></struct></structType>"
    "<struct><type>P</type></struct>"
    "<midiOut><name>out</name><modelID>42</modelID><rootStructRef>p</rootStructRef></midiOut>"
    "<midiIn><name>in</name><modelID>42</modelID><rootStructRef>p</rootStructRef></midiIn>";

// A framework root with a recording monitor output and a text-writer factory.
struct CTestFramework {
    CTestFramework()
    {
        mZul = std::make_unique<CZul>();
        mZul->SetMonitorOut(new CRecordingOut(&mMonitor));
        mZul->mResourceManager.SetFactory(std::make_unique<CTestResourceFactory>());
    }
    bool Read(const std::string& script)
    {
        std::istringstream in(script);
        return mZul->ReadScript(in);
    }
    bool Build(const std::string& script) { return Read(script) && mZul->Create(); }
    CZulValue* Value(const std::string& name) const
    {
        CZulValue* v = nullptr;
        mZul->mBufferManager.NameToValue(CZulName(name), v);
        return v;
    }

    std::string mMonitor;
    std::unique_ptr<CZul> mZul;
};

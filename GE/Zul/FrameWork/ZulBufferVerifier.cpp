/*
 * Checks that a device stores what is written to it. Verify splits the given text into struct
 * names and resolves them, then walks each struct depth-first. For every struct that holds values,
 * it writes each integer value's minimum, maximum and default, sends it, requests the struct's
 * address range back and compares. Results go to BufferVerification.txt in the script folder, and
 * problems go to the framework's error output, or to a do-nothing output when there is none.
 */
#include "GE/Zul/FrameWork/ZulBufferVerifier.h"

#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulMidiRequester.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

namespace {

// Stands in when the framework has no error output, so that reports need no checks.
class CNullOut : public CZulTextOut {};

} // namespace

long CZulBufferVerifier::ToSampleValue(const CZulValue& value, ESample sample)
{
    const CZulValueSpec* spec = value.Spec();
    // A value without a spec samples as 0.
    if (spec == nullptr) {
        return 0;
    }
    switch (sample) {
    case SampleMinimum:
        return spec->mLower;
    case SampleMaximum:
        return spec->mUpper;
    case SampleDefault:
        return spec->mDefault;
    }
    return 0;
}

const char* CZulBufferVerifier::ToSampleText(ESample sample)
{
    switch (sample) {
    case SampleMinimum:
        return "mininum";
    case SampleMaximum:
        return "maximun";
    case SampleDefault:
        return "default";
    }
    return "";
}

void CZulBufferVerifier::ModifyValue(CZulValue& value, ESample sample)
{
    // Only integer values are written; VerifyValue counts all other kinds as matching.
    if (value.GetType() == CZulValue::KindInteger) {
        value.SetIntegerDirect(ToSampleValue(value, sample));
    }
}

bool CZulBufferVerifier::VerifyValue(const CZulValue& value, ESample sample)
{
    return value.GetType() != CZulValue::KindInteger || value.GetInteger() == ToSampleValue(value, sample);
}

bool CZulBufferVerifier::CheckStructNames(const std::string& structNames, std::vector<CZulStruct*>& structs,
                                          CZulTextOut& errorOut)
{
    std::string errors;
    std::string::size_type begin = 0;
    // Using <= also reads the text after the last newline, so "A\n\nB" yields the lines A, an
    // empty line and B. A line is used only when TrimString returns true.
    while (begin <= structNames.size()) {
        std::string::size_type end = structNames.find('\n', begin);
        if (end == std::string::npos) {
            end = structNames.size();
        }
        std::string name;
        if (TrimString(structNames.substr(begin, end - begin), name)) {
            CZulStruct* s = nullptr;
            if (CZulBuffer::sBufferManager != nullptr && CZulBuffer::sBufferManager->NameToStruct(CZulName(name), s)) {
                structs.push_back(s);
            } else {
                // Every unknown name is gathered and written out at once; any unknown name fails
                // the check, even though the found structs stay in the vector.
                errors += FormatString("Struct %s is not defined.\n", name.c_str());
            }
        }
        begin = end + 1;
    }
    if (!errors.empty()) {
        errorOut.Write(errors);
        return false;
    }
    return true;
}

bool CZulBufferVerifier::VerifyA(CZulStruct& s, CZulMidiRequester& requester, CZulTextOut& report, CZulTextOut& errorOut)
{
    bool result = true;
    if (CZulStructs* children = s.GetChildStructs()) {
        for (const auto& child : *children) {
            // Putting the call before && result keeps every child verified after a failure;
            // short-circuit evaluation would otherwise skip it.
            result = VerifyA(*child, requester, report, errorOut) && result;
        }
    }
    // A struct holding values is verified after all of its child structs.
    if (s.GetChildValues() != nullptr) {
        result = VerifyB(s, requester, report, errorOut) && result;
    }
    return result;
}

bool CZulBufferVerifier::VerifyB(CZulStruct& s, CZulMidiRequester& requester, CZulTextOut& report, CZulTextOut&)
{
    bool result = true;
    report.Write("struct: %s:\n", s.GetAbsoluteName().c_str());
    report.Indent(4);
    std::vector<CZulValue>& values = *s.GetChildValues();
    // One pass per sample; (i + 1) % 3 wraps the last pass back to sample 0.
    for (int i = 0; i < 3; ++i) {
        const ESample sample = static_cast<ESample>(i);
        // The local copy is left on the next sample, so only the device's answer restores it.
        for (CZulValue& v : values) {
            ModifyValue(v, sample);
            v.SendMessageDirect();
            ModifyValue(v, static_cast<ESample>((i + 1) % 3));
        }
        const CZulAddressRange range = s.GetAbsoluteAddressRange();
        // A failed request is reported, but the values are still compared and listed.
        if (!requester.Request(range.GetBegin(), range.GetSize())) {
            report.Write("error: Unable to read struct %s.\n", s.GetAbsoluteName().c_str());
            result = false;
        }
        for (CZulValue& v : values) {
            report.Write("%s value: %s: ", ToSampleText(sample), v.GetAbsoluteName().c_str());
            if (!VerifyValue(v, sample)) {
                report.Write("ERROR: Unmatched.");
                // A mismatch fails the result, but the remaining values are still reported.
                result = false;
            }
            report.Write("\n");
        }
    }
    report.Indent(-4);
    return result;
}

bool CZulBufferVerifier::Verify(const std::string& structNames)
{
    CZulWaitCursor cursor(1000);
    CNullOut nullOut;
    CZulTextOut* error = Zul().GetErrorOut();
    CZulTextOut& errorOut = error != nullptr ? *error : nullOut;
    // Only the first MIDI input's requester is used.
    if (MidiManager() == nullptr || MidiIns().empty()) {
        errorOut.Write("There is no MIDI input.\n");
        return false;
    }
    CZulMidiRequester* requester = MidiIns()[0].GetRequester();
    if (requester == nullptr) {
        errorOut.Write("MIDI requester is not set to MIDI input.\n");
        return false;
    }
    std::vector<CZulStruct*> structs;
    if (!CheckStructNames(structNames, structs, errorOut)) {
        return false;
    }
    // The file name is appended to mScriptFolder as it stands.
    CZulTextOutFStream report(Zul().mScriptFolder + "BufferVerification.txt");
    if (!report.is_open()) {
        errorOut.Write("Unable to open buffer verification file.\n");
        return false;
    }
    bool result = true;
    for (CZulStruct* s : structs) {
        result = VerifyA(*s, *requester, report, errorOut) && result;
    }
    report.close();
    // A failure on close overrides the verification result with false.
    if (report.fail()) {
        errorOut.Write("Unable to close buffer verification file.\n");
        return false;
    }
    return result;
}

#pragma once
// A developer's round trip of the script's struct definitions against a connected device: each
// leaf is sent with every value at its minimum, maximum and default, read back with a data
// request and compared; the report goes to "BufferVerification.txt" in the script folder.

#include <string>
#include <vector>

class CZulStruct;
class CZulValue;
class CZulMidiRequester;
class CZulTextOut;

class CZulBufferVerifier {
public:
    enum ESample { SampleMinimum = 0, SampleMaximum = 1, SampleDefault = 2 };

    static bool Verify(const std::string& structNames);
    static bool CheckStructNames(const std::string& structNames, std::vector<CZulStruct*>& structs, CZulTextOut& errorOut);
    static bool VerifyA(CZulStruct& s, CZulMidiRequester& requester, CZulTextOut& report, CZulTextOut& errorOut);
    static bool VerifyB(CZulStruct& s, CZulMidiRequester& requester, CZulTextOut& report, CZulTextOut& errorOut);
    static void ModifyValue(CZulValue& value, ESample sample);
    static bool VerifyValue(const CZulValue& value, ESample sample);
    static long ToSampleValue(const CZulValue& value, ESample sample);
    static const char* ToSampleText(ESample sample);
};

/*
 * Saves and loads one struct tree as a file: a header built by MakeHeader from the format id, the
 * struct's absolute name and the tag, then the data bytes of the struct and its descendants.
 * Writing goes to a temporary file that is renamed over the target. Reading compares the header
 * with the one the current struct would produce, then takes in the whole data section before the
 * buffer manager stores it. Failures go to HandleErrorA with 4 for reading or 5 for writing, and a
 * success clears a root struct's modified flag.
 */
#include "GE/Zul/FrameWork/ZulDataFile.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "GE/Zul/FrameWork/ZulX.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr int kReadError = 4;
constexpr int kWriteError = 5;

// Copies at most n bytes of text and pads the rest with spaces, so a 5-character id in a 16-byte
// field leaves 11 spaces; longer text is cut at n.
void StringToBuffer(const std::string& text, char* buffer, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        buffer[i] = i < text.size() ? text[i] : ' ';
    }
}

// Takes exactly n bytes of the field, padding and zero bytes included, and returns what TrimString
// leaves of them.
std::string BufferToString(const char* buffer, std::size_t n)
{
    std::string trimmed;
    TrimString(std::string(buffer, n), trimmed);
    return trimmed;
}

// The length of the section after the header: the struct's own bytes plus, recursively, every
// child's, so 10 bytes with two 4-byte children give 18.
std::int64_t DataSize(const CZulStruct& s)
{
    std::int64_t size = 0;
    if (const std::vector<unsigned char>* data = s.GetData()) {
        size += static_cast<std::int64_t>(data->size());
    }
    if (const CZulStructs* children = s.GetChildStructs()) {
        for (const auto& child : *children) {
            size += DataSize(*child);
        }
    }
    return size;
}

// The base destructor is protected, so the built-in default must be a derived type to exist as a
// function-local static.
class CDefaultDataFile : public CZulDataFile {};

} // namespace

CZulDataFile* CZulDataFile::sInstance = nullptr;

// An installed sInstance takes precedence; otherwise every call returns the same default object.
CZulDataFile& DataFile()
{
    if (CZulDataFile::sInstance != nullptr) {
        return *CZulDataFile::sInstance;
    }
    static CDefaultDataFile sDefault;
    return sDefault;
}

CZulDataFileHeader::CZulDataFileHeader(std::string formatId, std::string structName, std::string tag)
    : mFormatId(std::move(formatId)), mStructName(std::move(structName)), mTag(std::move(tag))
{
}

// Layout of the 256 bytes: format id at 0 to 15, struct name at 16 to 79, tag at 80 to 95, zero
// bytes from 96 on.
bool CZulDataFileHeader::Write(std::ostream& out) const
{
    std::array<char, kSize> buffer{};
    StringToBuffer(mFormatId, buffer.data(), kFormatIdSize);
    StringToBuffer(mStructName, buffer.data() + 16, kStructNameSize);
    StringToBuffer(mTag, buffer.data() + 80, kTagSize);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (out.fail()) {
        HandleErrorA(kWriteError);
        return false;
    }
    return true;
}

bool CZulDataFileHeader::Read(std::istream& in)
{
    std::array<char, kSize> buffer{};
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.fail()) {
        HandleErrorA(kReadError);
        return false;
    }
    mFormatId = BufferToString(buffer.data(), kFormatIdSize);
    mStructName = BufferToString(buffer.data() + 16, kStructNameSize);
    mTag = BufferToString(buffer.data() + 80, kTagSize);
    return true;
}

bool CZulDataFile::MakeHeader(CZulDataFileHeader& header) const
{
    if (mStruct == nullptr) {
        return false;
    }
    // The header holds 64 bytes of the name: a longer name is kept as the file would hold it,
    // so that such a file reads back.
    std::string name;
    TrimString(mStruct->GetAbsoluteName().substr(0, CZulDataFileHeader::kStructNameSize), name);
    header = CZulDataFileHeader(mFormatId.substr(0, CZulDataFileHeader::kFormatIdSize), name,
                                mTag.substr(0, CZulDataFileHeader::kTagSize));
    return true;
}

bool CZulDataFile::CheckHeader(const CZulDataFileHeader& header) const
{
    // The reference header comes from the current struct, so a file loads only into a struct with
    // the same name, format id and tag.
    CZulDataFileHeader own;
    if (!MakeHeader(own)) {
        return false;
    }
    // The read header comes back through BufferToString, so the format id and tag are trimmed here
    // too; the name was trimmed in MakeHeader.
    CZulDataFileHeader trimmed;
    TrimString(own.mFormatId, trimmed.mFormatId);
    trimmed.mStructName = own.mStructName;
    TrimString(own.mTag, trimmed.mTag);
    return header == trimmed;
}

void CZulDataFile::ClearModified() const
{
    if (auto* root = dynamic_cast<CZulRootStruct*>(mStruct)) {
        root->SetModified(false);
    }
}

bool CZulDataFile::WriteStructData(std::ostream& out) const
{
    CZulWaitCursor cursor(1000);
    CZulDataFileHeader header;
    if (mStruct == nullptr || !MakeHeader(header)) {
        HandleErrorA(kWriteError);
        return false;
    }
    // Header first, then data, on the same stream; the modified flag is cleared only when both
    // succeeded.
    if (!header.Write(out) || !mStruct->WriteData(out)) {
        HandleErrorA(kWriteError);
        return false;
    }
    ClearModified();
    return true;
}

bool CZulDataFile::ReadStructData(std::istream& in) const
{
    CZulWaitCursor cursor(1000);
    CZulDataFileHeader header;
    if (!header.Read(in) || mStruct == nullptr || !CheckHeader(header)) {
        HandleErrorA(kReadError);
        return false;
    }
    // The whole section is taken in before anything is stored, so that a short file leaves
    // the struct as it was.
    const std::int64_t size = DataSize(*mStruct);
    std::string section(static_cast<std::size_t>(size), '\0');
    in.read(section.data(), static_cast<std::streamsize>(size));
    CZulBufferManager* buffers = CZulBuffer::sBufferManager;
    // A count below the section size means the file ended early.
    if (in.gcount() != static_cast<std::streamsize>(size) || buffers == nullptr) {
        HandleErrorA(kReadError);
        return false;
    }
    std::istringstream bytes(section);
    if (!buffers->ReadData(mStruct, bytes)) {
        HandleErrorA(kReadError);
        return false;
    }
    ClearModified();
    return true;
}

bool CZulDataFile::Read(const std::string& path) const
{
    CZulWaitCursor cursor(1000);
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        HandleErrorA(kReadError);
        return false;
    }
    // ReadStructData has already reported its own failure, so no second error is raised.
    if (!ReadStructData(in)) {
        return false;
    }
    in.close();
    if (in.fail()) {
        HandleErrorA(kReadError);
        return false;
    }
    return true;
}

bool CZulDataFile::Write(const std::string& path) const
{
    // Without a struct there is nothing to write: the file at the path stays as it is.
    if (mStruct == nullptr) {
        HandleErrorA(kWriteError);
        return false;
    }
    // Written beside the target and renamed over it, so a failed write leaves the old file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        // The name adds the process id: "params.dat" from process 4321 is written as
        // "params.dat.tmp4321".
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            HandleErrorA(kWriteError);
            return false;
        }
        // The partial temporary is removed; WriteStructData already reported the error.
        if (!WriteStructData(out)) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
        out.close();
        // A failure that shows only at close also discards the temporary and leaves the target as
        // it was.
        if (out.fail()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            HandleErrorA(kWriteError);
            return false;
        }
    }
    std::error_code error;
    // Only a successful rename replaces the target; otherwise the temporary is removed and the old
    // file remains.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        HandleErrorA(kWriteError);
        return false;
    }
    return true;
}

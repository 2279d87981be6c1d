/*
 * Declares the fixed-layout file header and the reader and writer that binds one struct to it,
 * reached through DataFile(). The reading and writing steps are virtual, so a derived type can
 * change how the header or the data section is handled.
 */
#pragma once
// The parameter data file: the data bytes of one struct tree behind a fixed 256-byte text
// header naming the format and the struct.

#include <istream>
#include <ostream>
#include <string>

class CZulStruct;

class CZulDataFileHeader {
public:
    // The three fields take 96 of the 256 bytes; the rest is written as zero bytes and ignored on
    // reading.
    static constexpr std::size_t kSize = 256;
    static constexpr std::size_t kFormatIdSize = 16;
    static constexpr std::size_t kStructNameSize = 64;
    static constexpr std::size_t kTagSize = 16;

    CZulDataFileHeader() = default;
    CZulDataFileHeader(std::string formatId, std::string structName, std::string tag);

    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;

    bool operator==(const CZulDataFileHeader&) const = default;

    std::string mFormatId;
    std::string mStructName;
    std::string mTag;
};

class CZulDataFile {
public:
    CZulDataFile() = default;
    CZulDataFile(const CZulDataFile&) = delete;
    CZulDataFile& operator=(const CZulDataFile&) = delete;

    virtual bool ReadStructData(std::istream& in) const;
    virtual bool WriteStructData(std::ostream& out) const;
    virtual bool Read(const std::string& path) const;
    virtual bool Write(const std::string& path) const;
    virtual bool CheckHeader(const CZulDataFileHeader& header) const;
    virtual bool MakeHeader(CZulDataFileHeader& header) const;

    void SetStruct(CZulStruct* s) { mStruct = s; }
    CZulStruct* GetStruct() const { return mStruct; }
    void SetTag(const std::string& tag) { mTag = tag; }
    const std::string& GetFormatId() const { return mFormatId; }

    // When set, DataFile() returns this object instead of the built-in default; nothing here
    // deletes it.
    static CZulDataFile* sInstance;

protected:
    // Protected, so the type cannot be deleted through a base pointer or made on its own; only
    // derived types are instantiated.
    ~CZulDataFile() = default;

private:
    void ClearModified() const;

    // Exactly 16 characters, so it fills the header's format id field with no padding.
    std::string mFormatId = "ZulDataFile00001";
    std::string mTag;
    CZulStruct* mStruct = nullptr;
};

CZulDataFile& DataFile();

/*
 * CZulCorvanMessage keeps its bytes in the inherited mMessage vector and records, for each EField,
 * an offset and a size in mFields, so Get, Set, GetOffset and GetSize all work on spans of that
 * one vector, and ParseMessage fills that table for a given address width. CZulShortMessage packs
 * status and channel into the low byte of mWord, the first data byte into bits 8 to 15 and the
 * second into bits 16 to 23. Its setters OR bits into mWord rather than replace them, so they
 * build a message only on a word whose bytes are still zero.
 */
#pragma once
// The framework's MIDI messages: a SysEx message held whole, the maker's DT1/RQ1 parameter
// message with its fields located inside those bytes, and a channel or system message of up to
// three bytes packed in one word.

#include <array>
#include <cstdint>
#include <vector>

class CZulTextOut;

class CZulLongMessage {
public:
    // The qualified call is explicit that only the base Initialize runs here; a derived
    // constructor then runs its own Initialize afterwards.
    CZulLongMessage() { CZulLongMessage::Initialize(); }
    virtual ~CZulLongMessage() = default;
    CZulLongMessage(const CZulLongMessage&) = default;
    CZulLongMessage& operator=(const CZulLongMessage&) = default;

    // F0 00 F7.
    virtual void Initialize();
    // Takes well-framed SysEx bytes (F0, inner bytes below 0x80, F7); otherwise false and unchanged.
    virtual bool SetMessage(const std::vector<unsigned char>& bytes);

    // Writes index 1 without a size check, so mMessage needs at least two bytes; after Initialize
    // it is the middle byte of F0 00 F7.
    void SetVenderId(unsigned char id) { mMessage[1] = id; }
    void SetData(const std::vector<unsigned char>& data);
    const std::vector<unsigned char>& GetMessage() const { return mMessage; }
    void Dump(CZulTextOut& out) const;

    static bool IsValid(const std::vector<unsigned char>& bytes);

protected:
    std::vector<unsigned char> mMessage;
};

class CZulCorvanMessage : public CZulLongMessage {
public:
    enum EField { FieldDevice = 0, FieldModel, FieldCommand, FieldAddress, FieldData, FieldCheckSum, FieldCount };

    // The base constructor has already run the base Initialize by this point, so this call
    // replaces that layout with the derived one.
    CZulCorvanMessage() { CZulCorvanMessage::Initialize(); }

    void Initialize() override;
    virtual bool ParseMessage(const std::vector<unsigned char>& bytes, std::int32_t addressSize);

    void Set(int index, const std::vector<unsigned char>& bytes);
    std::vector<unsigned char> Get(int index) const;
    // The index is not checked: it must lie in 0 to FieldCount - 1.
    std::int32_t GetOffset(int index) const { return mFields[static_cast<std::size_t>(index)].first; }
    std::int32_t GetSize(int index) const { return mFields[static_cast<std::size_t>(index)].second; }
    unsigned char CheckSum() const;
    unsigned char GetCheckSum() const;
    void SetCheckSum();
    void Dump(CZulTextOut& out) const;

    static const std::vector<unsigned char> sCommandRq1;
    static const std::vector<unsigned char> sCommandDt1;

private:
    // Each pair is (offset into mMessage, size in bytes) for the field of the same EField index.
    std::array<std::pair<std::int32_t, std::int32_t>, FieldCount> mFields{};
};

class CZulShortMessage {
public:
    enum EStatus : unsigned char {
        NoteOff = 0x80,
        NoteOn = 0x90,
        PolyPressure = 0xA0,
        ControlChange = 0xB0,
        ProgramChange = 0xC0,
        ChannelPressure = 0xD0,
        PitchBend = 0xE0,
        Exclusive = 0xF0,
        TimeCode = 0xF1,
        SongPosition = 0xF2,
        SongSelect = 0xF3,
        TuneRequest = 0xF6,
        EndOfExclusive = 0xF7,
        Clock = 0xF8,
        Start = 0xFA,
        Continue = 0xFB,
        Stop = 0xFC,
        ActiveSensing = 0xFE,
        Reset = 0xFF,
    };

    CZulShortMessage() = default;
    CZulShortMessage(unsigned char status, unsigned char first, unsigned char second) { SetMessage(status, first, second); }
    CZulShortMessage(unsigned char status, unsigned char channel, unsigned char first, unsigned char second)
    {
        SetMessage(status, channel, first, second);
    }
    explicit CZulShortMessage(const std::vector<unsigned char>& bytes) { SetMessage(bytes); }

    void SetMessage(unsigned char status, unsigned char first, unsigned char second);
    void SetMessage(unsigned char status, unsigned char channel, unsigned char first, unsigned char second);
    void SetMessage(const std::vector<unsigned char>& bytes);
    // ORs status and channel together into the low byte, e.g. 0x90 with channel 3 gives 0x93; an
    // earlier status is not cleared.
    void SetStatus(unsigned char status, unsigned char channel) { mWord |= static_cast<std::uint32_t>(status | channel); }
    // With shifted true the byte lands one byte lower, at bits 0 to 7, where the status normally
    // sits; e.g. Set1st(0x40) adds 0x4000, Set1st(0x40, true) adds 0x40.
    void Set1st(unsigned char value, bool shifted = false) { mWord |= static_cast<std::uint32_t>(value) << (shifted ? 0 : 8); }
    // With shifted true the second byte goes to bits 8 to 15 instead of 16 to 23; it is ORed in,
    // so setting it twice mixes the two values.
    void Set2nd(unsigned char value, bool shifted = false) { mWord |= static_cast<std::uint32_t>(value) << (shifted ? 8 : 16); }
    void GetStatus(unsigned char& status, unsigned char& channel) const;
    // Always reads bits 8 to 15, whatever shifted flag was used when setting.
    unsigned char Get1st() const { return static_cast<unsigned char>(mWord >> 8); }
    unsigned char Get2nd() const { return static_cast<unsigned char>(mWord >> 16); }
    void GetMessage(unsigned char& status, unsigned char& first, unsigned char& second) const;
    void GetMessage(unsigned char& status, unsigned char& channel, unsigned char& first, unsigned char& second) const;
    std::uint32_t GetMessageData() const;
    void SetMessageData(std::uint32_t value);
    std::uint32_t GetWord() const { return mWord; }
    // The bytes as transmitted; their count follows the status kind.
    std::vector<unsigned char> GetMessage() const;

private:
    // Layout: bits 0 to 7 status and channel, 8 to 15 first data byte, 16 to 23 second data byte.
    std::uint32_t mWord = 0;
};

// The 32-bit value with its byte order reversed.
std::uint32_t ReverseByte(std::uint32_t value);

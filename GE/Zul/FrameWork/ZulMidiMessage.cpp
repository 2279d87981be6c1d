/*
 * Builds, parses and prints the three message kinds. A long message is a whole SysEx byte vector
 * checked by IsValid. A parameter message keeps the same kind of vector plus six offset-and-length
 * pairs that name its fields. Set rewrites one field and moves the later ones, while ParseMessage
 * rebuilds all six from received bytes. A short message packs a status byte and two data bytes
 * into one word, with the status in the low byte.
 */
#include "GE/Zul/FrameWork/ZulMidiMessage.h"

#include "GE/Zul/FrameWork/ZulMidi.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

namespace {

const char kDumpHeader[] = "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";

} // namespace

// ---- long message ----

void CZulLongMessage::Initialize()
{
    // The smallest valid SysEx: F0, one zero byte, F7.
    mMessage = {0xF0, 0x00, 0xF7};
}

bool CZulLongMessage::IsValid(const std::vector<unsigned char>& bytes)
{
    // For example, F0 F7 fails on length and F0 00 F7 passes; every inner byte must be below 0x80.
    if (bytes.size() <= 2 || bytes.front() != 0xF0 || bytes.back() != 0xF7) {
        return false;
    }
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i) {
        if (bytes[i] >= 0x80) {
            return false;
        }
    }
    return true;
}

bool CZulLongMessage::SetMessage(const std::vector<unsigned char>& bytes)
{
    if (!IsValid(bytes)) {
        return false;
    }
    mMessage = bytes;
    return true;
}

void CZulLongMessage::SetData(const std::vector<unsigned char>& data)
{
    // Byte 1 is kept and everything after it is replaced, so mMessage needs at least two bytes.
    // For example, F0 7E ... with data 01 02 becomes F0 7E 01 02 F7.
    std::vector<unsigned char> message;
    message.reserve(data.size() + 3);
    message.push_back(0xF0);
    message.push_back(mMessage[1]);
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(0xF7);
    mMessage = std::move(message);
}

void CZulLongMessage::Dump(CZulTextOut& out) const
{
    std::string text = kDumpHeader;
    for (std::size_t i = 0; i < mMessage.size(); ++i) {
        text += FormatString("%02X ", mMessage[i]);
        // A line ends after each sixteenth byte, and a final partial line gets its own newline.
        if (i % 16 == 15) {
            text += "\n";
        }
    }
    if (mMessage.size() % 16 != 0) {
        text += "\n";
    }
    out.Write(text);
}

// ---- parameter message ----

const std::vector<unsigned char> CZulCorvanMessage::sCommandRq1{0x11};
const std::vector<unsigned char> CZulCorvanMessage::sCommandDt1{0x12};

void CZulCorvanMessage::Initialize()
{
    // Three one-byte fields sit at offsets 2 to 4, then three empty ones at offset 5, just before
    // F7.
    mMessage = {0xF0, CZulMidi::kManufacturerId, 0x7F, CZulMidi::kOwnModelId, 0x12, 0xF7};
    mFields = {{{2, 1}, {3, 1}, {4, 1}, {5, 0}, {5, 0}, {5, 0}}};
}

void CZulCorvanMessage::Set(int index, const std::vector<unsigned char>& bytes)
{
    // Assumes field index order matches byte order. For example, a field at {3,1} set to two bytes
    // gives a delta of +1, so each later field start moves up by one.
    if (index < 0 || index >= FieldCount) {
        return;
    }
    auto& field = mFields[static_cast<std::size_t>(index)];
    const auto begin = mMessage.begin() + field.first;
    mMessage.erase(begin, begin + field.second);
    mMessage.insert(mMessage.begin() + field.first, bytes.begin(), bytes.end());
    const std::int32_t delta = static_cast<std::int32_t>(bytes.size()) - field.second;
    field.second = static_cast<std::int32_t>(bytes.size());
    for (int i = index + 1; i < FieldCount; ++i) {
        mFields[static_cast<std::size_t>(i)].first += delta;
    }
}

std::vector<unsigned char> CZulCorvanMessage::Get(int index) const
{
    if (index < 0 || index >= FieldCount) {
        return {};
    }
    const auto& field = mFields[static_cast<std::size_t>(index)];
    return std::vector<unsigned char>(mMessage.begin() + field.first, mMessage.begin() + field.first + field.second);
}

unsigned char CZulCorvanMessage::CheckSum() const
{
    const auto& address = mFields[FieldAddress];
    const auto& data = mFields[FieldData];
    // 0xFF means no checksum; it can never be a real one, since real checksums are masked to seven
    // bits.
    if (address.second == 0 && data.second == 0) {
        return 0xFF;
    }
    unsigned sum = 0;
    for (std::int32_t i = 0; i < address.second; ++i) {
        sum += mMessage[static_cast<std::size_t>(address.first + i)];
    }
    for (std::int32_t i = 0; i < data.second; ++i) {
        sum += mMessage[static_cast<std::size_t>(data.first + i)];
    }
    // The result brings the sum to a multiple of 128. For example, address 10 00 00 00 and data 01
    // sum to 0x11, which gives 0x6F.
    return static_cast<unsigned char>((0u - sum) & 0x7F);
}

unsigned char CZulCorvanMessage::GetCheckSum() const
{
    const auto& field = mFields[FieldCheckSum];
    return field.second == 0 ? 0xFF : mMessage[static_cast<std::size_t>(field.first)];
}

void CZulCorvanMessage::SetCheckSum()
{
    const unsigned char sum = CheckSum();
    // With no address and no data, the checksum field is emptied.
    Set(FieldCheckSum, sum == 0xFF ? std::vector<unsigned char>() : std::vector<unsigned char>{sum});
}

bool CZulCorvanMessage::ParseMessage(const std::vector<unsigned char>& bytes, std::int32_t addressSize)
{
    // Expects F0, id, device, model, command, address, data, checksum, F7. The fields are built in
    // a local copy, so a failed parse leaves the message unchanged.
    if (!IsValid(bytes) || bytes.size() < 6 || addressSize < 0) {
        return false;
    }
    const std::int64_t n = static_cast<std::int64_t>(bytes.size());
    decltype(mFields) fields{};
    fields[FieldDevice] = {2, 1};
    // Model and command are each a run of zero bytes closed by one non-zero byte; the final F7
    // is non-zero, so neither search runs off the end.
    std::int64_t end = 3;
    while (bytes[static_cast<std::size_t>(end)] == 0) {
        ++end;
    }
    // The model must end by n-3, leaving room for a command byte and F7. For example, F0 7D 10 00
    // 41 12 ... gives the two-byte model 00 41.
    if (end > n - 3) {
        return false;
    }
    fields[FieldModel] = {3, static_cast<std::int32_t>(end - 3 + 1)};
    const std::int64_t command = end + 1;
    end = command;
    while (bytes[static_cast<std::size_t>(end)] == 0) {
        ++end;
    }
    // The command must end by n-2 so that F7 stays last.
    if (end > n - 2) {
        return false;
    }
    fields[FieldCommand] = {static_cast<std::int32_t>(command), static_cast<std::int32_t>(end - command + 1)};
    const std::int64_t address = end + 1;
    const std::int64_t addressEnd = address + addressSize;
    // The last address byte must sit at n-3 or earlier, leaving room for the checksum and F7.
    if (addressSize > 0 && addressEnd - 1 > n - 3) {
        return false;
    }
    fields[FieldAddress] = {static_cast<std::int32_t>(address), addressSize};
    std::int64_t dataSize = 0;
    // Data fills the span between the address and the checksum byte. Example: 15 bytes with a
    // one-byte model and command and address size 4 put the address at 5 to 8, data at 9 to 12
    // (15-2-9 = 4 bytes), the checksum at 13 and F7 at 14.
    if (!(addressSize == 0 && addressEnd >= n - 1)) {
        dataSize = std::max<std::int64_t>(0, n - 2 - addressEnd);
    }
    fields[FieldData] = {static_cast<std::int32_t>(addressEnd), static_cast<std::int32_t>(dataSize)};
    // Matches CheckSum, which yields no checksum when address and data are both empty.
    const bool hasCheckSum = addressSize > 0 || dataSize > 0;
    fields[FieldCheckSum] = {static_cast<std::int32_t>(addressEnd + dataSize), hasCheckSum ? 1 : 0};
    mMessage = bytes;
    mFields = fields;
    return true;
}

void CZulCorvanMessage::Dump(CZulTextOut& out) const
{
    std::string text = kDumpHeader;
    const std::vector<unsigned char> address = Get(FieldAddress);
    for (unsigned char b : address) {
        text += FormatString("%02X ", b);
    }
    text += "\n";
    // The data lines up under the header by the address's low nibble.
    const int k = address.empty() ? 0 : (address.back() & 0x0F);
    // For example, an address ending in 0x34 leaves four blank columns, so the first data byte
    // sits under +4 and lines break at the header's sixteen-column boundaries.
    for (int i = 0; i < k; ++i) {
        text += "   ";
    }
    int column = k;
    for (unsigned char b : Get(FieldData)) {
        text += FormatString("%02X ", b);
        if (column % 16 == 15) {
            text += "\n";
        }
        ++column;
    }
    if (column % 16 != 0) {
        text += "\n";
    }
    out.Write(text);
}

// ---- short message ----

void CZulShortMessage::SetMessage(unsigned char status, unsigned char first, unsigned char second)
{
    // For example, 90 3C 64 packs to 0x00643C90.
    mWord = static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(first) << 8 |
            static_cast<std::uint32_t>(second) << 16;
}

void CZulShortMessage::SetMessage(unsigned char status, unsigned char channel, unsigned char first, unsigned char second)
{
    // For example, status 90 with channel 5 gives the low byte 95.
    mWord = static_cast<std::uint32_t>(status | channel) | static_cast<std::uint32_t>(first) << 8 |
            static_cast<std::uint32_t>(second) << 16;
}

void CZulShortMessage::SetMessage(const std::vector<unsigned char>& bytes)
{
    // Missing bytes stay zero.
    mWord = 0;
    if (!bytes.empty()) {
        mWord = bytes[0];
    }
    if (bytes.size() >= 2) {
        mWord |= static_cast<std::uint32_t>(bytes[1]) << 8;
    }
    if (bytes.size() >= 3) {
        mWord |= static_cast<std::uint32_t>(bytes[2]) << 16;
    }
}

void CZulShortMessage::GetStatus(unsigned char& status, unsigned char& channel) const
{
    const unsigned char low = static_cast<unsigned char>(mWord);
    // Values up to EF split into a status and a channel; for F0 and above, channel keeps whatever
    // the caller passed in.
    if ((mWord & 0xF0) <= 0xE0) {
        status = low & 0xF0;
        channel = low & 0x0F;
    } else {
        status = low;
    }
}

void CZulShortMessage::GetMessage(unsigned char& status, unsigned char& first, unsigned char& second) const
{
    status = static_cast<unsigned char>(mWord);
    first = Get1st();
    second = Get2nd();
}

void CZulShortMessage::GetMessage(unsigned char& status, unsigned char& channel, unsigned char& first,
                                  unsigned char& second) const
{
    GetStatus(status, channel);
    first = Get1st();
    second = Get2nd();
}

std::uint32_t CZulShortMessage::GetMessageData() const
{
    // Puts the status in the top byte, e.g. 0x00643C90 becomes 0x903C6400.
    return ReverseByte(mWord);
}

void CZulShortMessage::SetMessageData(std::uint32_t value)
{
    mWord = ReverseByte(value);
}

std::vector<unsigned char> CZulShortMessage::GetMessage() const
{
    const unsigned char low = static_cast<unsigned char>(mWord);
    // The length follows the kind: three bytes for note off, note on, key pressure, control
    // change, pitch bend and song position. Two bytes for program change, channel pressure, time
    // code and song select, and one byte for other system bytes. The result is empty when the low
    // byte is a data byte below 0x80.
    const unsigned char kind = (low & 0xF0) <= 0xE0 ? static_cast<unsigned char>(low & 0xF0) : low;
    switch (kind) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
    case 0xF2:
        return {low, Get1st(), Get2nd()};
    case 0xC0:
    case 0xD0:
    case 0xF1:
    case 0xF3:
        return {low, Get1st()};
    default:
        if (low >= 0xF0) {
            return {low};
        }
        return {};
    }
}

std::uint32_t ReverseByte(std::uint32_t value)
{
    // For example, 0x11223344 becomes 0x44332211; applying it twice gives the original value back.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

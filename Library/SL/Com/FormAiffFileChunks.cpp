/*
 * Reads and writes the bodies of AIFF chunks, always in big-endian order. The FORM container's
 * default factory maps each known four-character ID to a chunk object, and each chunk's ReadBody
 * and WriteBody move its fields in file order. Reads of counted lists and text check the count
 * against the bytes left in the chunk body before allocating, so a corrupt count fails the stream
 * instead of allocating. Writes recompute each count and length from the stored data, cutting text
 * that is too long for its length field.
 */
#include "Library/SL/Com/FormAiffFileChunks.h"

namespace SL {

namespace {

constexpr GT::CEndianness::EEndian kBig = GT::CEndianness::EndianBig;

// The fold over the comma operator reads the fields left to right, so argument order is the byte
// order in the body. Callers check is.fail() once afterwards.
template <class... T>
void ReadAllBig(std::istream& is, T&... fields)
{
    (Private::ReadField(is, kBig, fields), ...);
}

// Written left to right like ReadAllBig, so both must list the fields in the same order.
template <class... T>
void WriteAllBig(std::ostream& os, const T&... fields)
{
    (Private::WriteField(os, kBig, fields), ...);
}

// Body bytes of the chunk from the read position on; negative when the stream
// cannot tell or has gone past the body.
std::int64_t BodyLeft(std::istream& is, const CIffChunk& chunk)
{
    // tellg gives -1 once the stream cannot report a position. That makes BodyLeft negative, so
    // every later length check refuses. Example: a body ending at 100, read at 92, leaves 8.
    const std::int64_t here = static_cast<std::int64_t>(is.tellg());
    if (here < 0) {
        return -1;
    }
    return chunk.GetHeader().GetEnd() - here;
}

// Reads n bytes into text, refusing more than the body still holds.
bool ReadText(std::istream& is, const CIffChunk& chunk, std::size_t n, std::string& text)
{
    // When the position is unknown, even n of 0 is refused, because 0 is greater than -1.
    if (std::int64_t(n) > BodyLeft(is, chunk)) {
        is.setstate(std::ios_base::failbit);
        return false;
    }
    // The string is sized before the read, so a short read leaves padding in it, but the failbit
    // still makes the result false.
    text.assign(n, '\0');
    if (n > 0) {
        is.read(text.data(), static_cast<std::streamsize>(n));
    }
    return !is.fail();
}

} // namespace

const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CFormAiffChunk::sId("FORM");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CFormAiffChunk::sFormType("AIFF");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CCommonChunk::sId("COMM");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CSoundDataChunk::sId("SSND");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CMarkerChunk::sId("MARK");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CInstrumentChunk::sId("INST");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CMidiDataChunk::sId("MIDI");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CAudioRecordingChunk::sId("AESD");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CApplicationSpecificChunk::sId("APPL");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CCommentsChunk::sId("COMT");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CTextChunk::sNameId("NAME");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CTextChunk::sAuthorId("AUTH");
// Each code is four characters, so this one keeps its trailing space.
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CTextChunk::sCopyrightId("(c) ");
const CIffChunk::CFourCharacterCode CFormAiffFileChunks::CTextChunk::sAnnotationId("ANNO");

CFormAiffFileChunks::CFormAiffChunk::CFormAiffChunk(std::shared_ptr<IChunkFactory> factory)
    : CIffContainerChunk(kBig, sId, sFormType, std::move(factory))
{
}

std::unique_ptr<CIffChunk> CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory::Create(
    const CFourCharacterCode& id)
{
    // Only SSND receives the factory's load flag. IDs not listed here give a null chunk.
    if (id == CCommonChunk::sId) {
        return std::make_unique<CCommonChunk>();
    }
    if (id == CSoundDataChunk::sId) {
        return std::make_unique<CSoundDataChunk>(mLoad);
    }
    if (id == CMarkerChunk::sId) {
        return std::make_unique<CMarkerChunk>();
    }
    if (id == CInstrumentChunk::sId) {
        return std::make_unique<CInstrumentChunk>();
    }
    if (id == CMidiDataChunk::sId) {
        return std::make_unique<CMidiDataChunk>();
    }
    if (id == CAudioRecordingChunk::sId) {
        return std::make_unique<CAudioRecordingChunk>();
    }
    if (id == CApplicationSpecificChunk::sId) {
        return std::make_unique<CApplicationSpecificChunk>();
    }
    if (id == CCommentsChunk::sId) {
        return std::make_unique<CCommentsChunk>();
    }
    // All four text IDs share one class, built with the ID it was found under so it is written
    // back under the same ID.
    if (id == CTextChunk::sNameId || id == CTextChunk::sAuthorId || id == CTextChunk::sCopyrightId
        || id == CTextChunk::sAnnotationId) {
        return std::make_unique<CTextChunk>(id);
    }
    return nullptr;
}

// ---- COMM ----

CFormAiffFileChunks::CCommonChunk::CCommonChunk() : CIffChunk(kBig, sId) {}

bool CFormAiffFileChunks::CCommonChunk::ReadBody(std::istream& is)
{
    // Channels, frame count and sample size go through ReadField. The sample rate goes through the
    // endianed stream utilities, in that order.
    ReadAllBig(is, mChannels, mSampleFrames, mSampleSize);
    GT::CEndianedStreamUtilities(kBig).Read(is, mSampleRate);
    return !is.fail();
}

bool CFormAiffFileChunks::CCommonChunk::WriteBody(std::ostream& os)
{
    WriteAllBig(os, mChannels, mSampleFrames, mSampleSize);
    GT::CEndianedStreamUtilities(kBig).Write(os, mSampleRate);
    return !os.fail();
}

// ---- SSND ----

CFormAiffFileChunks::CSoundDataChunk::CSoundDataChunk(bool load) : CIffDataChunk(kBig, sId, load) {}

bool CFormAiffFileChunks::CSoundDataChunk::ReadBody(std::istream& is)
{
    // A body too small for its two fields would leave a negative sample size.
    if (GetReadSize() < 0) {
        is.setstate(std::ios_base::failbit);
        return false;
    }
    // Offset and block size come before the sample bytes, and CStreamableData then takes the rest
    // of the body.
    ReadAllBig(is, mOffset, mBlockSize);
    return !is.fail() && CStreamableData::Read(is);
}

bool CFormAiffFileChunks::CSoundDataChunk::WriteBody(std::ostream& os)
{
    WriteAllBig(os, mOffset, mBlockSize);
    return !os.fail() && CStreamableData::Write(os);
}

// ---- MARK ----

CFormAiffFileChunks::CMarkerChunk::CMarkerChunk() : CIffChunk(kBig, sId) {}

bool CFormAiffFileChunks::CMarkerChunk::ReadBody(std::istream& is)
{
    // The 16-bit marker count comes first, and a failed read stops before the count is trusted.
    ReadAllBig(is, mMarkerCount);
    if (is.fail()) {
        return false;
    }
    // Each marker takes at least 8 bytes: identifier, position, length, pad.
    if (std::int64_t(mMarkerCount) * 8 > BodyLeft(is, *this)) {
        is.setstate(std::ios_base::failbit);
        return false;
    }
    // Allocation happens only after the size check. Example: 1000 markers need at least 8000
    // bytes, so a body with 100 bytes left is refused.
    mMarkers.assign(mMarkerCount, CMarker());
    for (auto& marker : mMarkers) {
        ReadAllBig(is, marker.mIdentifier, marker.mPosition);
        // The name is a length byte followed by text. The eof test catches a body that ends
        // exactly at the length byte.
        const int length = is.get();
        if (is.fail() || length == std::char_traits<char>::eof()) {
            is.setstate(std::ios_base::failbit);
            return false;
        }
        marker.mName.mCount = static_cast<std::uint8_t>(length);
        if (!ReadText(is, *this, marker.mName.mCount, marker.mName.mText)) {
            return false;
        }
        // The length byte and the text together must make an even size. Example: the name "ab"
        // takes 1 + 2 = 3 bytes, so one pad byte is skipped; a 3-character name takes 4 bytes with
        // no pad.
        if (marker.mName.mCount % 2 == 0) {
            is.ignore(1);
        }
    }
    return !is.fail();
}

bool CFormAiffFileChunks::CMarkerChunk::WriteBody(std::ostream& os)
{
    // The count and each length byte are recomputed from the stored data, so a stale count can
    // never be written.
    mMarkerCount = static_cast<std::uint16_t>(mMarkers.size());
    WriteAllBig(os, mMarkerCount);
    for (auto& marker : mMarkers) {
        WriteAllBig(os, marker.mIdentifier, marker.mPosition);
        // A name longer than its length byte allows is cut at 255 characters.
        if (marker.mName.mText.size() > 255) {
            marker.mName.mText.resize(255);
        }
        // This is recomputed after the cut, so the length byte always matches the bytes written.
        marker.mName.mCount = static_cast<std::uint8_t>(marker.mName.mText.size());
        os.put(static_cast<char>(marker.mName.mCount));
        os.write(marker.mName.mText.data(), static_cast<std::streamsize>(marker.mName.mText.size()));
        // The same padding rule as on reading, so a written chunk reads back the same way.
        if (marker.mName.mCount % 2 == 0) {
            os.put('\0');
        }
    }
    return !os.fail();
}

// ---- INST ----

CFormAiffFileChunks::CInstrumentChunk::CInstrumentChunk() : CIffChunk(kBig, sId) {}

bool CFormAiffFileChunks::CInstrumentChunk::ReadBody(std::istream& is)
{
    CFields& f = mFields;
    // Base note, detune, note and velocity range, gain, then the sustain loop and the release
    // loop. The field types set each field's width.
    ReadAllBig(is, f.mBaseNote, f.mDetune, f.mLowNote, f.mHighNote, f.mLowVelocity, f.mHighVelocity, f.mGain,
            f.mSustainLoop.mPlayMode, f.mSustainLoop.mBeginMarker, f.mSustainLoop.mEndMarker,
            f.mReleaseLoop.mPlayMode, f.mReleaseLoop.mBeginMarker, f.mReleaseLoop.mEndMarker);
    return !is.fail();
}

bool CFormAiffFileChunks::CInstrumentChunk::WriteBody(std::ostream& os)
{
    const CFields& f = mFields;
    WriteAllBig(os, f.mBaseNote, f.mDetune, f.mLowNote, f.mHighNote, f.mLowVelocity, f.mHighVelocity, f.mGain,
             f.mSustainLoop.mPlayMode, f.mSustainLoop.mBeginMarker, f.mSustainLoop.mEndMarker,
             f.mReleaseLoop.mPlayMode, f.mReleaseLoop.mBeginMarker, f.mReleaseLoop.mEndMarker);
    return !os.fail();
}

// ---- COMT ----

CFormAiffFileChunks::CCommentsChunk::CCommentsChunk() : CIffChunk(kBig, sId) {}

bool CFormAiffFileChunks::CCommentsChunk::ReadBody(std::istream& is)
{
    // The 16-bit comment count is checked in the same way as the marker count.
    ReadAllBig(is, mCommentCount);
    if (is.fail()) {
        return false;
    }
    // Each comment takes at least 8 bytes: time stamp, marker, length.
    if (std::int64_t(mCommentCount) * 8 > BodyLeft(is, *this)) {
        is.setstate(std::ios_base::failbit);
        return false;
    }
    mComments.assign(mCommentCount, CComment());
    for (auto& comment : mComments) {
        // A comment's length is a 16-bit field, not a byte, so the text starts on an even offset.
        // It therefore needs a pad only when its own length is odd: 5 bytes of text are followed
        // by 1 pad byte.
        ReadAllBig(is, comment.mTimeStamp, comment.mMarker, comment.mCount);
        if (is.fail() || !ReadText(is, *this, comment.mCount, comment.mText)) {
            return false;
        }
        if (comment.mCount % 2 != 0) {
            is.ignore(1);
        }
    }
    return !is.fail();
}

bool CFormAiffFileChunks::CCommentsChunk::WriteBody(std::ostream& os)
{
    mCommentCount = static_cast<std::uint16_t>(mComments.size());
    WriteAllBig(os, mCommentCount);
    for (auto& comment : mComments) {
        // Cut to 65535 so the length fits its 16-bit field.
        if (comment.mText.size() > 65535) {
            comment.mText.resize(65535);
        }
        comment.mCount = static_cast<std::uint16_t>(comment.mText.size());
        WriteAllBig(os, comment.mTimeStamp, comment.mMarker, comment.mCount);
        os.write(comment.mText.data(), static_cast<std::streamsize>(comment.mText.size()));
        if (comment.mCount % 2 != 0) {
            os.put('\0');
        }
    }
    return !os.fail();
}

// ---- text chunks ----

CFormAiffFileChunks::CTextChunk::CTextChunk(const CFourCharacterCode& id) : CIffChunk(kBig, id) {}

bool CFormAiffFileChunks::CTextChunk::ReadBody(std::istream& is)
{
    // The whole body is the text, with no length field. It is checked against the bytes left in
    // the stream, and then against the body by ReadText.
    const std::int64_t size = GetHeader().GetSize();
    if (size > Private::StreamBytesLeft(is)) {
        is.setstate(std::ios_base::failbit);
        return false;
    }
    return ReadText(is, *this, static_cast<std::size_t>(size), mText);
}

bool CFormAiffFileChunks::CTextChunk::WriteBody(std::ostream& os)
{
    os.write(mText.data(), static_cast<std::streamsize>(mText.size()));
    return !os.fail();
}

// ---- MIDI, AESD, APPL ----

CFormAiffFileChunks::COpaqueChunk::COpaqueChunk(const CFourCharacterCode& id) : CIffChunk(kBig, id) {}

bool CFormAiffFileChunks::COpaqueChunk::ReadBody(std::istream& is)
{
    // The body is kept byte for byte, so WriteBody gives it back unchanged. The size is checked
    // against the bytes left in the stream before any allocation.
    const std::int64_t size = GetHeader().GetSize();
    if (size > Private::StreamBytesLeft(is)) {
        is.setstate(std::ios_base::failbit);
        return false;
    }
    mBody.assign(static_cast<std::size_t>(size), 0);
    if (size > 0) {
        is.read(reinterpret_cast<char*>(mBody.data()), static_cast<std::streamsize>(size));
    }
    return !is.fail();
}

bool CFormAiffFileChunks::COpaqueChunk::WriteBody(std::ostream& os)
{
    // An empty body writes nothing, and only the stream state decides the result.
    if (!mBody.empty()) {
        os.write(reinterpret_cast<const char*>(mBody.data()), static_cast<std::streamsize>(mBody.size()));
    }
    return !os.fail();
}

// ---- file object ----

CFormAiffDto::CFormAiffDto(std::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffDto<CFormAiffFileChunks::CFormAiffChunk>(std::move(factory))
{
}

} // namespace SL

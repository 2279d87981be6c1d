/*
 * Declares the chunk types of an AIFF file as classes nested in CFormAiffFileChunks, each with its
 * four-character code in a static sId, and the file object CFormAiffDto. The FORM chunk is a
 * CIffContainerChunk whose factory turns each child id into a chunk object, which the container
 * then reads. Chunks with structured bodies override ReadBody and WriteBody. The sound data chunk
 * reads its sample bytes through CIffDataChunk. Chunks whose bodies are only carried along derive
 * from COpaqueChunk.
 */
#pragma once
// The chunks of an AIFF file (FORM, form type "AIFF", big-endian) and the AIFF
// file object. AIFF-C is not an AIFF file here and is refused.

#include "Library/SL/Com/InterchangeFileFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SL {

class CFormAiffFileChunks {
public:
    class CFormAiffChunk : public CIffContainerChunk {
    public:
        static const CFourCharacterCode sId;
        static const CFourCharacterCode sFormType;

        // Builds a chunk object for each child id met while the FORM chunk is read. When Create
        // returns null, CChunkIterator::GetChunk returns no chunk and the container leaves that
        // child out.
        class CDefaultChunkFactory : public IChunkFactory {
        public:
            explicit CDefaultChunkFactory(bool load) : mLoad(load) {}
            std::unique_ptr<CIffChunk> Create(const CFourCharacterCode& id) override;

        private:
            // The load flag given at construction, kept for Create.
            bool mLoad;
        };

        explicit CFormAiffChunk(std::shared_ptr<IChunkFactory> factory);
    };

    class CCommonChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;
        CCommonChunk();
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        std::int16_t mChannels = 0;
        std::uint32_t mSampleFrames = 0;
        std::int16_t mSampleSize = 0;
        long double mSampleRate = 0.0L;
    };

    // Sample bytes are read by CStreamableData::Read using GetReadSize. A header size of 1008
    // gives 1000 sample bytes. A size below 8 gives a negative count, which Read refuses with
    // failbit set.
    class CSoundDataChunk : public CIffDataChunk {
    public:
        static const CFourCharacterCode sId;
        explicit CSoundDataChunk(bool load);
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;
        // The sample bytes after the offset and block size fields.
        std::int64_t GetReadSize() const override { return std::int64_t(GetHeader().GetSize()) - 8; }

        std::uint32_t mOffset = 0;
        std::uint32_t mBlockSize = 0;
    };

    class CMarkerChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        struct CPString {
            std::uint8_t mCount = 0;
            std::string mText;
        };
        struct CMarker {
            std::int16_t mIdentifier = 0;
            std::uint32_t mPosition = 0;
            CPString mName;
        };

        CMarkerChunk();
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        std::uint16_t mMarkerCount = 0;
        std::vector<CMarker> mMarkers;
    };

    class CInstrumentChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        struct CLoop {
            std::int16_t mPlayMode = 0;
            std::int16_t mBeginMarker = 0;
            std::int16_t mEndMarker = 0;
        };
        struct CFields {
            std::int8_t mBaseNote = 0;
            std::int8_t mDetune = 0;
            std::int8_t mLowNote = 0;
            std::int8_t mHighNote = 0;
            std::int8_t mLowVelocity = 0;
            std::int8_t mHighVelocity = 0;
            std::int16_t mGain = 0;
            CLoop mSustainLoop;
            CLoop mReleaseLoop;
        };

        CInstrumentChunk();
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        CFields mFields;
    };

    class CCommentsChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        struct CComment {
            std::uint32_t mTimeStamp = 0;
            std::int16_t mMarker = 0;
            std::uint16_t mCount = 0;
            std::string mText;
        };

        CCommentsChunk();
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        std::uint16_t mCommentCount = 0;
        std::vector<CComment> mComments;
    };

    // One class serves four chunk ids; the id passed to the constructor picks which of the four
    // static codes it carries.
    class CTextChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sNameId;
        static const CFourCharacterCode sAuthorId;
        static const CFourCharacterCode sCopyrightId;
        static const CFourCharacterCode sAnnotationId;

        explicit CTextChunk(const CFourCharacterCode& id);
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        std::string mText;
    };

    // A chunk whose body is kept as raw bytes and written back unchanged.
    class COpaqueChunk : public CIffChunk {
    public:
        COpaqueChunk(const CFourCharacterCode& id);
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        std::vector<unsigned char> mBody;
    };

    // The MIDI data, audio recording and application-specific chunks add only their ids to
    // COpaqueChunk, so their bodies are carried as raw bytes.
    class CMidiDataChunk : public COpaqueChunk {
    public:
        static const CFourCharacterCode sId;
        CMidiDataChunk() : COpaqueChunk(sId) {}
    };

    class CAudioRecordingChunk : public COpaqueChunk {
    public:
        static const CFourCharacterCode sId;
        CAudioRecordingChunk() : COpaqueChunk(sId) {}
    };

    class CApplicationSpecificChunk : public COpaqueChunk {
    public:
        static const CFourCharacterCode sId;
        CApplicationSpecificChunk() : COpaqueChunk(sId) {}
    };
};

// Combines the file-object behaviour of CIffDto for the FORM chunk with the nested chunk types of
// CFormAiffFileChunks, so those types can be named through CFormAiffDto.
class CFormAiffDto : public CIffDto<CFormAiffFileChunks::CFormAiffChunk>, public CFormAiffFileChunks {
public:
    explicit CFormAiffDto(std::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
};

} // namespace SL

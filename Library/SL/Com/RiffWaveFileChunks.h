/*
 * Declares the WAV chunk classes, each with its id, a ReadBody/WriteBody pair and public fields
 * that hold the values as read or as they are to be written. CRiffWaveChunk is the container: it
 * is built with a factory, and the default factory creates the known children from their ids.
 * CRiffWaveDto joins the IFF file object for that container with the chunk scope, so the chunk
 * types can be named through it.
 */
#pragma once
// The chunks of a WAV file (RIFF, form type "WAVE", little-endian) and the WAV
// file object. Known children: "fmt ", "data", "fact", "smpl"; others are skipped.

#include "Library/SL/Com/InterchangeFileFormat.h"

#include <cstdint>
#include <vector>

namespace SL {

// Holds no data; it only scopes the nested chunk types.
class CRiffWaveFileChunks {
public:
    class CRiffWaveChunk : public CIffContainerChunk {
    public:
        static const CFourCharacterCode sId;
        static const CFourCharacterCode sFormType;

        class CDefaultChunkFactory : public IChunkFactory {
        public:
            explicit CDefaultChunkFactory(bool load) : mLoad(load) {}
            std::unique_ptr<CIffChunk> Create(const CFourCharacterCode& id) override;

        private:
            // Passed unchanged to each data chunk that this factory creates.
            bool mLoad;
        };

        // Builds the container as little-endian with id "RIFF" and form type "WAVE"; the factory
        // decides which children are created.
        explicit CRiffWaveChunk(std::shared_ptr<IChunkFactory> factory);
    };

    class CFormatChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;
        CFormatChunk();
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        // The declaration order of these six fields is the on-disk order; together they take 16
        // bytes.
        std::uint16_t mFormatTag = 0;
        std::uint16_t mChannels = 0;
        std::uint32_t mSampleRate = 0;
        std::uint32_t mBytesPerSecond = 0;
        std::uint16_t mBlockAlign = 0;
        std::uint16_t mBitsPerSample = 0;
        // Filled only when the chunk's declared size is not 16, and left at 0 otherwise; it is
        // always written.
        std::uint16_t mExtraSize = 0;
    };

    class CDataChunk : public CIffDataChunk {
    public:
        static const CFourCharacterCode sId;
        explicit CDataChunk(bool load);
    };

    class CFactChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;
        CFactChunk();
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        std::uint32_t mSampleFrameCount = 0;
    };

    class CSamplerChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        // Six 32-bit fields, the 24 bytes per loop that CSamplerChunk::ReadBody counts in its size
        // check.
        struct CSampleLoop {
            // mType is a plain 32-bit field, and ReadBody stores whatever value the file holds.
            enum EType : std::uint32_t { TypeForward = 0, TypeAlternate = 1, TypeBackward = 2 };
            std::uint32_t mIdentifier = 0;
            std::uint32_t mType = 0;
            std::uint32_t mStart = 0;
            std::uint32_t mEnd = 0;
            std::uint32_t mFraction = 0;
            std::uint32_t mPlayCount = 0;
        };

        CSamplerChunk();
        bool ReadBody(std::istream& is) override;
        bool WriteBody(std::ostream& os) override;

        std::uint32_t mManufacturer = 0;
        std::uint32_t mProduct = 0;
        std::uint32_t mSamplePeriod = 0;
        std::uint32_t mMidiUnityNote = 0;
        std::uint32_t mMidiPitchFraction = 0;
        std::uint32_t mSmpteFormat = 0;
        std::uint32_t mSmpteOffset = 0;
        // These two counts size mLoops and mSamplerData on read; WriteBody overwrites them from
        // the lists' sizes.
        std::uint32_t mLoopCount = 0;
        std::uint32_t mSamplerDataSize = 0;
        std::vector<CSampleLoop> mLoops;
        std::vector<unsigned char> mSamplerData;
    };
};

// Inheriting the chunk scope lets callers write names such as CRiffWaveDto::CFormatChunk.
class CRiffWaveDto : public CIffDto<CRiffWaveFileChunks::CRiffWaveChunk>, public CRiffWaveFileChunks {
public:
    explicit CRiffWaveDto(std::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
};

} // namespace SL

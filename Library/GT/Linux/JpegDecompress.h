#pragma once
// One JPEG decompression through libjpeg, from opening the file to the last scan line.
// Library errors come back as false results, never as exceptions through C code.

#include <cstdint>
#include <memory>
#include <string>

namespace Draw { class CImage; }

namespace GT {

class CJpegDecompress {
public:
    // How a picture is to be decoded.
    class LoadInfo {
    public:
        LoadInfo() = default;
        LoadInfo(bool fastPerformance, std::int32_t aimWidth, std::int32_t aimHeight, bool nearlyOverSize)
            : mIsFastPerformance(fastPerformance), mAimWidth(aimWidth), mAimHeight(aimHeight),
              mIsNealyOverSize(nearlyOverSize) {}
        virtual ~LoadInfo() = default;

        bool mIsFastPerformance = false;
        std::int32_t mAimWidth = 0;   // largest width; 0 or less means no limit
        std::int32_t mAimHeight = 0;  // largest height; 0 or less means no limit
        bool mIsNealyOverSize = false;  // stop one halving early, so the result is no smaller than the aim
    };

    CJpegDecompress();
    virtual ~CJpegDecompress();
    CJpegDecompress(const CJpegDecompress&) = delete;
    CJpegDecompress& operator=(const CJpegDecompress&) = delete;

    // Opens the file, reads its header, chooses the scale and starts decompression.
    bool Initialize(const std::string& path, const LoadInfo& info);
    // Output size once Initialize has succeeded.
    std::int32_t OutputWidth() const;
    std::int32_t OutputHeight() const;
    // The scale denominator chosen (1, 2, 4 or 8).
    int ScaleDenominator() const;
    // Decodes every scan line into the rows of a 32-bit image of the output size, as
    // 0x00RRGGBB words; grey pictures give equal red, green and blue. On failure the
    // decompression is released and false returned.
    bool Read(Draw::CImage& image);
    // Finishes and releases everything; safe to call in any state.
    void Finalize();

private:
    struct SState;
    std::unique_ptr<SState> mState;
    bool mIsInitialized = false;
};

}  // namespace GT

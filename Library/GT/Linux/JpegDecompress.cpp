/*
 * Decodes a JPEG file into a 32-bit image through libjpeg in three steps: Initialize opens the
 * file, checks the start-of-image marker, reads the header, picks a power-of-two scale and starts
 * decompression; Read fills the image row by row; Finalize finishes and frees. All library state
 * lives in one SState held by a unique_ptr, so resetting that pointer destroys the decompressor
 * and closes the file. Each helper that calls into libjpeg sets its own setjmp target on the
 * shared error manager, and ErrorExit jumps back to whichever helper is running, so a fatal
 * library error becomes a false result. A file that ends early makes Read fail.
 */
#include "Library/GT/Linux/JpegDecompress.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "Platform/Draw/Image.h"

namespace GT {

namespace {

// libjpeg's error manager with the jump target of the call that is running. The library
// is C: a fatal error must return through longjmp, never by throwing through its frames.
struct SErrorManager {
    jpeg_error_mgr mPublic;  // first, so the library's pointer to it is a pointer to this
    // Each helper calls setjmp here before its first library call, so a jump never lands in a
    // helper that has already returned.
    std::jmp_buf mJump;
    // Set by EmitMessage when the data ends early; ReadLines returns false when it is set, even
    // after every row was produced.
    bool mTruncated = false;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    // Returns 1 from the most recent setjmp on mJump, so that helper returns false; the half-used
    // decompressor is left for Release to destroy.
    std::longjmp(reinterpret_cast<SErrorManager*>(info->err)->mJump, 1);
}

// Warnings are counted, not printed; a file that ends early is damaged.
void EmitMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings; levels 0 and above are trace messages and are dropped
    // uncounted.
    if (level >= 0)
        return;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<SErrorManager*>(info->err)->mTruncated = true;
    ++info->err->num_warnings;
}

// Replaces the default handler, which would write messages to stderr.
void OutputMessage(j_common_ptr) {}

}  // namespace

struct CJpegDecompress::SState {
    jpeg_decompress_struct mDecompStruct{};
    SErrorManager mErrorMgr{};
    std::FILE* mLoadFile = nullptr;
    bool mIsCreated = false;
    // Allocated in libjpeg's image pool, so the library frees it; Release only clears the pointer.
    JSAMPARRAY mLine = nullptr;

    ~SState() { Release(); }

    // The decompressor is destroyed before its input file is closed; mIsCreated keeps
    // jpeg_destroy_decompress from running on a struct that was never created, as after a failed
    // fopen or a bad marker.
    void Release()
    {
        if (mIsCreated)
            jpeg_destroy_decompress(&mDecompStruct);
        mIsCreated = false;
        mLine = nullptr;
        if (mLoadFile != nullptr)
            std::fclose(mLoadFile);
        mLoadFile = nullptr;
    }
};

namespace {

// Between each setjmp and its function's end only C calls and plain stores run, so a jump
// back skips no destructor.
bool StartDecompress(jpeg_decompress_struct& d, SErrorManager& errors, std::FILE* file, bool& created,
                     JSAMPARRAY& line, const CJpegDecompress::LoadInfo& info)
{
    // The handlers go in before jpeg_create_decompress, because creation can already fail through
    // error_exit.
    d.err = jpeg_std_error(&errors.mPublic);
    errors.mPublic.error_exit = ErrorExit;
    errors.mPublic.emit_message = EmitMessage;
    errors.mPublic.output_message = OutputMessage;
    // After a jump, created may already be true, so the caller's Release still destroys the
    // struct.
    if (setjmp(errors.mJump))
        return false;
    jpeg_create_decompress(&d);
    created = true;
    jpeg_stdio_src(&d, file);
    // Initialize has already read the two marker bytes; rewinding lets libjpeg read the header
    // from the start.
    std::rewind(file);
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK)
        return false;
    // Bound the work a hostile header can ask for; the largest picture that scales down
    // to the image limit is accepted.
    if (std::int64_t{d.image_width} * d.image_height > Draw::CImage::kMaxPixels * 4)
        return false;

    // RGB output turns grey pictures into three equal components, so the three-component check
    // below holds for them too.
    d.out_color_space = JCS_RGB;
    d.scale_num = 1;
    d.scale_denom = 1;
    // An aim of 0 or less stands for the picture's own size, so the halving loop below never runs.
    const std::int64_t aimWidth = info.mAimWidth > 0 ? info.mAimWidth : std::int64_t{d.image_width};
    const std::int64_t aimHeight = info.mAimHeight > 0 ? info.mAimHeight : std::int64_t{d.image_height};
    // Example: 4000x3000 aiming at 1000x1000 halves to 2000x1500 (denominator 2), then 1000x750
    // (4), which fits, so the denominator is 4; with mIsNealyOverSize it drops to 2. The loop
    // stops at 8, the smallest scale this chooses.
    if (d.image_width > aimWidth || d.image_height > aimHeight) {
        std::int64_t width = d.image_width, height = d.image_height;
        unsigned int denominator = 1;
        do {
            width = (width + 1) / 2;
            height = (height + 1) / 2;
            denominator *= 2;
        } while ((width > aimWidth || height > aimHeight) && denominator < 8);
        if (info.mIsNealyOverSize)
            denominator = std::max(1u, denominator / 2);
        d.scale_denom = denominator;
    }
    if (info.mIsFastPerformance) {
        d.dct_method = JDCT_IFAST;
        d.do_fancy_upsampling = FALSE;
        d.dither_mode = JDITHER_ORDERED;
        d.two_pass_quantize = FALSE;
        if (!d.quantize_colors)
            d.desired_number_of_colors = 216;
    }
    // Fixes output_width and output_height for the chosen scale without decoding, so the size
    // limits below are checked before any image work.
    jpeg_calc_output_dimensions(&d);
    if (d.output_width == 0 || d.output_height == 0 || d.output_width > unsigned(Draw::CImage::kMaxSide)
        || d.output_height > unsigned(Draw::CImage::kMaxSide)
        || std::int64_t{d.output_width} * d.output_height > Draw::CImage::kMaxPixels)
        return false;
    // Any component count but 3 would not match the three-bytes-per-pixel loop in ReadLines.
    if (!jpeg_start_decompress(&d) || d.output_components != 3)
        return false;
    line = (*d.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE, d.output_width * 3, 1);
    return true;
}

bool ReadLines(jpeg_decompress_struct& d, SErrorManager& errors, JSAMPARRAY line, Draw::CImage& image)
{
    // A fatal error mid-image lands here; rows already written stay in the image.
    if (setjmp(errors.mJump))
        return false;
    while (d.output_scanline < d.output_height) {
        const int row = static_cast<int>(d.output_scanline);
        if (jpeg_read_scanlines(&d, line, 1) != 1)
            return false;
        const JSAMPLE* in = line[0];
        std::uint32_t* out = image.Row32(row);
        for (JDIMENSION x = 0; x < d.output_width; ++x, in += 3)
            out[x] = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    }
    return !errors.mTruncated;
}

void FinishDecompress(jpeg_decompress_struct& d, SErrorManager& errors)
{
    // An error while finishing is ignored; Finalize releases the state either way.
    if (setjmp(errors.mJump))
        return;
    jpeg_finish_decompress(&d);
}

}  // namespace

CJpegDecompress::CJpegDecompress() = default;

CJpegDecompress::~CJpegDecompress() = default;

bool CJpegDecompress::Initialize(const std::string& path, const LoadInfo& info)
{
    // Releases any earlier decompression, so Initialize may be called again on the same object.
    Finalize();
    mState = std::make_unique<SState>();
    SState& s = *mState;
    s.mLoadFile = std::fopen(path.c_str(), "rb");
    if (s.mLoadFile == nullptr) {
        mState.reset();
        return false;
    }
    unsigned char marker[2] = {};
    if (std::fread(marker, 1, 2, s.mLoadFile) != 2 || marker[0] != 0xFF || marker[1] != 0xD8
        || !StartDecompress(s.mDecompStruct, s.mErrorMgr, s.mLoadFile, s.mIsCreated, s.mLine, info)) {
        // Resetting runs Release, which closes the file and destroys the struct if it was created.
        mState.reset();
        return false;
    }
    mIsInitialized = true;
    return true;
}

std::int32_t CJpegDecompress::OutputWidth() const
{
    return mIsInitialized ? static_cast<std::int32_t>(mState->mDecompStruct.output_width) : 0;
}

std::int32_t CJpegDecompress::OutputHeight() const
{
    return mIsInitialized ? static_cast<std::int32_t>(mState->mDecompStruct.output_height) : 0;
}

int CJpegDecompress::ScaleDenominator() const
{
    return mIsInitialized ? static_cast<int>(mState->mDecompStruct.scale_denom) : 0;
}

bool CJpegDecompress::Read(Draw::CImage& image)
{
    if (!mIsInitialized)
        return false;
    SState& s = *mState;
    // The image must already be Rgb32 at the output size; a mismatch or a decoding failure
    // releases everything, so a later Finalize has nothing left to finish.
    if (image.Format() != Draw::EPixelFormat::Rgb32 || image.Width() != OutputWidth()
        || image.Height() != OutputHeight()
        || !ReadLines(s.mDecompStruct, s.mErrorMgr, s.mLine, image)) {
        mState.reset();
        mIsInitialized = false;
        return false;
    }
    return true;
}

void CJpegDecompress::Finalize()
{
    // After a failed Read the state is gone and mIsInitialized false, so finishing is skipped.
    if (mIsInitialized)
        FinishDecompress(mState->mDecompStruct, mState->mErrorMgr);
    mState.reset();
    mIsInitialized = false;
}

}  // namespace GT

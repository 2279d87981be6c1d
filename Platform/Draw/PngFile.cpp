/*
 * Reads a PNG file into a CImage through libpng. ReadPngFile opens the file, checks its signature
 * and makes the libpng structures. Read then asks ReadRows to read the header and set the
 * conversions, sizes one RGBA buffer, has ReadImage decode into it and packs each pixel into the
 * image. Every libpng call sits below its own setjmp, and all state lives in one SReadState in
 * ReadPngFile's frame, so the structures are destroyed and the file closed on every path.
 */
#include "Platform/Draw/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace Draw {

namespace {

// libpng reports through these; both stay silent, and an error returns to the setjmp in
// ReadRows instead of leaving through C code.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives here, in the caller's frame.
struct SReadState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_byte> pixels;  // RGBA rows, 4 * width bytes each
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// Only C calls and SReadState between setjmp and the end, so a longjmp skips no destructor.
bool ReadRows(SReadState& state)
{
    // A longjmp from any libpng call below lands here while this frame is still live; ReadImage
    // needs its own setjmp because this one is gone once ReadRows returns.
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_init_io(state.png, state.file);
    png_set_user_limits(state.png, CImage::kMaxSide, CImage::kMaxSide);
    png_read_info(state.png, state.info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(state.png, state.info, &state.width, &state.height, &bitDepth, &colourType, nullptr, nullptr,
                 nullptr);
    // Multiplied in 64 bits so that two sides each within kMaxSide cannot overflow before being
    // compared.
    if (std::int64_t{state.width} * state.height > CImage::kMaxPixels)
        return false;
    png_set_expand(state.png);
    if (bitDepth == 16)
        png_set_scale_16(state.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(state.png);
    // Adds an opaque alpha byte only to pixels that have none, so every pixel ends up as four
    // bytes: R, G, B, A.
    png_set_add_alpha(state.png, 0xFF, PNG_FILLER_AFTER);
    // Without this, an interlaced file would be read as a single pass.
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    // Confirms that the conversions really give 4 bytes per pixel, which the buffer size and the
    // packing loop below rely on.
    if (png_get_rowbytes(state.png, state.info) != std::size_t{state.width} * 4)
        return false;
    return true;
}

bool ReadImage(SReadState& state)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_read_image(state.png, state.rows.data());
    png_read_end(state.png, nullptr);
    return true;
}

bool Read(SReadState& state, CImage& image)
{
    if (!ReadRows(state))
        return false;
    const std::size_t rowBytes = std::size_t{state.width} * 4;
    // An allocation failure is caught here rather than being left to pass up through C code.
    try {
        state.pixels.resize(rowBytes * state.height);
        state.rows.resize(state.height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (png_uint_32 y = 0; y < state.height; ++y)
        state.rows[y] = state.pixels.data() + rowBytes * y;
    if (!ReadImage(state))
        return false;
    if (!image.Create(EPixelFormat::Argb32, static_cast<int>(state.width), static_cast<int>(state.height)))
        return false;
    for (png_uint_32 y = 0; y < state.height; ++y) {
        const png_byte* in = state.rows[y];
        std::uint32_t* out = image.Row32(static_cast<int>(y));
        for (png_uint_32 x = 0; x < state.width; ++x, in += 4)
            out[x] = std::uint32_t{in[3]} << 24 | std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    }
    return true;
}

}  // namespace

bool ReadPngFile(const std::string& path, CImage& image)
{
    image.Clear();
    SReadState state;
    state.file = std::fopen(path.c_str(), "rb");
    if (state.file == nullptr)
        return false;
    bool ok = false;
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, state.file) == sizeof signature
        && png_sig_cmp(signature, 0, sizeof signature) == 0) {
        // png_init_io reads from the file's start, so the signature is read again rather than
        // being skipped with png_set_sig_bytes.
        std::rewind(state.file);
        state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (state.png != nullptr)
            state.info = png_create_info_struct(state.png);
        if (state.info != nullptr)
            ok = Read(state, image);
        // A structure that was never made is passed as null.
        png_destroy_read_struct(state.png != nullptr ? &state.png : nullptr,
                                state.info != nullptr ? &state.info : nullptr, nullptr);
    }
    std::fclose(state.file);
    // A failure after Create may leave a partly filled image, so it is emptied.
    if (!ok)
        image.Clear();
    return ok;
}

}  // namespace Draw

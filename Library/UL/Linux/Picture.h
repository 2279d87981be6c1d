#pragma once
// Pictures read from BMP, JPEG or PNG files and drawn, plain, stretched or through a mask,
// onto the canvas of a drawing context.

#include <cstdint>
#include <string>

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/Geometry.h"
#include "Library/GT/Linux/CGImage.h"
#include "Library/GT/Linux/GWorld.h"
#include "Library/UL/Linux/DrawInfo.h"

namespace UL {

class APicture {
public:
    virtual ~APicture() = default;

    virtual GT::CSizeT<long> GetSize() const = 0;
    // Copies the block of the given size at the source point to the destination point,
    // unscaled; a size of (0, 0) stands for the whole picture.
    virtual void Draw(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                      const GT::CPointT<long>& source) = 0;
    // Scales the source block onto the destination block; a zero source size stands for
    // the whole picture, a zero destination size for the source size.
    virtual void DrawStretch(ADrawInfo& info, const GT::CPointT<long>& destination,
                             const GT::CSizeT<long>& destinationSize, const GT::CPointT<long>& source,
                             const GT::CSizeT<long>& sourceSize) = 0;
    // Copies the source block through the mask block of the same picture: black mask
    // pixels let the source through, white ones keep what is there.
    virtual void DrawMask(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                          const GT::CPointT<long>& source, const GT::CPointT<long>& mask) = 0;
    virtual bool Copy(const APicture& other) = 0;
    virtual bool Resize(const GT::CSizeT<long>& size, bool fit) = 0;
    virtual bool ReadFile(const std::string& path) = 0;
    virtual bool WriteFile(const std::string& path, GT::EFileType type) const = 0;
    virtual void Destroy() = 0;

    // Nearest-pixel resampling of 32-bit pixels, turned by the angle (degrees) about the
    // centres; row lengths count pixels. Destination pixels with no source stay unchanged.
    static void Transform(const std::uint32_t* source, const GT::CSizeT<long>& sourceSize, long sourceRowPixels,
                          std::uint32_t* destination, const GT::CSizeT<long>& destinationSize,
                          long destinationRowPixels, bool bottomUp, double angle);
    // The largest size within the limit with the proportions of size.
    static GT::CSizeT<long> ToFitSize(const GT::CSizeT<long>& size, const GT::CSizeT<long>& limit);
};

class CPicture : public APicture {
public:
    explicit CPicture(bool resampling = false) : mResampling(resampling) {}
    ~CPicture() override;

    GT::CSizeT<long> GetSize() const override;
    void Draw(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
              const GT::CPointT<long>& source) override;
    void DrawStretch(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& destinationSize,
                     const GT::CPointT<long>& source, const GT::CSizeT<long>& sourceSize) override;
    void DrawMask(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                  const GT::CPointT<long>& source, const GT::CPointT<long>& mask) override;
    bool Copy(const APicture& other) override;
    bool Resize(const GT::CSizeT<long>& size, bool fit) override;
    bool ReadFile(const std::string& path) override;
    bool WriteFile(const std::string& path, GT::EFileType type) const override;
    void Destroy() override;

    const GT::CGWorld& World() const { return mWorld; }
    const GT::CCGImage& Image() const { return mImage; }

protected:
    virtual void DrawGWorld(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                            const GT::CPointT<long>& source);
    virtual void DrawStretchGWorld(ADrawInfo& info, const GT::CPointT<long>& destination,
                                   const GT::CSizeT<long>& destinationSize, const GT::CPointT<long>& source,
                                   const GT::CSizeT<long>& sourceSize);
    virtual void DrawMaskGWorld(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                                const GT::CPointT<long>& source, const GT::CPointT<long>& mask);
    virtual bool CopyGWorld(const GT::CGWorld& other);
    virtual bool ResizeGWorld(const GT::CSizeT<long>& size);

private:
    bool mResampling;
    GT::CGWorld mWorld;   // BMP and JPEG pictures
    GT::CCGImage mImage;  // PNG pictures
};

}  // namespace UL

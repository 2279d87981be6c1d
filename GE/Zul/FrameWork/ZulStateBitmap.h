#pragma once
// The script's "bitmap" resource: one image file holding a strip of equal state images,
// optionally with a mask beside each, loaded from the script's folder on first use.

#include "GE/Zul/FrameWork/ZulResource.h"
#include "Library/GT/Com/Geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace UL {
class ADrawInfo;
}

// The image a state bitmap draws from; the picture library supplies it.
class IZulBitmapPicture {
public:
    virtual ~IZulBitmapPicture() = default;
    virtual bool ReadFile(const std::string& path) = 0;
    virtual void Destroy() = 0;
    virtual GT::CSizeT<long> GetSize() const = 0;
    virtual void Draw(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& at, const GT::CSizeT<long>& size,
                      const GT::CPointT<long>& source) = 0;
    virtual void DrawMask(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& at, const GT::CSizeT<long>& size,
                          const GT::CPointT<long>& source, const GT::CPointT<long>& mask) = 0;
};

class CZulStateBitmap : public CZulResource {
public:
    using CPictureFactory = std::function<std::unique_ptr<IZulBitmapPicture>()>;

    CZulStateBitmap();
    ~CZulStateBitmap() override;

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;

    static void SetDirectoryName(const std::string& directory) { sDirectoryName = directory; }
    static const std::string& GetDirectoryName() { return sDirectoryName; }
    // The host installs the maker of pictures before bitmaps are loaded.
    static void SetPictureFactory(CPictureFactory factory) { sPictureFactory = std::move(factory); }

    void SetStateCount(long count) { mStateCount = count; }
    long GetStateCount() const { return mStateCount; }
    void SetHorizontal(bool horizontal) { mHorizontal = horizontal; }
    bool IsHorizontal() const { return mHorizontal; }
    void SetMask(bool mask) { mMask = mask; }
    bool HasMask() const { return mMask; }
    long GetRefCount() const { return mRefCount; }

    GT::CSizeT<long> GetSize() const;
    GT::CSizeT<long> GetStateSize() const;
    // The file this bitmap loads: the folder, then the name with ".bmp" unless it has a ".".
    std::string GetFilePath() const;

    bool CreateBitmap();
    void DestroyBitmap();
    bool Create();
    void Destroy();
    // A state outside 0 .. count - 1 draws nothing.
    void DrawState(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& at, long state);
    IZulBitmapPicture* GetPicture() const { return mPicture.get(); }

private:
    std::unique_ptr<IZulBitmapPicture> mPicture;
    long mStateCount = 1;
    bool mHorizontal = false;
    bool mMask = false;
    long mRefCount = 0;

    static std::string sDirectoryName;
    static CPictureFactory sPictureFactory;
};

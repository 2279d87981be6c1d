#pragma once
// The script's "bitmap" resource: one image file holding a strip of equal state images,
// optionally with a mask beside each, loaded from the script's folder on first use.

#include "GE/Zul/FrameWork/ZulResource.h"
#include "Library/GT/Com/Geometry.h"
#include "Library/UL/Linux/DrawInfo.h"
#include "Library/UL/Linux/StatePicture.h"

#include <memory>
#include <string>

class CZulStateBitmap : public CZulResource {
public:
    CZulStateBitmap();
    ~CZulStateBitmap() override;

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;

    static void SetDirectoryName(const std::string& directory) { sDirectoryName = directory; }
    static const std::string& GetDirectoryName() { return sDirectoryName; }

    void SetStateCount(long count) { mStatePicture.mStateCount = static_cast<std::int32_t>(count); }
    long GetStateCount() const { return mStatePicture.mStateCount; }
    void SetHorizontal(bool horizontal) { mStatePicture.mHorizontal = horizontal; }
    bool IsHorizontal() const { return mStatePicture.mHorizontal; }
    void SetMask(bool mask) { mStatePicture.mMasked = mask; }
    bool HasMask() const { return mStatePicture.mMasked; }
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
    // Controls may copy any part of it.
    UL::APicture* GetPicture() const { return mStatePicture.mPicture.get(); }

private:
    UL::CStatePicture mStatePicture{1, false, false};
    long mRefCount = 0;

    static std::string sDirectoryName;
};

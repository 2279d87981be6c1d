#include "GE/Zul/FrameWork/ZulStateBitmap.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

std::string CZulStateBitmap::sDirectoryName;
CZulStateBitmap::CPictureFactory CZulStateBitmap::sPictureFactory;

CZulStateBitmap::CZulStateBitmap() = default;
CZulStateBitmap::~CZulStateBitmap() = default;

bool CZulStateBitmap::ConvertFromElementDefs(CZulElementDefs& elements)
{
    CZulResource::ConvertFromElementDefs(elements);
    CZulTextOut* out = GetMonitorOut();
    const char* name = GetName().c_str();
    auto report = [out](const std::string& text) {
        if (out != nullptr) {
            out->Write(text);
        }
        return false;
    };
    // The name becomes a file name in the script's folder; it may not lead anywhere else.
    if (GetName().find('/') != std::string::npos || GetName().find("..") != std::string::npos) {
        return report(FormatString("Bitmap %s name is invalid.\n", name));
    }
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& content = it->mContent;
        long value = 0;
        if (it->mName == "stateCount") {
            if (!ParseString(content, value)) {
                return report(FormatString("Bitmap %s state count is invalid. : %s\n", name, content.c_str()));
            }
            if (value < 1) {
                return report(FormatString("Bitmap %s state count must be greater than 0.\n", name));
            }
            mStateCount = value;
        } else if (it->mName == "direction") {
            if (!ParseString(content, value)) {
                return report(FormatString("Bitmap %s direction is invalid : %s\n", name, content.c_str()));
            }
            if (value != 0 && value != 1) {
                return report(FormatString("Bitmap %s direction must be 0 (vertical) or 1 (horizontal).\n", name));
            }
            mHorizontal = value == 1;
        } else if (it->mName == "mask") {
            if (!ParseString(content, value)) {
                return report(FormatString("Bitmap %s maskColor is invalid. : %s\n", name, content.c_str()));
            }
            if (value != 0 && value != 1) {
                return report(FormatString("Bitmap %s mask must be 0 (do not use) or 1 (use).\n", name));
            }
            mMask = value == 1;
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

GT::CSizeT<long> CZulStateBitmap::GetSize() const
{
    return mPicture != nullptr ? mPicture->GetSize() : GT::CSizeT<long>();
}

GT::CSizeT<long> CZulStateBitmap::GetStateSize() const
{
    const GT::CSizeT<long> whole = GetSize();
    const long n = mStateCount > 0 ? mStateCount : 1;
    if (mHorizontal) {
        return GT::CSizeT<long>(whole.width / n, mMask ? whole.height / 2 : whole.height);
    }
    return GT::CSizeT<long>(mMask ? whole.width / 2 : whole.width, whole.height / n);
}

std::string CZulStateBitmap::GetFilePath() const
{
    std::string file = GetName();
    if (file.find('.') == std::string::npos) {
        file += ".bmp";
    }
    return sDirectoryName + file;
}

bool CZulStateBitmap::Create()
{
    if (GetName().find('/') != std::string::npos || GetName().find("..") != std::string::npos) {
        return false;
    }
    if (mPicture == nullptr && sPictureFactory) {
        mPicture = sPictureFactory();
    }
    return mPicture != nullptr && mPicture->ReadFile(GetFilePath());
}

void CZulStateBitmap::Destroy()
{
    if (mPicture != nullptr) {
        mPicture->Destroy();
    }
}

bool CZulStateBitmap::CreateBitmap()
{
    if (mRefCount == 0 && !Create()) {
        return false;
    }
    ++mRefCount;
    return true;
}

void CZulStateBitmap::DestroyBitmap()
{
    if (mRefCount < 1) {
        return;
    }
    if (--mRefCount == 0) {
        Destroy();
    }
}

void CZulStateBitmap::DrawState(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& at, long state)
{
    if (mPicture == nullptr || state < 0 || state >= mStateCount) {
        return;
    }
    const GT::CSizeT<long> size = GetStateSize();
    const GT::CPointT<long> source = mHorizontal ? GT::CPointT<long>(state * size.width, 0)
                                                 : GT::CPointT<long>(0, state * size.height);
    if (!mMask) {
        mPicture->Draw(drawInfo, at, size, source);
        return;
    }
    const GT::CPointT<long> mask = mHorizontal ? GT::CPointT<long>(source.x, size.height)
                                               : GT::CPointT<long>(size.width, source.y);
    mPicture->DrawMask(drawInfo, at, size, source, mask);
}

/*
 * Reads a bitmap resource's settings from the script's element definitions and manages when its
 * image file is loaded and freed. ConvertFromElementDefs consumes the stateCount, direction and
 * mask elements and leaves all others in the list for later readers. CreateBitmap loads the file
 * only on the first request, and DestroyBitmap frees it when the last request is released. The
 * file path is the shared directory name joined directly to the resource name. Size queries and
 * drawing do nothing useful while no picture object is held.
 */
#include "GE/Zul/FrameWork/ZulStateBitmap.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

// Shared by every bitmap. GetFilePath joins it to the name with no separator added, so it must
// already end in one.
std::string CZulStateBitmap::sDirectoryName;

CZulStateBitmap::CZulStateBitmap() = default;
CZulStateBitmap::~CZulStateBitmap() = default;

bool CZulStateBitmap::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // Runs the base conversion before this class reads its own elements.
    CZulResource::ConvertFromElementDefs(elements);
    CZulTextOut* out = GetMonitorOut();
    const char* name = GetName().c_str();
    // Writes to the monitor when there is one and always yields false, so each failure can simply
    // return its report.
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
    // Consumed elements are erased and the iterator comes from erase; unknown elements are stepped
    // over and kept.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& content = it->mContent;
        long value = 0;
        if (it->mName == "stateCount") {
            // The number is read as "%li" would read it, so trailing text is ignored: "3px" gives
            // 3.
            if (!ParseString(content, value)) {
                return report(FormatString("Bitmap %s state count is invalid. : %s\n", name, content.c_str()));
            }
            if (value < 1) {
                return report(FormatString("Bitmap %s state count must be greater than 0.\n", name));
            }
            SetStateCount(value);
        } else if (it->mName == "direction") {
            if (!ParseString(content, value)) {
                return report(FormatString("Bitmap %s direction is invalid : %s\n", name, content.c_str()));
            }
            if (value != 0 && value != 1) {
                return report(FormatString("Bitmap %s direction must be 0 (vertical) or 1 (horizontal).\n", name));
            }
            SetHorizontal(value == 1);
        } else if (it->mName == "mask") {
            if (!ParseString(content, value)) {
                return report(FormatString("Bitmap %s maskColor is invalid. : %s\n", name, content.c_str()));
            }
            if (value != 0 && value != 1) {
                return report(FormatString("Bitmap %s mask must be 0 (do not use) or 1 (use).\n", name));
            }
            SetMask(value == 1);
        } else {
            ++it;
            continue;
        }
        // Only reached by the three known elements; every other branch continues or returns first.
        it = elements.erase(it);
    }
    return true;
}

GT::CSizeT<long> CZulStateBitmap::GetSize() const
{
    // A default, empty size when there is no picture object.
    return mStatePicture.mPicture != nullptr ? mStatePicture.GetSize() : GT::CSizeT<long>();
}

GT::CSizeT<long> CZulStateBitmap::GetStateSize() const
{
    return mStatePicture.mPicture != nullptr ? mStatePicture.GetStateSize() : GT::CSizeT<long>();
}

std::string CZulStateBitmap::GetFilePath() const
{
    std::string file = GetName();
    // "icon" becomes "icon.bmp". Any dot counts, so "a.b" is used as it stands.
    if (file.find('.') == std::string::npos) {
        file += ".bmp";
    }
    return sDirectoryName + file;
}

bool CZulStateBitmap::Create()
{
    // Repeats the conversion's name check, since Create can also be called directly.
    if (GetName().find('/') != std::string::npos || GetName().find("..") != std::string::npos) {
        return false;
    }
    UL::APicture* picture = mStatePicture.mPicture.get();
    // False when there is no picture object or the file cannot be read.
    return picture != nullptr && picture->ReadFile(GetFilePath());
}

void CZulStateBitmap::Destroy()
{
    if (UL::APicture* picture = mStatePicture.mPicture.get()) {
        picture->Destroy();
    }
}

bool CZulStateBitmap::CreateBitmap()
{
    // Only the first reference loads the file. A failed load leaves the count at zero, so the next
    // call tries again.
    if (mRefCount == 0 && !Create()) {
        return false;
    }
    ++mRefCount;
    return true;
}

void CZulStateBitmap::DestroyBitmap()
{
    // A release without a matching CreateBitmap is ignored, so the count never goes below zero.
    if (mRefCount < 1) {
        return;
    }
    if (--mRefCount == 0) {
        Destroy();
    }
}

void CZulStateBitmap::DrawState(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& at, long state)
{
    // The state must lie in 0 .. count - 1; with a count of 3, state 3 draws nothing.
    if (drawInfo == nullptr || mStatePicture.mPicture == nullptr || state < 0 || state >= GetStateCount()) {
        return;
    }
    mStatePicture.DrawState(*drawInfo, at, state);
}

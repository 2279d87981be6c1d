#pragma once
// The event records the host's windows hand to their root panels; panels pass them down
// unchanged. Points are in root-panel (window content) coordinates.

#include "Library/GT/Com/Geometry.h"

#include <string>

class CZulMouseInfo {
public:
    enum EType { TypePress = 0, TypeRelease = 1, TypeDoublePress = 2, TypeMove = 3, TypeControlClick = 4 };

    CZulMouseInfo() = default;
    CZulMouseInfo(int type, const GT::CPointT<long>& point, int modifiers = 0)
        : mType(type), mPoint(point), mModifiers(modifiers) {}

    virtual void SetPoint(const GT::CPointT<long>& point) { mPoint = point; }
    virtual GT::CPointT<long> GetPoint() const { return mPoint; }

    int mType = TypePress;
    GT::CPointT<long> mPoint;
    // 1 shift, 2 command or control; compared as a whole.
    int mModifiers = 0;
};

class CZulWheelInfo {
public:
    CZulWheelInfo() = default;
    CZulWheelInfo(const GT::CPointT<long>& point, double delta, int modifiers = 0, int horizontal = 0)
        : mHorizontal(horizontal), mPoint(point), mModifiers(modifiers), mDelta(delta) {}

    virtual void SetPoint(const GT::CPointT<long>& point) { mPoint = point; }
    virtual GT::CPointT<long> GetPoint() const { return mPoint; }

    // 0 the vertical wheel, anything else another axis.
    int mHorizontal = 0;
    GT::CPointT<long> mPoint;
    int mModifiers = 0;
    // Wheel steps times 1000, positive upward; a control may negate it in place.
    double mDelta = 0.0;
};

class CZulKeyInfo {
public:
    enum EType { TypeDown = 1, TypeUp = 2 };
    enum ECode {
        KeyHome = 256,
        KeyUp = 257,
        KeyDown = 258,
        KeyLeft = 259,
        KeyRight = 260,
        KeyPageUp = 261,
        KeyPageDown = 262,
        KeyEnd = 263,
        KeyReturn = 264,
        KeyEscape = 265,
        KeyDelete = 266,
        KeyPadPlus = 267,
        KeyPadMinus = 268,
        KeyPadMultiply = 269,
        KeyPadDivide = 270,
        KeySpace = 271,
    };

    int mType = TypeDown;
    // A framework code above, or the platform's code for other keys.
    int mKeyCode = 0;
    int mModifiers = 0;
};

// One tick of the window's timer.
class CZulTimerInfo {
};

class CZulDragDropInfo {
public:
    enum EType { TypeDropped = 0, TypeDraggingOver = 1, TypeCancelled = 2 };

    virtual void SetPoint(const GT::CPointT<long>& point) { mPoint = point; }
    virtual GT::CPointT<long> GetPoint() const { return mPoint; }

    // What stands between the paths of the dropped files in the text.
    static const std::string& Delimiter();

    int mType = TypeDropped;
    GT::CPointT<long> mPoint;
    int mModifiers = 0;
    // "file:" followed by the POSIX paths separated by Delimiter().
    std::string mText;
    int mFlag = 1;
};

// Right and bottom are outside the rectangle.
inline bool IsInside(const GT::CRectT<long>& rect, const GT::CPointT<long>& point)
{
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

#pragma once
// Points, sizes and rectangles. Rectangles hold right and bottom as exclusive
// edges wherever a point is tested against them.

namespace GT {

template<class T>
struct CPointT {
    T x{};
    T y{};

    CPointT() = default;
    CPointT(T ax, T ay) : x(ax), y(ay) {}

    friend bool operator==(const CPointT& a, const CPointT& b) { return a.x == b.x && a.y == b.y; }
};

template<class T>
struct CSizeT {
    T width{};
    T height{};

    CSizeT() = default;
    CSizeT(T w, T h) : width(w), height(h) {}

    friend bool operator==(const CSizeT& a, const CSizeT& b) {
        return a.width == b.width && a.height == b.height;
    }
};

template<class T>
struct CRectT {
    T left{};
    T top{};
    T right{};
    T bottom{};

    CRectT() = default;
    CRectT(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    friend bool operator==(const CRectT& a, const CRectT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

} // namespace GT

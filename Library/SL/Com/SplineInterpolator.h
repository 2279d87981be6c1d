/*
 * Fits a natural cubic spline through the points from first to end, whose x values must rise
 * strictly, since a repeated x makes a segment width zero and divides by it. The constructor
 * solves the tridiagonal system once into z = y''/6 per point, with both ends held at zero.
 * Interpolate evaluates segment i as a cubic in d from that table, and falls back to a constant
 * for one point and a line for two.
 */
#pragma once
// Natural cubic spline through a run of points. The table holds z = y''/6 at
// each point, built once; evaluation is a cubic in the distance from a point.

#include <cstddef>
#include <iterator>
#include <vector>

namespace SL {

template <class PointPointer>
class CSplineInterpolator {
public:
    CSplineInterpolator(PointPointer first, PointPointer end)
        : mFirst(first), mEnd(end), mCount(static_cast<std::size_t>(std::distance(first, end))), mZ(mCount, 0.0)
    {
        // Below three points the table stays all zero, and Interpolate returns before reading it.
        if (mCount >= 3) {
            MakeTable();
        }
    }

    // Value at distance d from point i.
    double Interpolate(std::size_t i, double d) const
    {
        const std::size_t n = mCount;
        if (n == 0) {
            return 0.0;
        }
        if (n == 1) {
            return Y(0);
        }
        if (n == 2) {
            const double t = X(i) + d;
            return ((t - X(0)) * Y(1) + (X(1) - t) * Y(0)) / (X(1) - X(0));
        }
        // A point index at or past the last point is moved onto the last segment, and d is widened
        // by that segment's width so the same x is evaluated.
        if (i >= n - 1) {
            d += H(n - 2);
            i = n - 2;
        }
        return ((A(i) * d / H(i) + 3.0 * mZ[i]) * d + C(i)) * d + Y(i);
    }

    const std::vector<double>& Table() const { return mZ; }

private:
    double X(std::size_t i) const { return mFirst[i].x; }
    double Y(std::size_t i) const { return mFirst[i].y; }
    double H(std::size_t i) const { return X(i + 1) - X(i); }
    double A(std::size_t i) const { return mZ[i + 1] - mZ[i]; }
    double C(std::size_t i) const { return (Y(i + 1) - Y(i)) / H(i) - (mZ[i + 1] + 2.0 * mZ[i]) * H(i); }

    void MakeTable()
    {
        const std::size_t n = mCount;
        std::vector<double> h(n - 1);
        std::vector<double> d(n, 0.0);
        std::vector<double>& z = mZ;
        z[0] = 0.0;
        z[n - 1] = 0.0;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            h[i] = X(i + 1) - X(i);
            d[i + 1] = (Y(i + 1) - Y(i)) / h[i];
        }
        // Example x = 0, 1, 2 and y = 0, 1, 0: slopes 1 and -1 give z[1] = -2 and diagonal 4, so
        // back substitution yields z[1] = -0.5, that is y'' = -3.
        z[1] = d[2] - d[1] - h[0] * z[0];
        d[1] = 2.0 * (X(2) - X(0));
        // Each step reads the slope in d[i+2] before d[i+1] is overwritten with the eliminated
        // diagonal; reversing the two assignments would lose that slope.
        for (std::size_t i = 1; i + 3 <= n; ++i) {
            const double t = h[i] / d[i];
            z[i + 1] = d[i + 2] - d[i + 1] - z[i] * t;
            d[i + 1] = 2.0 * (X(i + 2) - X(i)) - h[i] * t;
        }
        z[n - 2] = z[n - 2] - h[n - 2] * z[n - 1];
        for (std::size_t i = n - 2; i >= 1; --i) {
            z[i] = (z[i] - h[i] * z[i + 1]) / d[i];
        }
    }

    PointPointer mFirst;
    PointPointer mEnd;
    std::size_t mCount;
    std::vector<double> mZ;
};

} // namespace SL

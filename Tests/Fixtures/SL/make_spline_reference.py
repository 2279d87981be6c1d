#!/usr/bin/python3
"""Writes spline_reference.txt: natural cubic spline values computed with
scipy, used by the envelope tests as an independent reference.

Each set starts with a line "P n x0 y0 x1 y1 ..." (the envelope points),
followed by lines "Q x y" (a position and the spline's value there).
Positions lie between the first and the last point."""

import numpy as np
from scipy.interpolate import CubicSpline

rng = np.random.default_rng(410)
sets = [
    [(0.0, 0.0), (1.0, 1.0), (2.0, 0.0)],
    [(0.0, 1.0), (10.0, 0.25), (25.0, 0.8), (40.0, 0.0)],
    [(0.0, 0.0), (3.0, 1.0), (4.0, 0.5), (10.0, 0.9), (11.0, 0.1), (30.0, 0.6)],
]
for count in (8, 17):
    xs = np.cumsum(rng.uniform(0.5, 20.0, count))
    xs = np.round(xs - xs[0], 3)
    ys = np.round(rng.uniform(-1.0, 1.0, count), 6)
    sets.append(list(zip(xs.tolist(), ys.tolist())))

with open("spline_reference.txt", "w") as out:
    for points in sets:
        xs = np.array([p[0] for p in points])
        ys = np.array([p[1] for p in points])
        spline = CubicSpline(xs, ys, bc_type="natural")
        out.write("P %d %s\n" % (len(points), " ".join("%.17g %.17g" % p for p in points)))
        queries = np.linspace(xs[0], xs[-1], 41)
        queries = np.concatenate([queries, xs[1:-1] + 0.25])
        for q in queries:
            out.write("Q %.17g %.17g\n" % (q, float(spline(q))))

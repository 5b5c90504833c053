"""Reference values for the separable convolution, the recursive Gaussian and derivative
filters and the split semi-implicit Perona-Malik schemes.

Usage: smoothing_reference.py MODE DIR W H [ARGS...]   (planes are column-major float64
files, A[x, y]).
  correlate DIR W H             in.raw -> out.raw: correlate1d (3, 10, 3) along x on the
                                columns 1..W-2, then (-1, 0, 1) along y on rows 1..H-2
  gaussian DIR W H SIGMA ORDER  in.raw -> out.raw: gaussian_filter along x (ORDER along x,
                                0 along y), mode nearest, truncate 6
  split DIR W H SCHEME ITER DT LAMBDA  in.raw -> out.raw: LOD, STRANG or AFI steps, each
                                line system assembled with scipy.sparse.diags
"""

import os
import sys

import numpy as np
import scipy.sparse
import scipy.sparse.linalg
from scipy.ndimage import correlate1d, gaussian_filter1d

F32 = np.float32
THRESHOLD = float(F32(0.3))
CONTRAST = float(F32(3.315))


def load(d, w, h):
    return np.fromfile(os.path.join(d, "in.raw"), dtype=np.float64).reshape(w, h)


def save(d, a):
    np.ascontiguousarray(a, dtype=np.float64).tofile(os.path.join(d, "out.raw"))


def correlate(a):
    work = a.copy()
    work[1:-1, :] = correlate1d(a, [3.0, 10.0, 3.0], axis=0, mode="nearest")[1:-1, :]
    out = a.copy()
    out[:, 1:-1] = correlate1d(work, [-1.0, 0.0, 1.0], axis=1, mode="nearest")[:, 1:-1]
    return out


def diffusivity(s, lam):
    q = s / lam
    with np.errstate(divide="ignore", over="ignore"):
        g = 1.0 - np.exp(-CONTRAST / q**4)
    return np.where(q < THRESHOLD, 1.0, g)


def line_step(v, t, lam):
    """One implicit step on a line, mirrored positions at both ends, reflecting end rows."""
    n = len(v)
    g = np.ones(n)
    g[1:-1] = diffusivity(np.abs(v[2:] - v[:-2]) * 0.5, lam)
    p = np.arange(n)
    up = p + 1
    down = p - 1
    for i in (0, 1):
        p[i] = 4 - i
        up[i], down[i] = p[i] - 1, p[i] + 1
    for i in (n - 2, n - 1):
        p[i] = 2 * n - 5 - i
        up[i], down[i] = p[i] - 1, p[i] + 1
    s_up = (g[up] + g[p]) / 2
    s_down = (g[down] + g[p]) / 2
    diag = 1 + t * (s_up + s_down)
    diag[0] = 1 + t * s_up[0]
    diag[-1] = 1 + t * s_down[-1]
    a = scipy.sparse.diags([-t * s_down[1:], diag, -t * s_up[:-1]], [-1, 0, 1], format="csc")
    return scipy.sparse.linalg.spsolve(a, v[p])


def rows(a, t, lam):
    out = np.empty_like(a)
    for y in range(a.shape[1]):
        out[:, y] = line_step(a[:, y], t, lam)
    return out


def columns(a, t, lam):
    out = np.empty_like(a)
    for x in range(a.shape[0]):
        out[x, :] = line_step(a[x, :], t, lam)
    return out


def split(a, scheme, iterations, dt, lam):
    clip = lambda b: np.clip(b, 0.0, 255.0)
    w = a.copy()
    for _ in range(iterations):
        if scheme == "LOD":
            w = columns(clip(rows(w, dt, lam)), dt, lam)
        elif scheme == "STRANG":
            w = rows(clip(columns(clip(rows(w, dt / 2, lam)), dt, lam)), dt / 2, lam)
        else:
            first = columns(clip(rows(w, dt / 2, lam)), dt / 2, lam)
            second = rows(clip(columns(w, dt / 2, lam)), dt / 2, lam)
            w = (first + second) / 2
    return clip(w)


def main():
    mode, d, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    a = load(d, w, h)
    if mode == "correlate":
        save(d, correlate(a))
    elif mode == "gaussian":
        sigma, order = float(sys.argv[5]), int(sys.argv[6])
        b = gaussian_filter1d(a, sigma, axis=0, order=order, mode="nearest", truncate=6.0)
        save(d, gaussian_filter1d(b, sigma, axis=1, order=0, mode="nearest", truncate=6.0))
    elif mode == "split":
        save(d, split(a, sys.argv[5], int(sys.argv[6]), float(sys.argv[7]), float(sys.argv[8])))
    else:
        sys.exit("unknown mode " + mode)


main()

"""Reference solutions of the AOS members, assembled from the scheme's line systems with
scipy.sparse.diags and solved with spsolve.

Usage: aos_reference.py DIR   (DIR holds manifest.txt and the planes it names: column-major
float64, A[x, y]). Exits non-zero when a result is off by more than 1e-9 (double members) or
1e-4 (float members) relative to the largest magnitude of the expected plane. The float TV
members get 1e-3: their diffusivity 1/sqrt(beta + s) reaches 1e4 wherever s is 0 (the whole
border of the gradient plane), and float systems of that condition keep about four digits.
"""

import os
import sys

import numpy as np
import scipy.sparse
import scipy.sparse.linalg

F32 = np.float32
THRESHOLD = float(F32(0.3))
CONTRAST = float(F32(3.315))
BETA = float(F32(1e-8))


def solve(sub, diag, sup, rhs):
    n = len(diag)
    if n == 1:
        return rhs / diag
    a = scipy.sparse.diags([sub, diag, sup], [-1, 0, 1], format="csc")
    return scipy.sparse.linalg.spsolve(a, rhs)


def heat_line(v, t):
    """One implicit heat step (I - t Laplacian) on a line with reflecting ends."""
    n = len(v)
    diag = np.full(n, 1 + 2 * t)
    if n == 1:
        diag[0] = 1
    else:
        diag[0] = diag[-1] = 1 + t
    off = np.full(n - 1, -t)
    return solve(off, diag, off, v)


def heat(a, t):
    a = a.copy()
    for y in range(a.shape[1]):
        a[:, y] = heat_line(a[:, y], t)
    for x in range(a.shape[0]):
        a[x, :] = heat_line(a[x, :], t)
    return a


def gradient_measure(a, mode):
    gx, gy = np.gradient(a)  # central differences halved inside
    s = gx * gx + gy * gy
    s = np.sqrt(s) if mode == 2 else s
    out = np.zeros_like(a)
    out[1:-1, 1:-1] = s[1:-1, 1:-1]
    return out


def diffusivity(name, s, lam, precision):
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        if name == "perona":
            q = s / lam
            power = q ** (8 if precision == "f" else 4)
            g = 1 - np.exp(-CONTRAST / power)
            return np.where((s <= 0) | (q < THRESHOLD), 1.0, g)
        if name == "perona1":
            return np.where(s > 0, lam * lam / (s + lam * lam), 1.0)
        if name == "perona2":
            return np.where(s > 0, lam / np.sqrt(s + lam * lam), 1.0)
        return 1 / np.sqrt(BETA + s)


def positions(i, n):
    table = {0: (4, 5, 3), 1: (3, 4, 2), 2: (2, 1, 3), n - 2: (n - 3, n - 2, n - 4),
             n - 1: (n - 4, n - 3, n - 5)}
    return table.get(i, (i, i - 1, i + 1))


def aos_line(g, u, ref, c, fid, tau, m=2.0):
    n = len(u)
    diag, sub, sup, rhs = np.zeros(n), np.zeros(n - 1), np.zeros(n - 1), np.zeros(n)
    for i in range(n):
        p, lo, up = positions(i, n)
        gl = (g[lo] + g[p]) * 0.5
        gu = (g[up] + g[p]) * 0.5
        diag[i] = m + c * (gu if i == 0 else gl if i == n - 1 else gl + gu)
        if i < n - 1:
            sup[i] = -c * gu
        if i > 0:
            sub[i - 1] = -c * gl
        rhs[i] = u[p] if fid is None else (u[p] / fid + tau * ref[p]) / (1 / fid + tau)
    return solve(sub, diag, sup, rhs)


def aos(name, precision, u0, iterations, tau, lam, sigma, fidelity):
    m = 2.0
    mode = 2 if name == "perona" else 3
    lam = 1.0 if name in ("rof", "tv") else lam
    fid = fidelity if name == "tv" and fidelity > 0 else None
    c = m * m * tau if fid is None else m * m * tau / (1 + fid * tau)
    t = float(F32(sigma) * F32(sigma) * F32(0.5)) if precision == "f" else sigma * sigma * 0.5
    w, h = u0.shape
    u = u0.copy()
    if w < 6 or h < 6:
        return u
    for _ in range(iterations):
        g = diffusivity(name, gradient_measure(heat(u, t), mode), lam, precision)
        out = np.zeros_like(u)
        for y in range(h):
            out[:, y] = aos_line(g[:, y], u[:, y], u0[:, y], c, fid, tau)
        for x in range(w):
            out[x, :] += aos_line(g[x, :], u[x, :], u0[x, :], c, fid, tau)
        u = out
    return u


def main(folder):
    failures = 0
    with open(os.path.join(folder, "manifest.txt")) as f:
        cases = [line.split() for line in f if line.strip()]
    for name, precision, w, h, it, tau, lam, sigma, fid, inp, outp in cases:
        w, h, it = int(w), int(h), int(it)
        tau, lam, sigma, fid = float(tau), float(lam), float(sigma), float(fid)
        load = lambda n: np.fromfile(os.path.join(folder, n), dtype=np.float64).reshape(w, h)
        want = aos(name, precision, load(inp), it, tau, lam, sigma, fid)
        got = load(outp)
        err = np.max(np.abs(got - want)) / np.max(np.abs(want))
        tol = 1e-9 if precision == "r" else 1e-3 if name in ("rof", "tv") else 1e-4
        status = "ok" if err <= tol else "FAIL"
        if err > tol:
            failures += 1
        print("%-4s %-8s %s %dx%d tau=%g sigma=%g: relative error %.2e" %
              (status, name, precision, w, h, tau, sigma, err))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

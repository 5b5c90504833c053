"""Reference values of the four 3 x 3 stencils by scipy.ndimage.correlate.

Usage: stencil_reference.py DIR W H   (DIR/in.raw holds a column-major float64 plane,
A[x, y]). Writes DIR/<name>.raw for laplacian, isotropic, blur, sharpen2, sharpen4.
"""

import os
import sys

import numpy as np
from scipy.ndimage import correlate

d, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
a = np.fromfile(os.path.join(d, "in.raw"), dtype=np.float64).reshape(w, h)
product = np.array([[1, -2, 1], [-2, 4, -2], [1, -2, 1]], dtype=np.float64)
nine = np.array([[1, 4, 1], [4, -20, 4], [1, 4, 1]], dtype=np.float64)
cross = np.array([[0, 1, 0], [1, 0, 1], [0, 1, 0]], dtype=np.float64)
lap = correlate(a, product, mode="nearest")
out = {
    "laplacian": lap,
    "isotropic": correlate(a, nine, mode="nearest") / 6.0,
    "blur": (correlate(a, cross, mode="nearest") + 4.0 * a) / 8.0,
    "sharpen2": np.clip(a - 0.1 * lap, 0.0, 255.0),
    "sharpen4": np.clip(2.0 * a - correlate(a, cross, mode="nearest") / 4.0, 0.0, 255.0),
}
for name, v in out.items():
    np.ascontiguousarray(v, dtype=np.float64).tofile(os.path.join(d, name + ".raw"))

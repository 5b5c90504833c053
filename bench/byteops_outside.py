#!/usr/bin/python3
"""Our byte operators (bench/byteops_bench) against OpenCV and numpy on a 5904 x 4000 byte
frame, one core each, alternating in the same run: the 3 x 3 cross dilation and erosion
(cv2.dilate / cv2.erode with the cross element), binarization (cv2.threshold) and a frame copy
(numpy copy).

/usr/bin/python3 bench/byteops_outside.py build/dev/bench/byteops_bench [CORE [ROUNDS]]
"""
import sys

import cv2
import numpy as np

sys.path.insert(0, __file__.rpartition("/")[0] or ".")
from outside_alternate import compare  # noqa: E402

cv2.setNumThreads(1)
W, H = 5904, 4000
grey = np.random.default_rng(1).integers(0, 256, (H, W), dtype=np.uint8)
cross = cv2.getStructuringElement(cv2.MORPH_CROSS, (3, 3))
pairs = [
    ("cross dilation / cv2.dilate", "BM_Morphology<MmxDilatationOp>/packed:1/orientation:4",
     lambda: cv2.dilate(grey, cross)),
    ("cross erosion / cv2.erode", "BM_Morphology<MmxErosionOp>/packed:1/orientation:4",
     lambda: cv2.erode(grey, cross)),
    ("binarization / cv2.threshold", "BM_Binarization/packed:1",
     lambda: cv2.threshold(grey, 128, 255, cv2.THRESH_BINARY)),
    ("frame copy / numpy copy", "BM_FrameCopy", lambda: grey.copy()),
]
compare(sys.argv[1], pairs, core=int(sys.argv[2]) if len(sys.argv) > 2 else 2,
        rounds=int(sys.argv[3]) if len(sys.argv) > 3 else 3)

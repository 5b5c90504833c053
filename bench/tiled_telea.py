"""OpenCV's Telea inpainting with radius 1 on n x n tiles, each with a context border: the tiled
anchor of the fill (as ../shared/bench/anchor_road.py --tiled runs it), for the comparison
scripts of bench/."""
import cv2


def tiled_inpaint(img, m8, n=4, ctx=8):
    h, w = m8.shape; out = img.copy(); th, tw = h // n, w // n
    for ty in range(n):
        for tx in range(n):
            y0, x0 = ty * th, tx * tw
            y1, x1 = (h if ty == n - 1 else y0 + th), (w if tx == n - 1 else x0 + tw)
            Y0, X0, Y1, X1 = max(0, y0 - ctx), max(0, x0 - ctx), min(h, y1 + ctx), min(w, x1 + ctx)
            r = cv2.inpaint(img[Y0:Y1, X0:X1], m8[Y0:Y1, X0:X1], 1, cv2.INPAINT_TELEA)
            out[y0:y1, x0:x1] = r[y0 - Y0:y1 - Y0, x0 - X0:x1 - X0]
    return out

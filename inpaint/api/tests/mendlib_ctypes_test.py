"""Calls every export of libmendlib.so through ctypes on small buffers and checks the bytes
written back and the trace lines printed (standard library only).

Usage: mendlib_ctypes_test.py /path/to/libmendlib.so
"""

import ctypes
import errno
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

LIB_PATH = None
EXPORTS = {"doAOSDataRestoration", "doAOSRestoration", "doReadWrite", "doFadeInOut", "doBinarization", "doDilate", "doErode", "doOpening",
           "doClosing", "doMorphologicalGradient", "doMorphologicalContrast"}
MODEL_TEXT = {3: "AOS Perona/Malik Flow: strong edge sensitive (strong denoiser)",
              4: "SSE1 optimised AOS Perona/Malik Flow: medium edge sensitive ",
              5: "AOS Perona/Malik Flow: medium edge sensitive (strong denoiser)",
              6: "AOS Perona/Malik Flow: lower edge sensitive (strong denoiser)",
              7: "AOS Simple Rudin/Osher/Fatemi Flow: (strong denoiser)",
              8: "AOS TV Flow: with fixed lambda(denoiser/deconvolver)"}
END_LINE = re.compile(r"^End (\w+), time= \d+\.\d{6} s$")
BYTES_P = ctypes.POINTER(ctypes.c_ubyte)
BUFFER_PP = ctypes.POINTER(BYTES_P)
MORPHOLOGY = {"doDilate": "MmxDilatationOp", "doErode": "MmxErosionOp",
              "doOpening": "MmxOpeningOp", "doClosing": "MmxClosingOp",
              "doMorphologicalGradient": "MmxMGradientOp",
              "doMorphologicalContrast": "MmxMContrastOp"}
ELEMENTS = [[(-1, -1), (0, 0), (1, 1)], [(0, -1), (0, 0), (0, 1)], [(1, -1), (0, 0), (-1, 1)],
            [(-1, 0), (0, 0), (1, 0)], [(0, -1), (0, 0), (0, 1), (-1, 0), (1, 0)]]


# Run in a process of its own: makes the arguments of one export, then caps the address space a
# few MB above what the process holds (as `ulimit -v` does), so that the call runs out of memory
# at its first picture-sized block; prints whether the buffers kept their bytes.
OUT_OF_MEMORY_CALL = r"""
import ctypes, os, re, resource, struct, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import mendlib_ctypes_test as t
t.LIB_PATH = sys.argv[2]
name, folder, margin = sys.argv[3], sys.argv[4], int(sys.argv[5]) << 20
lib = t.load()
w, h = 4000, 4000


def buffer(value):
    array = (ctypes.c_ubyte * (w * h)).from_buffer_copy(bytes([value]) * (w * h))
    return array, ctypes.pointer(ctypes.cast(array, t.BYTES_P))


bufs = [buffer(7), buffer(9)]
if name in ("doReadWrite", "doAOSRestoration"):
    src, out = os.path.join(folder, "in.bmp"), os.path.join(folder, "out.bmp")
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    with open(src, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 1078 + w * h, 0, 0, 1078))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, w * h, 2835, 2835, 0, 0))
        f.write(palette + bytes([7]) * (w * h))
    args = {"doReadWrite": (src.encode(), out.encode()),
            "doAOSRestoration": (src.encode(), out.encode(), 5, 2, 0.5, 1.0, 4.0)}[name]
else:
    args = {"doAOSDataRestoration": (w, h, 1, 5, 2, 0.5, 1.0, 4.0), "doBinarization": (w, h, 1, 9),
            "doFadeInOut": (bufs[1][1], w, h, 1, 64)}.get(name, (w, h, 1, 1, 4))
    args = (bufs[0][1],) + args
held = int(re.search(r"VmSize:\s+(\d+)", open("/proc/self/status").read()).group(1)) << 10
hard = resource.getrlimit(resource.RLIMIT_AS)[1]
resource.setrlimit(resource.RLIMIT_AS, (held + margin, hard))
getattr(lib, name)(*args)
resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
kept = bytes(bufs[0][0]) == bytes([7]) * (w * h) and bytes(bufs[1][0]) == bytes([9]) * (w * h)
print("kept" if kept else "changed", sorted(os.listdir(folder)))
"""


def load():
    lib = ctypes.CDLL(LIB_PATH)
    int_ = ctypes.c_int
    lib.doReadWrite.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    lib.doFadeInOut.argtypes = [BUFFER_PP, BUFFER_PP, int_, int_, int_, ctypes.c_ubyte]
    lib.doBinarization.argtypes = [BUFFER_PP, int_, int_, int_, ctypes.c_ubyte]
    for name in MORPHOLOGY:
        getattr(lib, name).argtypes = [BUFFER_PP, int_, int_, int_, int_, int_]
    dbl = ctypes.c_double
    lib.doAOSDataRestoration.argtypes = [BUFFER_PP, int_, int_, int_, int_, int_, dbl, dbl, dbl]
    lib.doAOSRestoration.argtypes = [ctypes.c_char_p, ctypes.c_char_p, int_, int_, dbl, dbl, dbl]
    for name in EXPORTS:
        getattr(lib, name).restype = None
    return lib


class Buffer:
    """A caller-owned pixel buffer and the pointer to its pointer that the exports take."""

    def __init__(self, data):
        self.array = (ctypes.c_ubyte * len(data))(*data)
        self.pointer = ctypes.cast(self.array, BYTES_P)
        self.handle = ctypes.pointer(self.pointer)

    def bytes(self):
        return list(self.array)


def traced(call, *args, fd=1):
    """Runs call(*args) with file descriptor fd (standard output unless told) sent to a file;
    returns the printed lines."""
    sys.stdout.flush()
    sys.stderr.flush()
    saved = os.dup(fd)
    with tempfile.TemporaryFile() as out:
        os.dup2(out.fileno(), fd)
        try:
            call(*args)
        finally:
            os.dup2(saved, fd)
            os.close(saved)
        out.seek(0)
        return out.read().decode().splitlines()


def pattern(n, seed):
    return [(i * 73 + seed * 29 + (i * i) % 17) % 256 for i in range(n)]


def morph_pass(src, dst, w, h, c, orientation, dilate):
    out = list(dst)
    if not 0 <= orientation <= 4:
        return out
    pick = max if dilate else min
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            for ch in range(c):
                out[(y * w + x) * c + ch] = pick(
                    src[((y + dy) * w + x + dx) * c + ch] for dx, dy in ELEMENTS[orientation])
    return out


def morph(src, w, h, c, orientation, iterations, dilate):
    """The result of filter with a NULL destination: one pass into zeros, else passes over
    a copy of the source; no pass at all gives the source."""
    if iterations == 1:
        return morph_pass(src, [0] * len(src), w, h, c, orientation, dilate)
    out = list(src)
    for _ in range(max(iterations, 0)):
        out = morph_pass(out, out, w, h, c, orientation, dilate)
    return out


def expected_morphology(name, src, w, h, c, it, o):
    erode = morph(src, w, h, c, o, it, False)
    dilate = morph(src, w, h, c, o, it, True)
    if name == "doDilate":
        return dilate
    if name == "doErode":
        return erode
    if name == "doOpening":
        return morph(erode if it != 1 else morph_pass(src, src, w, h, c, o, False),
                     w, h, c, o, it, True)
    if name == "doClosing":
        return morph(dilate if it != 1 else morph_pass(src, src, w, h, c, o, True),
                     w, h, c, o, it, False)
    if name == "doMorphologicalGradient":
        return [abs(d - e) for d, e in zip(dilate, erode)]
    out = []
    for v, e, d in zip(src, erode, dilate):
        out.append(e if v - e < d - v else (d if v - e > d - v else v))
    return out


class Mendlib(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def check_trace(self, lines, first, name):
        self.assertEqual(len(lines), 2, lines)
        self.assertEqual(lines[0], first)
        match = END_LINE.match(lines[1])
        self.assertIsNotNone(match, lines[1])
        self.assertEqual(match.group(1), name)

    def test_exports_exactly_the_eleven_names(self):
        out = subprocess.run(["nm", "-D", "--defined-only", LIB_PATH], check=True,
                             capture_output=True, text=True).stdout
        names = {line.split()[-1] for line in out.splitlines() if line.strip()}
        self.assertEqual(names, EXPORTS)

    def test_binarization(self):
        grey = Buffer([0, 127, 128, 255, 3, 200])
        lines = traced(self.lib.doBinarization, grey.handle, 3, 2, 1, 128)
        self.check_trace(lines, "BinarizationOp: threshold=128", "BinarizationOp")
        self.assertEqual(grey.bytes(), [0, 0, 255, 255, 0, 255])
        colour_in = pattern(24, 1)
        colour = Buffer(colour_in)
        traced(self.lib.doBinarization, colour.handle, 4, 2, 3, 128)
        mask = [0 if min(colour_in[3 * p:3 * p + 3]) < 128 else 255 for p in range(8)]
        self.assertEqual(colour.bytes(), mask + colour_in[8:])
        ones = Buffer([0, 1, 254, 255])
        traced(self.lib.doBinarization, ones.handle, 2, 2, 1, 0)
        self.assertEqual(ones.bytes(), [255] * 4)

    def test_fade(self):
        a_in, b_in = pattern(45, 2), pattern(45, 3)
        for fade in (0, 64, 128, 200, 255):
            a, b = Buffer(a_in), Buffer(b_in)
            lines = traced(self.lib.doFadeInOut, a.handle, b.handle, 5, 3, 3, fade)
            self.check_trace(lines, "FadeInOut: fade=%d" % fade, "FadeInOut")
            level = min(fade, 128)
            self.assertEqual(a.bytes(), a_in)
            self.assertEqual(b.bytes(), [(d * 128 + level * (s - d)) >> 7
                                         for s, d in zip(a_in, b_in)])

    def test_morphology(self):
        w, h = 9, 7
        for channels in (1, 3):
            src = pattern(w * h * channels, channels)
            for name, op in MORPHOLOGY.items():
                for iterations, orientation in ((1, 4), (2, 0), (0, 3), (1, 7)):
                    buf = Buffer(src)
                    lines = traced(getattr(self.lib, name), buf.handle, w, h, channels,
                                   iterations, orientation)
                    self.check_trace(lines, "%s: iter=%d, type=%d" % (op, iterations,
                                                                      orientation), op)
                    want = expected_morphology(name, src, w, h, channels, iterations,
                                               orientation)
                    self.assertEqual(buf.bytes(), want, (name, channels, iterations,
                                                         orientation))

    def test_bad_arguments_do_nothing(self):
        buf = Buffer(pattern(12, 4))
        before = buf.bytes()
        null = ctypes.cast(None, BUFFER_PP)
        null_inner = ctypes.pointer(ctypes.cast(None, BYTES_P))
        calls = [
            (self.lib.doBinarization, (null, 4, 3, 1, 9)),
            (self.lib.doBinarization, (null_inner, 4, 3, 1, 9)),
            (self.lib.doBinarization, (buf.handle, 0, 3, 1, 9)),
            (self.lib.doBinarization, (buf.handle, 4, -3, 1, 9)),
            (self.lib.doDilate, (buf.handle, 70000, 70000, 1, 1, 4)),
            (self.lib.doErode, (buf.handle, 30000, 30000, 3, 1, 4)),
            (self.lib.doFadeInOut, (buf.handle, null, 4, 3, 1, 64)),
            (self.lib.doOpening, (buf.handle, -1, 3, 1, 1, 4)),
        ]
        for call, args in calls:
            self.assertEqual(traced(call, *args), [])
        self.assertEqual(buf.bytes(), before)
        # Of these only a size that the pictures cannot hold is told on standard error.
        too_large = {"doDilate", "doErode"}
        for call, args in calls:
            self.assertEqual(traced(call, *args, fd=2),
                             ["%s: image size too large; the buffer is left as it was"
                              % call.__name__] if call.__name__ in too_large else [])
        self.assertEqual(buf.bytes(), before)
        self.lib.doReadWrite(None, None)

    def test_aos_buffers(self):
        w, h = 19, 14
        for channels, size in ((1, w * h), (3, w * h * 3)):
            for model in range(3, 9):
                src = pattern(size, model)
                guard = [7] * 16  # bytes past the image stay as they are
                buf = Buffer(src + guard)
                lines = traced(self.lib.doAOSDataRestoration, buf.handle, w, h, channels, model,
                               2, 0.5, 1.0, 6.0)
                self.assertEqual(len(lines), 3, lines)
                self.assertEqual(lines[0], "restoration(%d): %dx%d, c=%d, iter=2, step=0.500000, "
                                 "sigma=1.000000, contrast=6.000000" % (model, w, h, channels))
                self.assertEqual(lines[1], "model[%d]:\t %s" % (model, MODEL_TEXT[model]))
                match = END_LINE.match(lines[2].replace("SFast Restoration", "SFast_Restoration"))
                self.assertIsNotNone(match, lines[2])
                out = buf.bytes()
                self.assertEqual(out[size:], guard)
                self.assertNotEqual(out[:size], src)

    def test_aos_calls_without_operator_do_nothing(self):
        src = pattern(12 * 9, 5)
        for model in (0, 9, 11, -1):
            buf = Buffer(src)
            self.assertEqual(traced(self.lib.doAOSDataRestoration, buf.handle, 12, 9, 1, model,
                                    2, 0.5, 1.0, 4.0), [])
            self.assertEqual(buf.bytes(), src)
        small = pattern(16, 3)
        buf = Buffer(small)
        traced(self.lib.doAOSDataRestoration, buf.handle, 4, 4, 1, 5, 2, 0.5, 1.0, 4.0)
        self.assertEqual(buf.bytes(), small)
        tv = Buffer(src)
        traced(self.lib.doAOSDataRestoration, tv.handle, 12, 9, 1, 8, 3, 0.5, 1.0, 0.0)
        self.assertNotEqual(tv.bytes(), src)

    def test_a_forked_child_restores_like_its_parent(self):
        """A process that has restored (and so started its worker threads) forks, as
        multiprocessing does: the child restores the same bytes and ends through exit()."""
        w, h = 600, 400
        src = bytes(pattern(w * h * 3, 11))

        def restore():
            array = (ctypes.c_ubyte * len(src)).from_buffer_copy(src)
            handle = ctypes.pointer(ctypes.cast(array, BYTES_P))
            traced(self.lib.doAOSDataRestoration, handle, w, h, 3, 5, 2, 0.5, 1.0, 4.0)
            return bytes(array)

        parent = restore()
        self.assertNotEqual(parent, src)
        libc = ctypes.CDLL(None)
        for split_in_child in (True, False):
            sys.stdout.flush()
            sys.stderr.flush()
            pid = os.fork()
            if pid == 0:
                code = 99
                try:
                    code = 0 if not split_in_child or restore() == parent else 1
                finally:
                    libc.exit(code)  # the C exit: the library's static objects are destroyed
            deadline = time.monotonic() + 60
            status = None
            while status is None and time.monotonic() < deadline:
                done, raw = os.waitpid(pid, os.WNOHANG)
                if done == pid:
                    status = os.waitstatus_to_exitcode(raw)
                else:
                    time.sleep(0.02)
            if status is None:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            self.assertEqual(status, 0, "split in child: %s (None: hung)" % split_in_child)
        self.assertEqual(restore(), parent)

    def test_aos_files(self):
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "in.bmp")
            w, h = 24, 16
            rows = [bytes(pattern(w, y)) for y in range(h)]
            palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
            data = b"".join(reversed(rows))
            header = b"BM" + struct.pack("<IHHI", 1078 + len(data), 0, 0, 1078)
            info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(data), 2176, 1632, 0, 0)
            with open(src, "wb") as f:
                f.write(header + info + palette + data)
            out = os.path.join(d, "out.bmp")
            lines = traced(self.lib.doAOSRestoration, src.encode(), out.encode(), 5, 2, 0.5, 1.0,
                           6.0)
            self.assertEqual(len(lines), 3, lines)
            self.assertEqual(lines[0], "restoration(5): %s->%s iter=2, step=0.500000, "
                             "sigma=1.000000, contrast=6.000000" % (src, out))
            self.assertEqual(lines[1], "model[5]:\t " + MODEL_TEXT[5])
            self.assertTrue(lines[2].startswith("End SFast Restoration, time= "))
            with open(out, "rb") as f:
                written = f.read()
            self.assertEqual(written[:54], header + info)
            self.assertNotEqual(written[1078:], data)
            jpeg = os.path.join(d, "out.jpg")
            traced(self.lib.doAOSRestoration, out.encode(), jpeg.encode(), 4, 1, 0.5, 1.0, 6.0)
            with open(jpeg, "rb") as f:
                self.assertEqual(f.read(2), b"\xff\xd8")
            again = os.path.join(d, "again.bmp")
            traced(self.lib.doAOSRestoration, jpeg.encode(), again.encode(), 7, 1, 0.5, 1.0, 6.0)
            self.assertTrue(os.path.exists(again))
            for model in (0, 9, 11, -1):
                self.assertEqual(traced(self.lib.doAOSRestoration, src.encode(),
                                        os.path.join(d, "never.bmp").encode(), model, 2, 0.5,
                                        1.0, 4.0), [])
            traced(self.lib.doAOSRestoration, os.path.join(d, "missing.bmp").encode(),
                   os.path.join(d, "never.bmp").encode(), 5, 2, 0.5, 1.0, 4.0)
            self.assertEqual(sorted(os.listdir(d)), ["again.bmp", "in.bmp", "out.bmp", "out.jpg"])

    def test_read_write(self):
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "in.bmp")
            w, h = 5, 3
            rows = [bytes(pattern(w, y)) + b"\0" * 3 for y in range(h)]
            palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
            data = b"".join(reversed(rows))
            header = b"BM" + struct.pack("<IHHI", 1078 + len(data), 0, 0, 1078)
            info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(data), 2176, 1632, 0, 0)
            with open(src, "wb") as f:
                f.write(header + info + palette + data)
            out = os.path.join(d, "out.bmp")
            self.assertEqual(traced(self.lib.doReadWrite, src.encode(), out.encode()), [])
            with open(out, "rb") as f:
                self.assertEqual(f.read(), header + info + palette + data)
            jpeg = os.path.join(d, "out.jpg")
            self.lib.doReadWrite(src.encode(), jpeg.encode())
            with open(jpeg, "rb") as f:
                self.assertEqual(f.read(2), b"\xff\xd8")
            self.lib.doReadWrite(src.encode(), os.path.join(d, "plain").encode())
            self.lib.doReadWrite(os.path.join(d, "missing.bmp").encode(),
                                 os.path.join(d, "never.bmp").encode())
            # A JPEG whose data end early is a failed read: no damaged copy is written.
            with open(jpeg, "rb") as f:
                whole = f.read()
            cut = os.path.join(d, "cut.jpg")
            with open(cut, "wb") as f:
                f.write(whole[:-2])
            self.lib.doReadWrite(cut.encode(), os.path.join(d, "copy.bmp").encode())
            os.remove(cut)
            self.assertEqual(sorted(os.listdir(d)), ["in.bmp", "out.bmp", "out.jpg"])

    def test_a_call_that_runs_out_of_memory_says_so(self):
        """Each export, its address space capped below what its call needs, returns normally,
        leaves the buffers and the output file as they were, and says so on standard error in
        one line; with 200 worker threads, as under `ulimit -v` on a busy machine."""
        kept = "the buffer is left as it was"
        cases = [(name, 8, kept) for name in sorted(EXPORTS - {"doReadWrite", "doFadeInOut",
                                                                  "doAOSRestoration"})]
        cases += [("doFadeInOut", 8, "the buffers are left as they were"),
                  ("doReadWrite", 24, "no file was written to %s"),
                  ("doAOSRestoration", 24, "no file was written to %s")]
        for name, margin, left in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                env = dict(os.environ, SUITE_THREADS="200")
                run = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY_CALL,
                                      os.path.abspath(__file__), LIB_PATH, name, d, str(margin)],
                                     capture_output=True, text=True, env=env, timeout=120)
                self.assertEqual(run.returncode, 0, run.stderr)
                files = ["in.bmp"] if name in ("doReadWrite", "doAOSRestoration") else []
                self.assertEqual(run.stdout.splitlines()[-1], "kept %s" % files)
                line = "%s: out of memory; %s" % (name, left)
                if "%s" in left:
                    line %= os.path.join(d, "out.bmp")
                self.assertEqual(run.stderr.splitlines(), [line])

    def test_an_unreadable_input_says_so(self):
        with tempfile.TemporaryDirectory() as d:
            missing, out = os.path.join(d, "missing.bmp"), os.path.join(d, "out.bmp")
            for name, more in (("doReadWrite", ()), ("doAOSRestoration", (5, 2, 0.5, 1.0, 4.0))):
                said = traced(getattr(self.lib, name), missing.encode(), out.encode(), *more,
                              fd=2)
                self.assertEqual(said, ["%s: cannot read %s; no file was written to %s"
                                        % (name, missing, out)])
            self.assertEqual(os.listdir(d), [])

    def test_an_output_that_cannot_be_written_says_so(self):
        """An output in a missing folder, under /proc or of a grey picture under a name the
        writer gives no grey file: nothing written, no trace line of a success, and the one
        failure line on standard error, with the reason."""
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "in.bmp")
            w, h = 24, 16
            palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
            data = b"".join(bytes(pattern(w, y)) for y in range(h))
            with open(src, "wb") as f:
                f.write(b"BM" + struct.pack("<IHHI", 1078 + len(data), 0, 0, 1078))
                f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(data), 2835, 2835, 0, 0))
                f.write(palette + data)
            proc_before = sorted(os.listdir("/proc/self"))
            outputs = [(os.path.join(d, "missing", "out.bmp"), re.escape(os.strerror(errno.ENOENT))),
                       ("/proc/self/out.bmp", ".+"),
                       ("/proc/out.jpg", ".+"),
                       (os.path.join(d, "out.png"),
                        re.escape("a grey picture is written only to a .jpg or .bmp name"))]
            for name, more in (("doReadWrite", ()), ("doAOSRestoration", (5, 2, 0.5, 1.0, 4.0))):
                for out, reason in outputs:
                    with self.subTest(name=name, out=out):
                        said = {}

                        def call():
                            said[2] = traced(getattr(self.lib, name), src.encode(), out.encode(),
                                             *more, fd=2)

                        said[1] = traced(call)
                        self.assertEqual(said[1], [], "no trace of a success")
                        self.assertEqual(len(said[2]), 1, said[2])
                        self.assertRegex(said[2][0], "^%s: cannot write %s: %s; no file was "
                                         "written to %s$" % (name, re.escape(out), reason,
                                                             re.escape(out)))
                        self.assertFalse(os.path.exists(out))
            self.assertEqual(sorted(os.listdir(d)), ["in.bmp"])
            self.assertEqual(sorted(os.listdir("/proc/self")), proc_before)


if __name__ == "__main__":
    LIB_PATH = sys.argv.pop(1)
    unittest.main(verbosity=1)

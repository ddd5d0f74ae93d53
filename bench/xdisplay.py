"""The X display as the benchmarks see it, through libX11 and libXtst with
ctypes (no Python X module needed): a window found by its title, a region of
it read back as pixels, and a real key press (XTest, not a synthetic event,
which some terminals ignore)."""
import ctypes, subprocess, time


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class Display:
    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(None)
        if not self.dpy:
            raise SystemExit("no X display (set DISPLAY)")

    @staticmethod
    def find_window(title, timeout=10.0, pid=None):
        """The id of the window whose title contains title (and of process
        pid, when given), waiting for it."""
        deadline = time.monotonic() + timeout
        of_pid = ["--all", "--pid", str(pid)] if pid else []
        while time.monotonic() < deadline:
            out = subprocess.run(["xdotool", "search", "--onlyvisible"] + of_pid + ["--name", title],
                                 capture_output=True, text=True).stdout.split()
            if out:
                return int(out[0])
            time.sleep(0.1)
        raise RuntimeError("no window titled %r" % title)

    def grab(self, win, x, y, w, h):
        """The region's pixels as bytes, 4 a pixel (blue, green, red, pad)."""
        img = self.x.XGetImage(self.dpy, win, x, y, w, h, _ALL_PLANES, _ZPIXMAP)
        if not img:
            return None
        i = img.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        if i.bytes_per_line != w * 4:
            data = b"".join(data[r * i.bytes_per_line:r * i.bytes_per_line + w * 4] for r in range(h))
        self.x.XFree(ctypes.c_void_p(i.data))
        self.x.XFree(img)
        return data

    def focus(self, win):
        self.x.XSetInputFocus(self.dpy, win, 1, 0)  # RevertToPointerRoot, CurrentTime
        self.x.XSync(self.dpy, 0)

    def key(self, keysym):
        """Presses and releases a key as the keyboard would."""
        code = self.x.XKeysymToKeycode(self.dpy, keysym)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)


def bright_share(pixels):
    """The share of a region's pixels that are light grey to white (glyph or
    block in a light colour; a red block does not count)."""
    n = len(pixels) // 4
    lit = sum(1 for k in range(0, len(pixels), 4) if pixels[k] > 110 and pixels[k + 1] > 110 and pixels[k + 2] > 110)
    return lit / n if n else 0.0

/* Looks at a real X window the way a player would: counts the pixels of a colour in it (and
 * saves what it saw as a PPM picture), asks it to close as a window manager's close button
 * does, saves the whole screen, or saves the icon the window offers a window manager.
 *   xprobe count NAME RRGGBB OUT.ppm   prints the number of pixels within a small tolerance
 *   xprobe close NAME                  sends WM_DELETE_WINDOW
 *   xprobe screen OUT.ppm              saves the whole screen, as a fullscreen game shows
 *   xprobe icon NAME OUT.ppm           saves the window's _NET_WM_ICON (its first size),
 *                                      or the pixmap of its WM_HINTS; prints its size
 *   xprobe class NAME                  prints the window's WM_CLASS: its name and class
 *   xprobe other NAME                  another application: opens a small window titled NAME,
 *                                      takes the input focus and keeps running until killed
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static Window find(Display* d, Window w, const char* name)
{
    char* title = NULL;
    if (XFetchName(d, w, &title) && title) {
        int same = strcmp(title, name) == 0;
        XFree(title);
        if (same)
            return w;
    }
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = find(d, kids[i], name);
        if (kids)
            XFree(kids);
    }
    return found;
}

static int near(unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= 8; }

/* Saves a picture of a drawable's area as PPM; returns the number of pixels near want. */
static long save_ppm(Display* d, Drawable w, int width, int height, unsigned long want, const char* path)
{
    XImage* img = XGetImage(d, w, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!img) {
        fprintf(stderr, "xprobe: cannot read the window\n");
        return -1;
    }
    if (!img->red_mask) {
        /* A pixmap has no visual of its own: its pixels are in the screen's. */
        Visual* v = DefaultVisual(d, DefaultScreen(d));
        img->red_mask = v->red_mask;
        img->green_mask = v->green_mask;
        img->blue_mask = v->blue_mask;
    }
    FILE* out = path ? fopen(path, "wb") : NULL;
    if (out)
        fprintf(out, "P6\n%d %d\n255\n", width, height);
    long count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned r = (unsigned)((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
            unsigned g = (unsigned)((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
            unsigned b = (unsigned)((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
            if (out) {
                unsigned char rgb[3] = {(unsigned char)r, (unsigned char)g, (unsigned char)b};
                fwrite(rgb, 1, 3, out);
            }
            if (near(r, (want >> 16) & 0xFF) && near(g, (want >> 8) & 0xFF) && near(b, want & 0xFF))
                ++count;
        }
    if (out)
        fclose(out);
    XDestroyImage(img);
    return count;
}

/* The icon as _NET_WM_ICON holds it: width, height, then ARGB pixels in longs. */
static int save_net_icon(Display* d, Window w, const char* path)
{
    Atom type;
    int format;
    unsigned long n = 0, left = 0;
    unsigned char* data = NULL;
    Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
    if (XGetWindowProperty(d, w, icon, 0, 1 << 24, False, AnyPropertyType, &type, &format, &n, &left,
                           &data) != Success || !data || n < 2 || format != 32) {
        if (data)
            XFree(data);
        return 0;
    }
    const long* v = (const long*)data;
    unsigned long width = (unsigned long)v[0], height = (unsigned long)v[1];
    if (width == 0 || height == 0 || n < 2 + width * height) {
        XFree(data);
        return 0;
    }
    FILE* out = fopen(path, "wb");
    if (out) {
        fprintf(out, "P6\n%lu %lu\n255\n", width, height);
        for (unsigned long i = 0; i < width * height; ++i) {
            unsigned long p = (unsigned long)v[2 + i];
            unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            fwrite(rgb, 1, 3, out);
        }
        fclose(out);
    }
    printf("%lux%lu\n", width, height);
    XFree(data);
    return 1;
}

/* The icon as a pixmap in the window's WM_HINTS. */
static int save_hints_icon(Display* d, Window w, const char* path)
{
    XWMHints* hints = XGetWMHints(d, w);
    if (!hints)
        return 0;
    int found = 0;
    if ((hints->flags & IconPixmapHint) && hints->icon_pixmap) {
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        if (XGetGeometry(d, hints->icon_pixmap, &root, &x, &y, &width, &height, &border, &depth) &&
            save_ppm(d, hints->icon_pixmap, (int)width, (int)height, 0, path) >= 0) {
            printf("%ux%u\n", width, height);
            found = 1;
        }
    }
    XFree(hints);
    return found;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xprobe count NAME RRGGBB OUT.ppm | xprobe close NAME\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    if (strcmp(argv[1], "other") == 0) {
        Window o = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 64, 0, 0, 0);
        XStoreName(d, o, argv[2]);
        XSelectInput(d, o, ExposureMask);
        XMapRaised(d, o);
        XSync(d, False);
        /* Mapping takes a moment; focus can only go to a window that is viewable. */
        for (int i = 0; i < 100; ++i) {
            XWindowAttributes a;
            XGetWindowAttributes(d, o, &a);
            if (a.map_state == IsViewable)
                break;
            XSync(d, False);
        }
        XSetInputFocus(d, o, RevertToParent, CurrentTime);
        XSync(d, False);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    if (strcmp(argv[1], "screen") == 0) {
        XWindowAttributes a;
        XGetWindowAttributes(d, DefaultRootWindow(d), &a);
        long r = save_ppm(d, DefaultRootWindow(d), a.width, a.height, 0, argv[2]);
        XCloseDisplay(d);
        return r < 0 ? 3 : 0;
    }
    Window w = find(d, DefaultRootWindow(d), argv[2]);
    if (!w) {
        fprintf(stderr, "xprobe: no window named %s\n", argv[2]);
        return 3;
    }
    if (strcmp(argv[1], "close") == 0) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
        XCloseDisplay(d);
        return 0;
    }
    if (strcmp(argv[1], "class") == 0) {
        XClassHint hint;
        int found = XGetClassHint(d, w, &hint);
        if (found) {
            printf("%s %s\n", hint.res_name, hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        XCloseDisplay(d);
        return found ? 0 : 3;
    }
    if (strcmp(argv[1], "count") == 0 && argc == 5) {
        XWindowAttributes a;
        XGetWindowAttributes(d, w, &a);
        long count = save_ppm(d, w, a.width, a.height, strtoul(argv[3], NULL, 16), argv[4]);
        XCloseDisplay(d);
        if (count < 0)
            return 3;
        printf("%ld\n", count);
        return 0;
    }
    if (strcmp(argv[1], "icon") == 0 && argc == 4) {
        int found = save_net_icon(d, w, argv[3]) || save_hints_icon(d, w, argv[3]);
        XCloseDisplay(d);
        if (!found)
            fprintf(stderr, "xprobe: %s offers no icon\n", argv[2]);
        return found ? 0 : 3;
    }
    fprintf(stderr, "xprobe: unknown command\n");
    return 2;
}

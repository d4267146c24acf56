/* Looks at a real X window the way a player would: counts the pixels of a colour in it (and
 * saves what it saw as a PPM picture), or asks it to close as a window manager's close button
 * does.
 *   xprobe count NAME RRGGBB OUT.ppm   prints the number of pixels within a small tolerance
 *   xprobe close NAME                  sends WM_DELETE_WINDOW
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
    if (strcmp(argv[1], "count") == 0 && argc == 5) {
        unsigned long want = strtoul(argv[3], NULL, 16);
        XWindowAttributes a;
        XGetWindowAttributes(d, w, &a);
        XImage* img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
        if (!img) {
            fprintf(stderr, "xprobe: cannot read the window\n");
            return 3;
        }
        FILE* out = fopen(argv[4], "wb");
        if (out)
            fprintf(out, "P6\n%d %d\n255\n", a.width, a.height);
        long count = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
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
        printf("%ld\n", count);
        XDestroyImage(img);
        XCloseDisplay(d);
        return 0;
    }
    fprintf(stderr, "xprobe: unknown command\n");
    return 2;
}

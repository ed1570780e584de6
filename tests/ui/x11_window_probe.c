// SPDX-License-Identifier: GPL-3.0-or-later
/* Looks at a top-level window on an X server the way a window manager would:
 *
 *   x11_window_probe find NAME TIMEOUT_S            prints "ID WIDTH HEIGHT" of the mapped
 *                                                  top-level window whose WM_NAME is NAME
 *   x11_window_probe shot ID FILE.ppm TIMEOUT_S     saves its contents once it is painted
 *   x11_window_probe frame ID                       prints "X Y W H" of its frame (the window
 *                                                  manager's window around it, or itself when
 *                                                  none is) and then of itself, on the root
 *   x11_window_probe close ID                       sends it WM_DELETE_WINDOW
 *   x11_window_probe destroy ID                     destroys it, as xdotool windowclose does
 *
 * The display is taken from DISPLAY. Exit status 0 on success, 1 on failure, 2 on misuse.
 * Without a window manager the program's window is a child of the root. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void pause_briefly(void) {
    struct timespec t = {0, 50 * 1000 * 1000};
    nanosleep(&t, NULL);
}

static int has_name(Display* d, Window w, const char* name) {
    char* got = NULL;
    int same = 0;
    if (XFetchName(d, w, &got) && got) {
        same = strcmp(got, name) == 0;
        XFree(got);
    }
    return same;
}

/* The viewable window named NAME under `under`, looked for down to `depth` levels: a
 * reparenting window manager puts each top-level window inside a frame of its own. */
static Window find_under(Display* d, Window under, const char* name, int depth) {
    Window root_return, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &root_return, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (has_name(d, children[i], name))
            found = children[i];
        else if (depth > 1)
            found = find_under(d, children[i], name, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

static Window find_window(Display* d, const char* name) {
    return find_under(d, DefaultRootWindow(d), name, 3);
}

static int find(Display* d, const char* name, double timeout) {
    const double end = now() + timeout;
    for (;;) {
        Window w = find_window(d, name);
        if (w) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, w, &a)) return 1;
            printf("%lu %d %d\n", (unsigned long)w, a.width, a.height);
            return 0;
        }
        if (now() > end) {
            fprintf(stderr, "no mapped window named \"%s\"\n", name);
            return 1;
        }
        pause_briefly();
    }
}

/* A picture in which every pixel is the same has not been painted yet. */
static int painted(XImage* img) {
    const unsigned long first = XGetPixel(img, 0, 0);
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x)
            if (XGetPixel(img, x, y) != first) return 1;
    return 0;
}

static int channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return (int)(((pixel >> shift) & mask) * 255 / mask);
}

static int shot(Display* d, Window w, const char* file, double timeout) {
    const double end = now() + timeout;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    XImage* img = NULL;
    for (;;) {
        img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (img && painted(img)) break;
        if (img) XDestroyImage(img);
        img = NULL;
        if (now() > end) {
            fprintf(stderr, "the window was never painted\n");
            return 1;
        }
        pause_briefly();
    }
    FILE* out = fopen(file, "wb");
    if (!out) {
        perror(file);
        XDestroyImage(img);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", img->width, img->height);
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            const unsigned char rgb[3] = {(unsigned char)channel(p, img->red_mask),
                                          (unsigned char)channel(p, img->green_mask),
                                          (unsigned char)channel(p, img->blue_mask)};
            fwrite(rgb, 1, 3, out);
        }
    const int failed = fclose(out) != 0;
    XDestroyImage(img);
    return failed;
}

/* Where w lies on the root, its border included. */
static int root_rect(Display* d, Window w, int* x, int* y, int* width, int* height) {
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    if (!XTranslateCoordinates(d, w, a.root, -a.border_width, -a.border_width, x, y, &child))
        return 0;
    *width = a.width + 2 * a.border_width;
    *height = a.height + 2 * a.border_width;
    return 1;
}

static int frame(Display* d, Window w) {
    /* The frame is the ancestor that is a child of the root. */
    Window top = w;
    for (;;) {
        Window root_return, parent, *children = NULL;
        unsigned int n = 0;
        if (!XQueryTree(d, top, &root_return, &parent, &children, &n)) return 1;
        if (children) XFree(children);
        if (parent == root_return) break;
        top = parent;
    }
    int fx, fy, fw, fh, x, y, width, height;
    if (!root_rect(d, top, &fx, &fy, &fw, &fh) || !root_rect(d, w, &x, &y, &width, &height))
        return 1;
    printf("%d %d %d %d %d %d %d %d\n", fx, fy, fw, fh, x, y, width, height);
    return 0;
}

static int close_window(Display* d, Window w) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(d, w, False, NoEventMask, &e)) return 1;
    XSync(d, False);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr,
                "usage: %s find NAME TIMEOUT | shot ID FILE TIMEOUT | frame ID | close ID\n",
                argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "cannot open display \"%s\"\n", XDisplayName(NULL));
        return 1;
    }
    int rc = 2;
    if (strcmp(argv[1], "find") == 0 && argc == 4)
        rc = find(d, argv[2], atof(argv[3]));
    else if (strcmp(argv[1], "shot") == 0 && argc == 5)
        rc = shot(d, (Window)strtoul(argv[2], NULL, 10), argv[3], atof(argv[4]));
    else if (strcmp(argv[1], "frame") == 0 && argc == 3)
        rc = frame(d, (Window)strtoul(argv[2], NULL, 10));
    else if (strcmp(argv[1], "close") == 0 && argc == 3)
        rc = close_window(d, (Window)strtoul(argv[2], NULL, 10));
    else if (strcmp(argv[1], "destroy") == 0 && argc == 3) {
        XDestroyWindow(d, (Window)strtoul(argv[2], NULL, 10));
        XSync(d, False);
        rc = 0;
    }
    XCloseDisplay(d);
    return rc;
}

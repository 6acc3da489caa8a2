// SPDX-License-Identifier: GPL-3.0-or-later

/* Watches an X server's screen through the DAMAGE extension and reads back
 * the pixels that matter, so that what is measured is what reached the
 * screen, not what a program believes it drew. Built by playback-bench.py.
 *
 *   screen-probe changes X Y W H SECONDS
 *       prints the time (ms, monotonic) of every change of the WxH block at X,Y:
 *       when the server's damage report for it arrived, not when the pixels
 *       read back to confirm it did (on a loaded machine that read may wait
 *       for the server to be scheduled again, a delay of the probe's own)
 *   screen-probe switch X Y PERIOD_MS KEYSYM RRGGBB...
 *       for each colour: types KEYSYM (XTEST, as xdotool does), waits for the
 *       pixel at X,Y to take that colour and prints the wait in ms (-1 after 3 s),
 *       then lets PERIOD_MS pass from the key before the next one
 *   screen-probe step X Y W H PERIOD_MS KEYSYM COUNT
 *       COUNT times: types KEYSYM, waits for the WxH block at X,Y to change
 *       and prints the wait in ms (-1 after 3 s), then lets PERIOD_MS pass
 *       from the key before the next one
 *   screen-probe find RRGGBB
 *       prints the centre of the area of that colour, or fails
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display *display;
static Window root;
static int damageEvent;
static Damage damage;

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* A hash of the block's pixels; equal blocks give equal hashes. */
static unsigned long long blockHash(int x, int y, int w, int h)
{
    XImage *image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    unsigned long long hash = 1469598103934665603ull;
    if (!image)
        return 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            hash ^= XGetPixel(image, i, j) & 0xffffff;
            hash *= 1099511628211ull;
        }
    XDestroyImage(image);
    return hash;
}

static unsigned long pixelAt(int x, int y)
{
    XImage *image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xffffffff;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

/* Waits for the next damage to the screen, at most until `deadline`;
 * returns 0 on timeout. */
static int waitDamage(double deadline)
{
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, damage, None, None);
                return 1;
            }
        }
        const double left = deadline - nowMs();
        if (left <= 0)
            return 0;
        struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
        poll(&fd, 1, (int)(left + 1));
    }
}

static void sleepUntil(double when)
{
    const double left = when - nowMs();
    if (left <= 0)
        return;
    struct timespec ts
        = { (time_t)(left / 1e3), (long)((left - (time_t)(left / 1e3) * 1e3) * 1e6) };
    nanosleep(&ts, NULL);
}

static int overlaps(const XRectangle *area, int x, int y, int w, int h)
{
    return area->x < x + w && x < area->x + area->width && area->y < y + h
        && y < area->y + area->height;
}

static int changes(int x, int y, int w, int h, double seconds)
{
    /* Every damaged rectangle, so that the block's own can be told apart. */
    Damage raw = XDamageCreate(display, root, XDamageReportRawRectangles);
    XSync(display, False);
    const double end = nowMs() + seconds * 1e3;
    unsigned long long last = blockHash(x, y, w, h);
    double reported = -1;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const XDamageNotifyEvent *notify = (const XDamageNotifyEvent *)&event;
            if (notify->damage == raw && reported < 0 && overlaps(&notify->area, x, y, w, h))
                reported = nowMs();
        }
        if (reported >= 0) {
            const unsigned long long hash = blockHash(x, y, w, h);
            if (hash != last) {
                printf("%.3f\n", reported);
                last = hash;
            }
            reported = -1;
            continue;
        }
        const double left = end - nowMs();
        if (left <= 0)
            break;
        struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
        poll(&fd, 1, (int)(left + 1));
    }
    return 0;
}

/* What a key is timed until: the pixel at x,y in `colour`, or the WxH block
 * at x,y no longer hashing to `before`. */
typedef struct
{
    int x, y, w, h;
    unsigned long colour;
    unsigned long long before;
} Watch;

static int colourShown(const Watch *watch)
{
    return pixelAt(watch->x, watch->y) == watch->colour;
}

static int blockChanged(const Watch *watch)
{
    return blockHash(watch->x, watch->y, watch->w, watch->h) != watch->before;
}

static KeyCode keyCalled(const char *keyName)
{
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(keyName));
    if (!key)
        fprintf(stderr, "unknown key %s\n", keyName);
    return key;
}

/* Damage left from before the key must not count. */
static void forgetDamage(void)
{
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
    XDamageSubtract(display, damage, None, None);
}

/* Types the key at `start` and prints how long until `reached` holds (-1
 * after 3 s), then lets `period` pass from the key. */
static void timeKey(
    KeyCode key, double start, double period, int (*reached)(const Watch *), const Watch *watch)
{
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
    const double deadline = start + 3000;
    double took = -1;
    for (;;) {
        if (reached(watch)) {
            took = nowMs() - start;
            break;
        }
        if (!waitDamage(deadline))
            break;
    }
    printf("%.3f\n", took);
    fflush(stdout);
    sleepUntil(start + period);
}

static int switchColours(
    int x, int y, double period, const char *keyName, int count, char **colours)
{
    const KeyCode key = keyCalled(keyName);
    if (!key)
        return 2;
    for (int n = 0; n < count; ++n) {
        const Watch watch = { x, y, 1, 1, strtoul(colours[n], NULL, 16), 0 };
        forgetDamage();
        timeKey(key, nowMs(), period, colourShown, &watch);
    }
    return 0;
}

static int step(int x, int y, int w, int h, double period, const char *keyName, int count)
{
    const KeyCode key = keyCalled(keyName);
    if (!key)
        return 2;
    for (int n = 0; n < count; ++n) {
        forgetDamage();
        const Watch watch = { x, y, w, h, 0, blockHash(x, y, w, h) };
        timeKey(key, nowMs(), period, blockChanged, &watch);
    }
    return 0;
}

static int find(const char *colour)
{
    const unsigned long wanted = strtoul(colour, NULL, 16);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage *image = XGetImage(display, root, 0, 0, (unsigned)attributes.width,
        (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return 2;
    int left = attributes.width, top = attributes.height, right = -1, bottom = -1;
    for (int j = 0; j < attributes.height; ++j)
        for (int i = 0; i < attributes.width; ++i)
            if ((XGetPixel(image, i, j) & 0xffffff) == wanted) {
                left = i < left ? i : left;
                right = i > right ? i : right;
                top = j < top ? j : top;
                bottom = j > bottom ? j : bottom;
            }
    XDestroyImage(image);
    if (right < 0)
        return 1;
    printf("%d %d\n", (left + right) / 2, (top + bottom) / 2);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: see the head of screen-probe.c\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    root = DefaultRootWindow(display);
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    XSync(display, False);

    if (strcmp(argv[1], "changes") == 0 && argc == 7)
        return changes(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atof(argv[6]));
    if (strcmp(argv[1], "switch") == 0 && argc >= 6)
        return switchColours(
            atoi(argv[2]), atoi(argv[3]), atof(argv[4]), argv[5], argc - 6, argv + 6);
    if (strcmp(argv[1], "step") == 0 && argc == 9)
        return step(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atof(argv[6]),
            argv[7], atoi(argv[8]));
    if (strcmp(argv[1], "find") == 0)
        return find(argv[2]);
    fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
}

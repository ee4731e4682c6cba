/* What the standalone smoke test needs from the X server that no small command-line tool does
 * without a window manager running:
 *
 *   x11-window-tool wm-atoms
 *       Creates the atoms of the window-manager protocols (WM_PROTOCOLS, WM_DELETE_WINDOW,
 *       WM_TAKE_FOCUS, _NET_WM_PING), as a window manager has done before any program starts.
 *       The framework only looks these atoms up when it opens the display and, finding none on a
 *       bare virtual display, would not offer WM_DELETE_WINDOW at all. Run it before the program
 *       starts, on a server that does not reset when its last client leaves (Xvfb -noreset).
 *
 *   x11-window-tool close <window id>
 *       Asks the window's program to close the window the way a window manager's close button
 *       does: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Fails when the window does
 *       not take part in that protocol (then no close request would ever reach the program).
 *
 *   x11-window-tool shot <window id> <file.png> [x y width height]
 *       Writes what the window shows as a PNG file and prints the window's size and the number of
 *       different colours in the given part of it (the whole window when no part is given):
 *           size 1008x774 colours 4711
 *
 *   x11-window-tool look <file.png> <x> <y> <width> <height> <colours> [<box>...]
 *       Tells what a part of a picture (a screenshot taken before) shows, for a test to judge:
 *           palette 874
 *           ink 12,6,90,14 31,9 58x11 groups 7
 *       "palette" is how many of the part's pixels, per mille, are one of the given colours
 *       (RRGGBB,RRGGBB,...) give or take 8 in each channel (what a nearly opaque colour drawn over
 *       another leaves). For each box (x,y,width,height inside the part) "ink" gives the bounding
 *       box, inside the part, of the box's pixels unlike the box's left edge in their row (a
 *       text's extent on a plain or top-to-bottom shaded background, the box's left column clear
 *       of it) and the number of groups of columns with such pixels, separated by
 *       columns without (about one per letter of a text), or "none" when the box is all one
 *       colour. Needs no display.
 *
 * A window id may be given in decimal or hex (0x...), as xdotool and xwininfo print them. */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int xErrorSeen = 0;

static int noteXError (Display* display, XErrorEvent* error)
{
    char text[256];
    XGetErrorText (display, error->error_code, text, sizeof text);
    fprintf (stderr, "X error: %s\n", text);
    xErrorSeen = 1;
    return 0;
}

static int parseWindow (const char* text, Window* window)
{
    char* end = NULL;
    errno = 0;
    unsigned long value = strtoul (text, &end, 0);

    if (errno != 0 || end == text || *end != '\0' || value == 0)
    {
        fprintf (stderr, "not a window id: %s\n", text);
        return 0;
    }

    *window = (Window) value;
    return 1;
}

static int parseCount (const char* text, int* value)
{
    char* end = NULL;
    errno = 0;
    long parsed = strtol (text, &end, 10);

    if (errno != 0 || end == text || *end != '\0' || parsed < 0 || parsed > 100000)
    {
        fprintf (stderr, "not a pixel count: %s\n", text);
        return 0;
    }

    *value = (int) parsed;
    return 1;
}

static int createProtocolAtoms (Display* display)
{
    const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" };

    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    {
        if (XInternAtom (display, names[i], False) == None)
        {
            fprintf (stderr, "cannot create the atom %s\n", names[i]);
            return 1;
        }
    }

    XSync (display, False);
    return xErrorSeen ? 1 : 0;
}

static int sendCloseRequest (Display* display, Window window)
{
    Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);

    /* A program that never asked for WM_DELETE_WINDOW would ignore the message: say so instead
       of reporting a request that cannot arrive. */
    Atom* listed = NULL;
    int numListed = 0;
    int takesPart = 0;

    if (XGetWMProtocols (display, window, &listed, &numListed))
    {
        for (int i = 0; i < numListed; ++i)
            takesPart |= (listed[i] == deleteWindow);

        XFree (listed);
    }

    if (xErrorSeen)
        return 1;

    if (! takesPart)
    {
        fprintf (stderr, "window 0x%lx does not accept WM_DELETE_WINDOW\n", (unsigned long) window);
        return 1;
    }

    XEvent event;
    memset (&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;

    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    return xErrorSeen ? 1 : 0;
}

/* The visual's channel masks give where red, green and blue sit in a pixel value. */
static unsigned channelOf (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1ul) == 0)
        ++shift;

    unsigned long value = (pixel & mask) >> shift;
    unsigned long maximum = mask >> shift;
    return (unsigned) ((value * 255ul + maximum / 2) / maximum);
}

static int compareColours (const void* a, const void* b)
{
    uint32_t x = *(const uint32_t*) a, y = *(const uint32_t*) b;
    return (x > y) - (x < y);
}

static int writePng (const char* path, const unsigned char* rgb, int width, int height)
{
    FILE* file = fopen (path, "wb");

    if (file == NULL)
    {
        fprintf (stderr, "cannot write %s: %s\n", path, strerror (errno));
        return 0;
    }

    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct (png) : NULL;

    if (png == NULL || info == NULL || setjmp (png_jmpbuf (png)))
    {
        fprintf (stderr, "cannot encode %s\n", path);
        png_destroy_write_struct (&png, &info);
        fclose (file);
        return 0;
    }

    png_init_io (png, file);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8, PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);

    for (int y = 0; y < height; ++y)
        png_write_row (png, rgb + (size_t) y * (size_t) width * 3);

    png_write_end (png, NULL);
    png_destroy_write_struct (&png, &info);

    if (fclose (file) != 0)
    {
        fprintf (stderr, "cannot write %s: %s\n", path, strerror (errno));
        return 0;
    }

    return 1;
}

static int takeShot (Display* display, Window window, const char* path, int argc, char** argv)
{
    XWindowAttributes attributes;

    if (! XGetWindowAttributes (display, window, &attributes) || xErrorSeen)
    {
        fprintf (stderr, "no window 0x%lx\n", (unsigned long) window);
        return 1;
    }

    if (attributes.map_state != IsViewable)
    {
        fprintf (stderr, "window 0x%lx is not showing\n", (unsigned long) window);
        return 1;
    }

    const int width = attributes.width, height = attributes.height;
    int areaX = 0, areaY = 0, areaWidth = width, areaHeight = height;

    if (argc == 4)
    {
        if (! parseCount (argv[0], &areaX) || ! parseCount (argv[1], &areaY)
            || ! parseCount (argv[2], &areaWidth) || ! parseCount (argv[3], &areaHeight))
            return 2;

        if (areaWidth == 0 || areaHeight == 0 || areaX + areaWidth > width || areaY + areaHeight > height)
        {
            fprintf (stderr, "the part %d,%d %dx%d is not inside the %dx%d window\n",
                     areaX, areaY, areaWidth, areaHeight, width, height);
            return 1;
        }
    }

    XImage* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == NULL || xErrorSeen)
    {
        fprintf (stderr, "cannot read the pixels of window 0x%lx\n", (unsigned long) window);
        return 1;
    }

    unsigned char* rgb = malloc ((size_t) width * (size_t) height * 3);
    uint32_t* colours = malloc ((size_t) areaWidth * (size_t) areaHeight * sizeof (uint32_t));

    if (rgb == NULL || colours == NULL)
    {
        fprintf (stderr, "out of memory\n");
        free (rgb);
        free (colours);
        XDestroyImage (image);
        return 1;
    }

    size_t numColours = 0;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel (image, x, y);
            unsigned char* out = rgb + ((size_t) y * (size_t) width + (size_t) x) * 3;
            out[0] = (unsigned char) channelOf (pixel, attributes.visual->red_mask);
            out[1] = (unsigned char) channelOf (pixel, attributes.visual->green_mask);
            out[2] = (unsigned char) channelOf (pixel, attributes.visual->blue_mask);

            if (x >= areaX && x < areaX + areaWidth && y >= areaY && y < areaY + areaHeight)
                colours[numColours++] = ((uint32_t) out[0] << 16) | ((uint32_t) out[1] << 8) | out[2];
        }
    }

    XDestroyImage (image);

    qsort (colours, numColours, sizeof (uint32_t), compareColours);
    size_t distinct = numColours > 0 ? 1 : 0;

    for (size_t i = 1; i < numColours; ++i)
        distinct += (colours[i] != colours[i - 1]);

    free (colours);

    const int written = writePng (path, rgb, width, height);
    free (rgb);

    if (! written)
        return 1;

    printf ("size %dx%d colours %zu\n", width, height, distinct);
    return 0;
}

/* How far apart two colours may be and still count as the same palette colour. */
static const int paletteTolerance = 8;

/* How far from a box's commonest colour a pixel must be to count as ink (the sum over the
   channels): text edges blended into the background still count, noise of a few steps does not. */
static const int inkThreshold = 48;

static int parseColours (const char* text, uint32_t* colours, int maxColours)
{
    int count = 0;
    const char* p = text;

    while (*p != '\0' && count < maxColours)
    {
        char* end = NULL;
        unsigned long value = strtoul (p, &end, 16);

        if (end - p != 6 || (*end != ',' && *end != '\0'))
            break;

        colours[count++] = (uint32_t) value;
        p = *end == ',' ? end + 1 : end;
    }

    if (*p != '\0' || count == 0)
    {
        fprintf (stderr, "not a list of colours RRGGBB,RRGGBB,...: %s\n", text);
        return 0;
    }

    return count;
}

static int parseBox (const char* text, int box[4])
{
    char tail = 0;

    if (sscanf (text, "%d,%d,%d,%d%c", &box[0], &box[1], &box[2], &box[3], &tail) != 4
        || box[0] < 0 || box[1] < 0 || box[2] <= 0 || box[3] <= 0)
    {
        fprintf (stderr, "not a box x,y,width,height: %s\n", text);
        return 0;
    }

    return 1;
}

static int channelDistance (uint32_t a, uint32_t b, int shift)
{
    return abs ((int) ((a >> shift) & 0xffu) - (int) ((b >> shift) & 0xffu));
}

static int isNear (uint32_t a, uint32_t b)
{
    return channelDistance (a, b, 16) <= paletteTolerance && channelDistance (a, b, 8) <= paletteTolerance
        && channelDistance (a, b, 0) <= paletteTolerance;
}

static int isInk (uint32_t pixel, uint32_t background)
{
    return channelDistance (pixel, background, 16) + channelDistance (pixel, background, 8)
               + channelDistance (pixel, background, 0) > inkThreshold;
}

static int lookAtPicture (const char* path, int argc, char** argv)
{
    int part[4];
    uint32_t palette[64];

    if (! parseCount (argv[0], &part[0]) || ! parseCount (argv[1], &part[1]) || ! parseCount (argv[2], &part[2])
        || ! parseCount (argv[3], &part[3]))
        return 2;

    const int numColours = parseColours (argv[4], palette, (int) (sizeof palette / sizeof palette[0]));

    if (numColours == 0)
        return 2;

    png_image image;
    memset (&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;

    if (! png_image_begin_read_from_file (&image, path))
    {
        fprintf (stderr, "cannot read %s: %s\n", path, image.message);
        return 1;
    }

    image.format = PNG_FORMAT_RGB;
    const int width = (int) image.width, height = (int) image.height;
    unsigned char* rgb = malloc (PNG_IMAGE_SIZE (image));

    if (rgb == NULL || ! png_image_finish_read (&image, NULL, rgb, 0, NULL))
    {
        fprintf (stderr, "cannot read %s: %s\n", path, rgb == NULL ? "out of memory" : image.message);
        free (rgb);
        png_image_free (&image);
        return 1;
    }

    if (part[2] == 0 || part[3] == 0 || part[0] + part[2] > width || part[1] + part[3] > height)
    {
        fprintf (stderr, "the part %d,%d %dx%d is not inside the %dx%d picture\n", part[0], part[1], part[2], part[3],
                 width, height);
        free (rgb);
        return 1;
    }

#define PIXEL_AT(px, py) \
    ((uint32_t) rgb[((size_t) (py) * (size_t) width + (size_t) (px)) * 3] << 16 \
     | (uint32_t) rgb[((size_t) (py) * (size_t) width + (size_t) (px)) * 3 + 1] << 8 \
     | (uint32_t) rgb[((size_t) (py) * (size_t) width + (size_t) (px)) * 3 + 2])

    size_t inPalette = 0;

    for (int y = part[1]; y < part[1] + part[3]; ++y)
    {
        for (int x = part[0]; x < part[0] + part[2]; ++x)
        {
            const uint32_t pixel = PIXEL_AT (x, y);

            for (int i = 0; i < numColours; ++i)
            {
                if (isNear (pixel, palette[i]))
                {
                    ++inPalette;
                    break;
                }
            }
        }
    }

    printf ("palette %zu\n", inPalette * 1000u / ((size_t) part[2] * (size_t) part[3]));

    int result = 0;

    for (int b = 5; b < argc && result == 0; ++b)
    {
        int box[4];

        if (! parseBox (argv[b], box))
        {
            result = 2;
            break;
        }

        if (box[0] + box[2] > part[2] || box[1] + box[3] > part[3])
        {
            fprintf (stderr, "the box %s is not inside the %dx%d part\n", argv[b], part[2], part[3]);
            result = 1;
            break;
        }

        int left = box[2], top = box[3], right = -1, bottom = -1, groups = 0, previousColumnInked = 0;

        for (int x = 0; x < box[2]; ++x)
        {
            int columnInked = 0;

            for (int y = 0; y < box[3]; ++y)
            {
                if (isInk (PIXEL_AT (part[0] + box[0] + x, part[1] + box[1] + y), PIXEL_AT (part[0] + box[0], part[1] + box[1] + y)))
                {
                    columnInked = 1;
                    left = x < left ? x : left;
                    right = x > right ? x : right;
                    top = y < top ? y : top;
                    bottom = y > bottom ? y : bottom;
                }
            }

            groups += columnInked && ! previousColumnInked;
            previousColumnInked = columnInked;
        }

        if (right < 0)
            printf ("ink %s none\n", argv[b]);
        else
            printf ("ink %s %d,%d %dx%d groups %d\n", argv[b], box[0] + left, box[1] + top, right - left + 1,
                    bottom - top + 1, groups);
    }

#undef PIXEL_AT

    free (rgb);
    return result;
}

int main (int argc, char** argv)
{
    const char* usage = "usage: x11-window-tool wm-atoms\n"
                        "       x11-window-tool close <window>\n"
                        "       x11-window-tool shot <window> <file.png> [x y width height]\n"
                        "       x11-window-tool look <file.png> <x> <y> <width> <height> <colours> [<box>...]\n";

    const int isAtoms = argc == 2 && strcmp (argv[1], "wm-atoms") == 0;
    const int isClose = argc == 3 && strcmp (argv[1], "close") == 0;
    const int isShot = (argc == 4 || argc == 8) && strcmp (argv[1], "shot") == 0;
    const int isLook = argc >= 8 && strcmp (argv[1], "look") == 0;

    if (! isAtoms && ! isClose && ! isShot && ! isLook)
    {
        fputs (usage, stderr);
        return 2;
    }

    if (isLook)
        return lookAtPicture (argv[2], argc - 3, argv + 3);

    Window window = None;

    if (! isAtoms && ! parseWindow (argv[2], &window))
        return 2;

    Display* display = XOpenDisplay (NULL);

    if (display == NULL)
    {
        fprintf (stderr, "cannot open the X display\n");
        return 1;
    }

    XSetErrorHandler (noteXError);

    const int result = isAtoms ? createProtocolAtoms (display)
                     : isClose ? sendCloseRequest (display, window)
                               : takeShot (display, window, argv[3], argc - 4, argv + 4);

    XCloseDisplay (display);
    return result;
}

// Takes a picture of the standalone program's window from the X display and checks that it
// shows the panel: the black window margin, the artwork on the plate and a knob's value text.
// Usage: host_window_shot <window name> [picture.png]
#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int editorWidth = 965, editorHeight = 663;
const juce::Point<int> plateOrigin { 31, 73 };

int failures = 0;

void check (bool ok, const juce::String& what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAIL", what.toRawUTF8());
    if (! ok)
        ++failures;
}

juce::String describe (juce::Colour c) { return "#" + c.toDisplayString (false); }

// The first viewable window with this name, depth first.
::Window findWindow (Display* display, ::Window w, const char* name)
{
    // The framework writes WM_NAME as UTF8_STRING, which XFetchName does not return.
    XTextProperty title {};
    if (XGetWMName (display, w, &title) != 0 && title.value != nullptr)
    {
        const bool same = title.nitems == std::strlen (name)
                       && std::memcmp (title.value, name, title.nitems) == 0;
        XFree (title.value);
        XWindowAttributes a;
        if (same && XGetWindowAttributes (display, w, &a) != 0 && a.map_state == IsViewable)
            return w;
    }

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree (display, w, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findWindow (display, children[i], name);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

int shift (unsigned long mask)
{
    int s = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++s;
    }
    return s;
}

juce::Image capture (Display* display, ::Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes (display, w, &a);
    auto* x = XGetImage (display, w, 0, 0, (unsigned) a.width, (unsigned) a.height, AllPlanes, ZPixmap);
    if (x == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, a.width, a.height, false, juce::SoftwareImageType());
    const int rs = shift (x->red_mask), gs = shift (x->green_mask), bs = shift (x->blue_mask);
    for (int py = 0; py < a.height; ++py)
        for (int px = 0; px < a.width; ++px)
        {
            const auto p = XGetPixel (x, px, py);
            image.setPixelAt (px, py, juce::Colour ((juce::uint8) ((p & x->red_mask) >> rs),
                                                    (juce::uint8) ((p & x->green_mask) >> gs),
                                                    (juce::uint8) ((p & x->blue_mask) >> bs)));
        }
    XDestroyImage (x);
    return image;
}

// The artwork's colour under a plate point: the mean of the 2 x 2 artwork pixels it shows.
juce::Colour artworkAt (const juce::Image& art, juce::Point<int> platePoint)
{
    int r = 0, g = 0, b = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
        {
            const auto c = art.getPixelAt (platePoint.x * 2 + dx, platePoint.y * 2 + dy);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    return juce::Colour ((juce::uint8) (r / 4), (juce::uint8) (g / 4), (juce::uint8) (b / 4));
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

bool textWhite (juce::Colour c) { return c.getRed() >= 0xD8 && c.getGreen() >= 0xD8 && c.getBlue() >= 0xD8; }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf ("usage: %s <window name> [picture.png]\n", argv[0]);
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("FAIL: cannot open the X display\n");
        return 1;
    }

    const auto w = findWindow (display, DefaultRootWindow (display), argv[1]);
    if (w == 0)
    {
        std::printf ("FAIL: no viewable window \"%s\"\n", argv[1]);
        XCloseDisplay (display);
        return 1;
    }

    const auto shot = capture (display, w);
    XCloseDisplay (display);
    if (! shot.isValid())
    {
        std::printf ("FAIL: could not read the window's pixels\n");
        return 1;
    }

    if (argc > 2)
    {
        juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
        std::printf ("picture: %s (%d x %d)\n", file.getFullPathName().toRawUTF8(), shot.getWidth(), shot.getHeight());
    }

    if (shot.getWidth() < editorWidth || shot.getHeight() < editorHeight)
    {
        std::printf ("FAIL: the window is %d x %d, smaller than the editor's %d x %d\n", shot.getWidth(),
                     shot.getHeight(), editorWidth, editorHeight);
        return 1;
    }

    const auto art = juce::ImageFileFormat::loadFrom (juce::File (TINDERMOOR_ARTWORK));
    if (! art.isValid())
    {
        std::printf ("FAIL: cannot read the artwork %s\n", TINDERMOOR_ARTWORK);
        return 1;
    }

    // The standalone window puts the editor at its bottom, under its title bar and any
    // notification strip, inside an equal border on the left, right and bottom (0 or 1 pixel).
    const auto border = (shot.getWidth() - editorWidth) / 2;
    const juce::Point<int> editor { border, shot.getHeight() - border - editorHeight };
    const auto plate = editor + plateOrigin;

    const auto margin = shot.getPixelAt (editor.x + 15, editor.y + 300);
    check (margin == juce::Colours::black, "window margin at (15, 300) is black: " + describe (margin));

    // Plain artwork spots: the frame, the meter window right of the threshold marker, the
    // REPEATS panel below the knobs, the bottom frame.
    for (auto p : { juce::Point<int> (10, 300), juce::Point<int> (720, 64), juce::Point<int> (420, 240), juce::Point<int> (200, 548) })
    {
        const auto seen = shot.getPixelAt (plate.x + p.x, plate.y + p.y);
        const auto expected = artworkAt (art, p);
        check (near (seen, expected, 20), "plate " + p.toString() + " shows the artwork: " + describe (seen)
                                              + ", artwork " + describe (expected));
    }

    // The MIX value text, drawn in #EEEEEE in (70.25, 227.25, 132, 16) where the artwork is dark.
    int textPixels = 0, artPixels = 0;
    for (int y = 227; y < 244; ++y)
        for (int x = 70; x < 203; ++x)
        {
            textPixels += textWhite (shot.getPixelAt (plate.x + x, plate.y + y)) ? 1 : 0;
            artPixels += textWhite (artworkAt (art, { x, y })) ? 1 : 0;
        }
    check (artPixels == 0, "the artwork has no white under the MIX value text");
    check (textPixels >= 10, "the MIX value text is drawn: " + juce::String (textPixels) + " white pixels");

    return failures == 0 ? 0 : 1;
}

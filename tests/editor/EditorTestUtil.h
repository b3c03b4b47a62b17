#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace testsupport
{
// A mouse event as the framework would deliver it to `c`; `dragged` says whether the mouse
// moved since the press at `downPosition`.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, 1, dragged };
}

// A press where the mouse is now, left button unless said otherwise.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    return mouseEvent (c, position, mods, position);
}

// A transparent software image, so pixels can be read back exactly.
inline juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// The pixel that holds a point given in drawing units, for an image drawn at `scale`.
inline juce::Colour pixelAt (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x * scale), (int) std::floor (y * scale));
}

inline juce::Colour pixelAt (const juce::Image& image, float scale, juce::Point<float> p)
{
    return pixelAt (image, scale, p.x, p.y);
}

// Writes the image as <name>.png into $TINDERMOOR_RENDER_DIR, to look at by eye.
inline void saveRender (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::File (juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_RENDER_DIR", {}));
    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// The whole component with its children, drawn by the software renderer at `scale`.
inline juce::Image renderComponent (juce::Component& c, float scale)
{
    auto image = blankImage (juce::roundToInt (c.getWidth() * scale), juce::roundToInt (c.getHeight() * scale));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace testsupport

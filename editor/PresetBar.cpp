/*
 * Draws the preset strip and turns presses on it into callbacks. layout() recomputes the box and
 * its three zones from the current bounds each time zoneAt, boxScreenArea and paint run, so
 * hit-testing and drawing always match the size. Mouse moves keep hoverZone and the cursor up to
 * date, and paint reads hoverZone to light one zone. A press calls the callback of the zone under
 * it, and setPreset repaints only when the shown text changes.
 */
#include "PresetBar.h"

#include "Fonts.h"
#include "LookAndFeels.h"

namespace
{
// Component pixels. Two 32-pixel chevron zones leave 260 - 64 = 196 pixels for the name zone.
constexpr float boxWidth = 260.0f, boxHeight = 26.0f, chevronWidth = 32.0f, corner = 4.0f;
}

PresetBar::PresetBar()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Presets: click the name for the list, or use the arrows");
}

PresetBar::~PresetBar() = default;

// Recomputed wherever it is needed rather than cached in resized().
void PresetBar::layout()
{
    const auto b = getLocalBounds().toFloat();
    // The box is centred horizontally, and its bottom edge sits 1 pixel above the component's
    // bottom. For example, a width of 540 puts it at x = 270 - 130 = 140.
    box = { b.getX() + b.getWidth() * 0.5f - boxWidth * 0.5f, b.getY() + b.getHeight() - boxHeight - 1.0f,
            boxWidth, boxHeight };
    prevZone = { box.getX(), box.getY(), chevronWidth, boxHeight };
    nextZone = { box.getX() + boxWidth - chevronWidth, box.getY(), chevronWidth, boxHeight };
    nameZone = { box.getX() + chevronWidth, box.getY(), boxWidth - 2.0f * chevronWidth, boxHeight };
}

int PresetBar::zoneAt (juce::Point<float> position)
{
    // The zones are laid out first, so a press that comes before any paint still hits the right
    // zones.
    layout();

    // Half-open rectangles: a shared edge belongs to the zone on its right.
    if (prevZone.contains (position)) return 1;
    if (nextZone.contains (position)) return 2;
    if (nameZone.contains (position)) return 3;
    return 0;
}

juce::Rectangle<int> PresetBar::boxScreenArea()
{
    layout();
    // The float box goes to screen coordinates and is rounded outward, so the integer rectangle
    // covers all of it.
    return localAreaToGlobal (box).getSmallestIntegerContainer();
}

void PresetBar::setPreset (const juce::String& name, bool modified)
{
    auto newText = name.toUpperCase();

    if (modified)
        newText << " *";

    // The new text is compared after the capitals and marker are applied: setPreset ("Tinderkin",
    // false) while "TINDERKIN" is shown does not repaint.
    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

void PresetBar::mouseMove (const juce::MouseEvent& e)
{
    const auto z = zoneAt (e.position);
    // Zone 0 covers everything outside the box, including the caption, so only the box shows the
    // pointing hand.
    setMouseCursor (z != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // Repaints only when the zone changes, not on every move inside one zone.
    if (z != hoverZone)
    {
        hoverZone = z;
        repaint();
    }
}

void PresetBar::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // Clears the hover on leaving, so no zone stays lit after the pointer has gone.
    if (hoverZone != 0)
    {
        hoverZone = 0;
        repaint();
    }
}

void PresetBar::mouseDown (const juce::MouseEvent& e)
{
    // Any button, on the press.
    switch (zoneAt (e.position))
    {
        // Each callback is optional; a press on a zone whose callback is unset does nothing.
        case 1: if (onPrevious) onPrevious(); break;
        case 2: if (onNext) onNext(); break;
        case 3: if (onOpenList) onOpenList(); break;
        default: break;
    }
}

void PresetBar::drawChevron (juce::Graphics& g, juce::Rectangle<float> area, bool pointsLeft, bool hot)
{
    const auto cx = area.getX() + area.getWidth() * 0.5f;
    const auto cy = area.getY() + area.getHeight() * 0.5f;
    // The tip lies at cx - dx and the arms at cx + dx, so a left chevron is 3 pixels wide and 9
    // tall with its tip on the left.
    const auto dx = pointsLeft ? 1.5f : -1.5f;

    juce::Path p;
    p.startNewSubPath (cx + dx, cy - 4.5f);
    p.lineTo (cx - dx, cy);
    p.lineTo (cx + dx, cy + 4.5f);

    g.setColour (uiCream.withAlpha (hot ? 1.0f : 0.8f));
    g.strokePath (p, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PresetBar::paint (juce::Graphics& g)
{
    layout();

    g.setColour (uiCream.withAlpha (0.42f));
    g.setFont (uiFont (7.5f, 0.25f));
    // The caption fills the space above the box, ending 2.5 pixels over it; jmax keeps the height
    // at zero rather than negative when the box reaches the top.
    g.drawText ("PRESET", juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), juce::jmax (0.0f, box.getY() - 2.5f)),
                juce::Justification::centredBottom, true);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (box, corner);

    if (hoverZone != 0)
    {
        // Only the outer corners of the hover fill are rounded: the left ones for previous, the
        // right ones for next, none for the name.
        const auto zone = hoverZone == 1 ? prevZone : hoverZone == 2 ? nextZone : nameZone;
        const auto left = hoverZone == 1, right = hoverZone == 2;
        juce::Path fill;
        fill.addRoundedRectangle (zone.getX(), zone.getY(), zone.getWidth(), zone.getHeight(), corner, corner,
                                  left, right, left, right);
        g.setColour (uiCream.withAlpha (0.06f));
        g.fillPath (fill);
    }

    g.setColour (uiCream.withAlpha (0.32f));
    // Inset by half a pixel so the 1-pixel stroke lands on whole pixels inside the box.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (0.0f, boxWidth - 1.0f),
                            juce::jmax (0.0f, boxHeight - 1.0f), corner, 1.0f);
    // The two dividers are centred on the boundaries between the chevrons and the name zone.
    g.fillRect (prevZone.getRight() - 0.5f, box.getY() + 1.0f, 1.0f, box.getHeight() - 2.0f);
    g.fillRect (nextZone.getX() - 0.5f, box.getY() + 1.0f, 1.0f, box.getHeight() - 2.0f);

    drawChevron (g, prevZone, true, hoverZone == 1);
    drawChevron (g, nextZone, false, hoverZone == 2);

    // A long name is drawn smaller, never cut.
    auto font = uiFont (12.0f, 0.12f);
    auto textWidth = glyphStringBounds (font, text).getWidth();
    // The room left is 196 - 30 = 166 pixels: 16 of padding, 6 for the triangle, 8 for the gap. A
    // 200-pixel name gets a font of 12 * 166 / 200 = 9.96, and its width is then taken as exactly
    // 166.
    const auto room = nameZone.getWidth() - 16.0f - 6.0f - 8.0f;

    if (textWidth > room)
    {
        font = uiFont (12.0f * room / textWidth, 0.12f);
        textWidth = room;
    }

    const auto nameHot = hoverZone == 3;
    // The text, the 8-pixel gap and the 6-pixel triangle are centred as one group in the name
    // zone.
    const auto start = nameZone.getCentreX() - (textWidth + 8.0f + 6.0f) * 0.5f;
    g.setColour (uiCream.withAlpha (nameHot ? 1.0f : 0.91f));
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (start - 4.0f, nameZone.getY() + 1.0f, textWidth + 8.0f, nameZone.getHeight()),
                juce::Justification::centred, false);

    // The downward triangle starts 8 pixels after the text's width. It is 6 wide and 3.6 tall,
    // with its top 1.5 pixels above the zone's centre line.
    const auto l = start + textWidth + 8.0f;
    const auto t = nameZone.getCentreY() - 1.5f;
    juce::Path triangle;
    triangle.addTriangle (l, t, l + 6.0f, t, l + 3.0f, t + 3.6f);
    g.setColour (uiCream.withAlpha (nameHot ? 0.95f : 0.7f));
    g.fillPath (triangle);
}

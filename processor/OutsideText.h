#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>
#include <optional>

// Text that comes from outside (a host's saved state, a preset file someone shared) is
// checked here before JUCE's XML and number readers see it: those readers hang, read past
// their buffer or overflow on some inputs, and Debian's JUCE cannot be patched.
namespace outsidetext
{
// True when the bytes are one XML document that JUCE's parser reads safely and completely:
// valid UTF-8 without NUL bytes; an optional leading XML declaration; one root element whose
// elements all close, with quoted attributes, text, comments and CDATA sections; references
// only to the five predefined entities and to numbered characters; and nothing after the
// root but white space and comments. Refused as well: any other processing instruction,
// DOCTYPE and entity declarations, names outside [A-Za-z0-9_:.-] and nesting deeper than
// `maxDepth` (the parser recurses per level and runs out of stack).
bool isReadableXml (const char* data, size_t size);

constexpr int maxDepth = 32;

// The element of a block in the framework's binary XML form (magic number, text length,
// text, zero byte), or null when the block is no such form, announces more text than it
// holds, or its text is refused by isReadableXml.
std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes);

// The document element of a file read as UTF-8 text (a leading byte-order mark is skipped),
// or null when the file cannot be read or its text is refused by isReadableXml.
std::unique_ptr<juce::XmlElement> xmlFromFile (const juce::File& file);

// The number at the start of a text (after white space), as JUCE's reader reads it: an
// optional sign, decimal digits with an optional point and an optional exponent ("0.5",
// "-12", "1.0e-05"; "120 BPM" reads 120), or an infinity ("inf", "Infinite"). Empty when
// the text starts with no such number ("nan", "LP 25%"), or when the number is longer than
// `maxNumberLength` characters or its exponent beyond +-9999. Values beyond the float range,
// infinities included, are limited to it, so every result converts to a finite float.
std::optional<double> readNumber (const juce::String& text);

constexpr int maxNumberLength = 64;
} // namespace outsidetext

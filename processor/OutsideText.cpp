#include "OutsideText.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace outsidetext
{
namespace
{
// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) and no NUL:
// JUCE's reader steps over a sequence by its lead byte alone, so a cut sequence at the end
// carries it past the terminator.
bool isValidUtf8 (const unsigned char* p, size_t size)
{
    const auto* end = p + size;

    while (p < end)
    {
        const unsigned c = *p++;
        if (c == 0)
            return false;
        if (c < 0x80)
            continue;

        int extra = 0;
        unsigned low = 0x80, high = 0xbf; // allowed range of the second byte

        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
        {
            extra = 2;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            extra = 3;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        }
        else
            return false;

        if (end - p < extra || *p < low || *p > high)
            return false;
        for (int i = 0; i < extra; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;
        p += extra;
    }
    return true;
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters JUCE's parser takes into a tag or attribute name.
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
           || c == '.' || c == '-';
}

class Scanner
{
public:
    Scanner (const char* begin, size_t size) : p (begin), end (begin + size) {}

    bool document()
    {
        skipSpace();
        if (lookingAt ("<?xml") && end - p > 5 && isSpace (p[5]) && ! declaration())
            return false;
        if (! misc() || ! element())
            return false;
        return misc() && p == end;
    }

private:
    const char* p;
    const char* const end;

    bool lookingAt (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    // Moves past the next occurrence of the terminator; false when there is none.
    bool skipPast (const char* terminator)
    {
        const std::string_view rest (p, (size_t) (end - p));
        const auto at = rest.find (terminator);
        if (at == std::string_view::npos)
            return false;
        p += at + std::strlen (terminator);
        return true;
    }

    bool declaration()
    {
        const auto* start = p;
        if (! skipPast ("?>"))
            return false;
        return std::string_view (start, (size_t) (p - start)).find_first_of ("<>", 1) == (size_t) (p - start) - 1;
    }

    // White space and comments, between the declaration, the root and the end.
    bool misc()
    {
        for (;;)
        {
            skipSpace();
            if (! lookingAt ("<!--"))
                return true;
            p += 4;
            if (! skipPast ("-->"))
                return false;
        }
    }

    bool name (std::string_view& out)
    {
        const auto* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        if (p == start)
            return false;

        out = std::string_view (start, (size_t) (p - start));
        return true;
    }

    // At '&': one of the five predefined entities or a numbered character. JUCE would look
    // anything else up in a DOCTYPE, and steps past the end of a number that is cut off.
    bool reference()
    {
        ++p;
        for (const char* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (lookingAt (entity))
            {
                p += std::strlen (entity);
                return true;
            }
        }

        if (p == end || *p != '#')
            return false;
        ++p;

        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        uint32_t code = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits)
        {
            const char c = *p;
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || digits >= (hex ? 6 : 7))
                return false;
            code = code * (hex ? 16u : 10u) + (uint32_t) d;
        }

        if (p == end || digits == 0)
            return false;
        ++p;

        // Every code JUCE's own writer can produce for a character of a string (below 2^21).
        return code != 0 && code < 0x200000;
    }

    bool attributeValue()
    {
        const char quote = *p++;
        while (p < end && *p != quote)
        {
            if (*p == '<')
                return false;
            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
                ++p;
        }
        if (p == end)
            return false;
        ++p;
        return true;
    }

    // An element's start tag, from its '<'; sets isEmpty for "/>".
    bool startTag (std::string_view& tag, bool& isEmpty)
    {
        ++p;
        if (! name (tag))
            return false;

        for (;;)
        {
            skipSpace();
            if (lookingAt ("/>"))
            {
                p += 2;
                isEmpty = true;
                return true;
            }
            if (lookingAt (">"))
            {
                ++p;
                isEmpty = false;
                return true;
            }

            std::string_view attribute;
            if (! name (attribute))
                return false;
            skipSpace();
            if (! lookingAt ("="))
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\'') || ! attributeValue())
                return false;
        }
    }

    // The root element with everything inside it, without recursion.
    bool element()
    {
        if (! lookingAt ("<"))
            return false;

        std::vector<std::string_view> open;
        std::string_view tag;
        bool isEmpty = false;
        if (! startTag (tag, isEmpty))
            return false;
        if (isEmpty)
            return true;
        open.push_back (tag);

        while (! open.empty())
        {
            if (p == end)
                return false;

            if (*p == '&')
            {
                if (! reference())
                    return false;
                continue;
            }
            if (*p != '<')
            {
                ++p;
                continue;
            }

            if (lookingAt ("</"))
            {
                p += 2;
                std::string_view closing;
                if (! name (closing) || closing != open.back())
                    return false;
                skipSpace();
                if (! lookingAt (">"))
                    return false;
                ++p;
                open.pop_back();
            }
            else if (lookingAt ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (lookingAt ("<![CDATA["))
            {
                p += 9;
                if (! skipPast ("]]>"))
                    return false;
            }
            else
            {
                // A child element; processing instructions and declarations end up here too
                // and are refused as names.
                if (! startTag (tag, isEmpty))
                    return false;
                if (! isEmpty)
                {
                    if ((int) open.size() >= maxDepth)
                        return false;
                    open.push_back (tag);
                }
            }
        }
        return true;
    }
};

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

bool isReadableXml (const char* data, size_t size)
{
    if (data == nullptr || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (data), size))
        return false;
    return Scanner (data, size).document();
}

std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes)
{
    // The framework's form: 0x21324356, the text length L, L bytes of text, a zero byte.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0 || length > sizeInBytes - 8)
        return {};

    if (! isReadableXml (static_cast<const char*> (data) + 8, (size_t) length))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

std::unique_ptr<juce::XmlElement> xmlFromFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size > (size_t) std::numeric_limits<int>::max())
        return {};
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    if (! isReadableXml (text, size))
        return {};
    return juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) size));
}

std::optional<double> readNumber (const juce::String& text)
{
    auto t = text.getCharPointer();
    while (t.isNotEmpty() && (*t == ' ' || *t == '\t' || *t == '\r' || *t == '\n'))
        ++t;

    // Measure the number the way JUCE's reader takes it: an exponent without digits is
    // not part of it.
    const auto start = t;
    const bool negative = *t == '-';
    if (*t == '+' || *t == '-')
        ++t;

    if ((*t == 'i' || *t == 'I') && (t[1] == 'n' || t[1] == 'N') && (t[2] == 'f' || t[2] == 'F'))
        return negative ? -FLT_MAX : FLT_MAX;

    int mantissaDigits = 0;
    while (isDigit (*t))
        ++t, ++mantissaDigits;
    if (*t == '.')
    {
        ++t;
        while (isDigit (*t))
            ++t, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return {};

    auto afterMantissa = t;
    if (*t == 'e' || *t == 'E')
    {
        ++t;
        if (*t == '+' || *t == '-')
            ++t;

        if (isDigit (*t))
        {
            // JUCE accumulates the exponent in an int without a bound.
            int exponentDigits = 0;
            while (*t == '0')
                ++t;
            while (isDigit (*t))
                ++t, ++exponentDigits;
            if (exponentDigits > 4)
                return {};
            afterMantissa = t;
        }
    }

    const auto length = (int) (afterMantissa.getAddress() - start.getAddress());
    if (length > maxNumberLength)
        return {};

    const auto value = juce::String (start, afterMantissa).getDoubleValue();
    return juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, value);
}
} // namespace outsidetext

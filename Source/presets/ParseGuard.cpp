#include "ParseGuard.h"

#include <vector>

namespace quorvane::presets
{
namespace
{
// The digits JUCE's number readers take as digits: ASCII only.
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Wider than any number JUCE writes (a float with 15 decimals), narrower than an int64.
constexpr int maxIntegerDigits = 18;

// Wider than any double's exponent, narrower than an int.
constexpr int maxExponentDigits = 9;

// Every multi-byte sequence complete. JUCE's UTF-8 pointer steps over the continuation bytes a
// lead byte promises without looking at them, so a broken sequence just before the end makes it
// (and the scanners below) step past the terminator; JUCE also reads such bytes as one thing
// when it reads a number and as another when it writes the text back.
bool isWellFormedUtf8 (const juce::String& text)
{
    for (auto* s = reinterpret_cast<const juce::uint8*> (text.toRawUTF8()); *s != 0;)
    {
        const auto lead = *s++;
        const int continuations = lead < 0x80                  ? 0
                                  : lead >= 0xc2 && lead <= 0xdf ? 1
                                  : lead >= 0xe0 && lead <= 0xef ? 2
                                  : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                                 : -1;
        if (continuations < 0)
            return false;

        for (int i = 0; i < continuations; ++i, ++s)
            if ((*s & 0xc0) != 0x80)
                return false;
    }
    return true;
}
} // namespace

bool numberTextIsReadable (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); )
    {
        const auto c = p.getAndAdvance();
        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0;
        for (; isAsciiDigit (*p); ++p)
            if (++digits > maxExponentDigits)
                return false;
    }
    return true;
}

bool jsonIsShallowAndReadable (const juce::String& text, int maxDepth)
{
    if (! isWellFormedUtf8 (text))
        return false;

    // Per open level, the commas seen so far in an object; -1 in an array, whose length costs
    // the reader only linear time.
    std::vector<int> levels;
    juce::juce_wchar quote = 0;
    juce::juce_wchar previous = 0;
    int digitRun = 0;
    enum class NumberPart { integer, fraction, exponent } part = NumberPart::integer;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); )
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;
                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
            continue;
        }

        // A fraction's digits are never added up; an integer's go into an int64, an exponent's
        // into an int.
        if (isAsciiDigit (c))
        {
            if (part != NumberPart::fraction
                && ++digitRun > (part == NumberPart::exponent ? maxExponentDigits : maxIntegerDigits))
                return false;
            continue;
        }
        digitRun = 0;

        if (c == '.')
            part = NumberPart::fraction;
        else if (c == 'e' || c == 'E')
            part = NumberPart::exponent;
        else if (! ((c == '+' || c == '-') && (previous == 'e' || previous == 'E')))
            part = NumberPart::integer;
        previous = c;

        if (c == '-' && ! isAsciiDigit (*p.findEndOfWhitespace()))
            return false;

        // JUCE's reader accepts single-quoted strings too.
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{' || c == '[')
        {
            if ((int) levels.size() == maxDepth)
                return false;
            levels.push_back (c == '{' ? 0 : -1);
        }
        else if ((c == '}' || c == ']') && ! levels.empty())
        {
            levels.pop_back();   // a closer the reader does not accept stops it before it nests any further
        }
        else if (c == ',' && ! levels.empty() && levels.back() >= 0 && ++levels.back() == maxObjectMembers)
        {
            return false;
        }
    }

    return true;
}

namespace
{
// The characters of tag and attribute names, as JUCE's XML reader takes them.
bool isXmlNameChar (juce::juce_wchar c)
{
    if (c < 128)
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';

    return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
}

struct XmlScanner
{
    juce::String::CharPointerType p;
    int maxDepth;
    int depth = 0;

    bool startsWith (const char* s) const
    {
        auto q = p;
        for (; *s != 0; ++s, ++q)
            if (*q != (juce::juce_wchar) (unsigned char) *s)
                return false;
        return true;
    }

    bool skipPast (const char* terminator)
    {
        const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (index < 0)
            return false;
        p += index + (int) strlen (terminator);
        return true;
    }

    void skipWhitespace() { p = p.findEndOfWhitespace(); }

    bool skipName()
    {
        const auto start = p;
        while (isXmlNameChar (*p))
            ++p;
        return p != start;
    }

    // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#10;", "&#x1F;": the only entities JUCE writes.
    bool skipEntity()
    {
        ++p;   // '&'
        if (*p == '#')
        {
            ++p;
            const bool hex = (*p == 'x' || *p == 'X');
            if (hex)
                ++p;
            int digits = 0;
            while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : juce::CharacterFunctions::isDigit (*p))
            {
                ++p;
                if (++digits > 8)
                    return false;
            }
            if (digits == 0 || *p != ';')
                return false;
            ++p;
            return true;
        }

        for (auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                p += (int) strlen (name);
                return true;
            }
        }
        return false;
    }

    bool skipQuoted()
    {
        const auto quote = p.getAndAdvance();
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;
            if (c == quote)
            {
                ++p;
                return true;
            }
            if (c == '&')
            {
                if (! skipEntity())
                    return false;
                continue;
            }
            ++p;
        }
    }

    bool openTag()
    {
        ++p;   // '<'
        if (! skipName())
            return false;

        juce::StringArray attributeNames;
        for (;;)
        {
            skipWhitespace();
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                return ++depth <= maxDepth;
            }
            const auto nameStart = p;
            if (! skipName())
                return false;

            // JUCE keeps both copies of a repeated attribute and the state tree reads the first,
            // so such a document would not come back the same from the next save.
            const juce::String attributeName (nameStart, p);
            if (attributeNames.contains (attributeName) || attributeNames.size() == maxAttributesPerElement)
                return false;
            attributeNames.add (attributeName);

            skipWhitespace();
            if (*p != '=')
                return false;
            ++p;
            skipWhitespace();
            if (*p != '"' && *p != '\'')
                return false;
            if (! skipQuoted())
                return false;
        }
    }

    bool closeTag()
    {
        p += 2;   // "</"
        if (! skipName())
            return false;
        skipWhitespace();
        if (*p != '>')
            return false;
        ++p;
        return --depth >= 0;
    }

    bool run()
    {
        while (! p.isEmpty())
        {
            const auto c = *p;

            if (c == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else if (c != '<')
            {
                ++p;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return false;   // DOCTYPE and other declarations
            }
            else if (startsWith ("</"))
            {
                if (! closeTag())
                    return false;
            }
            else if (! openTag())
            {
                return false;
            }
        }
        return true;
    }
};
} // namespace

bool xmlIsPlainAndShallow (const juce::String& text, int maxDepth)
{
    if (! isWellFormedUtf8 (text))
        return false;

    XmlScanner scanner { text.getCharPointer(), maxDepth };
    return scanner.run();
}
} // namespace quorvane::presets

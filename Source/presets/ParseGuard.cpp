/*
 * Pre-scans preset text before it reaches JUCE's JSON or XML readers. It rejects documents that
 * nest too deeply, that carry overlong whole-number or exponent digit runs, or that use XML beyond
 * elements, quoted attributes, text, entities, comments, CDATA and processing instructions. The
 * JSON checks share one walker that skips string contents, so brackets and digits inside strings
 * never count, and each check keeps only a small running state in its lambda. The XML check is one
 * forward pass of XmlScanner that stops at the first construct it does not accept.
 */
#include "ParseGuard.h"

#include <utility>

namespace quorvane::presets
{
namespace
{
// Calls visit (c, previous) for each character of the JSON text outside strings, with the
// character before it outside strings (0 at the start or right after a string); stops when
// visit returns false, and returns what the last call returned.
template <typename Visit>
bool visitOutsideJsonStrings (const juce::String& text, Visit&& visit)
{
    juce::juce_wchar quote = 0, previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            // An escape inside a string consumes the next character as well, so an escaped quote
            // does not end the string. A backslash at the very end stops the walk and returns
            // true.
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

        // JUCE's reader accepts single-quoted strings too.
        if (c == '"' || c == '\'')
        {
            quote = c;
            // After a string, the next visited character sees 0 as its predecessor, so a digit
            // right after a string starts a whole-number run.
            previous = 0;
            continue;
        }

        if (! visit (c, previous))
            return false;
        previous = c;
    }

    return true;
}

bool isExponentMark (juce::juce_wchar c) { return c == 'e' || c == 'E'; }
} // namespace

bool jsonNestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;

    return visitOutsideJsonStrings (text, [&] (juce::juce_wchar c, juce::juce_wchar)
    {
        // For example, with maxDepth 2, "[[[" fails at the third opener while "[[]][[]]" passes,
        // because each closer gives a level back.
        if (c == '{' || c == '[')
            return ++depth <= maxDepth;

        if ((c == '}' || c == ']') && depth > 0)
            --depth;   // a closer the reader does not accept stops it before it nests any further
        return true;
    });
}

bool jsonNumbersWithinReach (const juce::String& text)
{
    enum class Run { none, whole, fraction, exponent };
    auto run = Run::none;
    int digits = 0;
    juce::juce_wchar beforePrevious = 0;

    return visitOutsideJsonStrings (text, [&] (juce::juce_wchar c, juce::juce_wchar previous)
    {
        // After the exchange, before holds the character two places back, which lets a sign be
        // tied to an exponent mark. In "1e-400", the 4 sees previous '-' and before 'e', so that
        // run is counted as an exponent.
        const auto before = std::exchange (beforePrevious, previous);

        if (! juce::CharacterFunctions::isDigit (c))
        {
            run = Run::none;
            return true;
        }

        // A run's kind is fixed by the character before its first digit. Any non-digit ends the
        // run, so "12.5" is a whole run of two digits followed by a fraction run.
        if (run == Run::none)
        {
            digits = 0;
            if (previous == '.')
                run = Run::fraction;
            else if (isExponentMark (previous) || ((previous == '+' || previous == '-') && isExponentMark (before)))
                run = Run::exponent;
            else
                run = Run::whole;
        }

        ++digits;
        // Fraction digits are never limited. A whole or exponent run fails on the first digit past
        // its limit.
        return run == Run::fraction
            || digits <= (run == Run::exponent ? maxExponentDigits : maxWholeNumberDigits);
    });
}

bool jsonIsSafeToRead (const juce::String& text)
{
    return jsonNestingWithin (text) && jsonNumbersWithinReach (text);
}

bool numberTextWithinReach (const juce::String& text)
{
    // Only the exponent is limited here. A text with no exponent mark passes whatever it holds,
    // and so does the mantissa however many digits or dots it has.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;
    while (juce::CharacterFunctions::isDigit (*p) || *p == '.')
        ++p;
    if (! isExponentMark (*p))
        return true;

    ++p;
    if (*p == '-' || *p == '+')
        ++p;

    int digits = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        ++p;
        if (++digits > maxExponentDigits)
            return false;
    }
    return true;
}

namespace
{
// The characters of tag and attribute names, as JUCE's XML reader takes them.
bool isXmlNameChar (juce::juce_wchar c)
{
    // ASCII letters, digits and the four marks are name characters. Codes 128 to 159 are never
    // name characters, and from 160 up only letters and digits are.
    if (c < 128)
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';

    return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
}

// p is the cursor over the text and moves only forwards. depth counts the elements that are open,
// and it rises only on a tag closed by '>'.
struct XmlScanner
{
    juce::String::CharPointerType p;
    int maxDepth;
    int depth = 0;

    // This compares without moving p. The text's terminating zero never equals a character of s,
    // so the comparison cannot run past the end.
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
        // An unterminated comment, CDATA section or instruction fails the whole scan rather than
        // running to the end of the text.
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
            // More than 8 digits fails, as does a reference with no digits or no closing ';'. For
            // example, "&#x;" and "&#12" are both rejected.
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
        // Any other '&', whether a bare ampersand or an unknown name such as "&nbsp;", rejects the
        // document.
        return false;
    }

    bool skipQuoted()
    {
        const auto quote = p.getAndAdvance();
        for (;;)
        {
            const auto c = *p;
            // Reaching the end inside a quoted value fails the scan.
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
            // A self-closing tag leaves depth unchanged, so it never counts against the limit.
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
            // Names are compared exactly, so "a" and "A" count as different attributes.
            if (attributeNames.contains (attributeName))
                return false;
            attributeNames.add (attributeName);

            skipWhitespace();
            // Every attribute must have an '=' and a quoted value. A bare attribute such as "<a
            // b>" is rejected.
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
        // The closing name is not matched against the opener, and only the count is kept. A closer
        // with no open element drives depth below 0 and fails.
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

            // Entities in text are checked the same way as those inside attribute values.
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
                // The longer "<!" prefixes are tested before the bare "<!" case, so comments and
                // CDATA are skipped rather than rejected as declarations.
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
                // "</" is tested before the fall-through to openTag, which would otherwise read
                // the '/' as the start of a bad name.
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
    // depth starts at 0, so maxDepth is the number of elements that may be open at once.
    XmlScanner scanner { text.getCharPointer(), maxDepth };
    return scanner.run();
}
} // namespace quorvane::presets

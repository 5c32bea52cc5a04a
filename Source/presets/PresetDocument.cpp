/*
 * Builds and reads preset documents. Parameter values become a single-line JSON text, and text is
 * handed to JUCE's JSON reader only after the ParseGuard checks pass. Each value read back becomes
 * a float only when it is finite and within float's range.
 */
#include "PresetDocument.h"
#include "ParseGuard.h"

#include <cmath>
#include <limits>

namespace quorvane::presets
{
juce::var createParametersObject (const juce::AudioProcessor& processor)
{
    auto* parameters = new juce::DynamicObject();
    // The var takes a reference to the new object at once, so the object lives as long as the
    // returned var does.
    juce::var result (parameters);

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters->setProperty (ranged->getParameterID(), (double) ranged->getValue());

    return result;
}

juce::String toPresetText (const juce::var& document)
{
    return juce::JSON::toString (document, juce::JSON::FormatOptions {}
                                               .withSpacing (juce::JSON::Spacing::singleLine)
                                               .withEncoding (juce::JSON::Encoding::utf8)
                                               .withMaxDecimalPlaces (15)
                                               .withIndentLevel (0));
}

juce::var parsePresetText (const juce::String& text)
{
    // The guard runs before parsing because JUCE's reader would recurse or overflow on the text it
    // turns away.
    if (! jsonIsSafeToRead (text))
        return {};

    return juce::JSON::parse (text);
}

juce::var readPresetFile (const juce::File& file)
{
    return parsePresetText (file.loadFileAsString());
}

std::optional<float> toFiniteFloat (const juce::var& value)
{
    // juce::var reads a string as a number, so the string is checked before the cast reads it.
    if (value.isString() && ! numberTextWithinReach (value.toString()))
        return std::nullopt;

    const auto number = (double) value;

    // A double such as 1e39 is finite but above float's largest value, so it is refused before the
    // narrowing cast.
    if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) number;
}
} // namespace quorvane::presets

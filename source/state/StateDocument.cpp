#include "state/StateDocument.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "state/ParameterTables.h"

namespace tessaline
{
namespace
{
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

/** Room kept below maxDocumentBytes for what a save adds to a state that was read: the
    parameters a document lacked, the preset properties, a long path made of escaped characters. */
constexpr std::size_t writeHeadroomBytes = 64u * 1024u;

bool isAsciiSpace (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

/** The framework's XML name characters, ASCII only: a name with any other character is refused
    rather than guessed at. */
bool isNameCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c)
        || c == '_' || c == '-' || c == ':' || c == '.';
}

int hexDigitValue (char c) noexcept
{
    if (isDigit (c))
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

bool startsWith (const char* text, const char* prefix) noexcept
{
    return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
}

bool startsWithIgnoringCase (const char* text, const char* prefix) noexcept
{
    for (; *prefix != 0; ++text, ++prefix)
    {
        const auto lower = [] (char c) { return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c; };

        if (lower (*text) != *prefix)
            return false;
    }

    return true;
}

/** A flat pass over a document that follows the framework's reader closely enough to know every
    element start it would recurse into, and refuses whatever it does not plainly understand. */
class DocumentScan
{
public:
    explicit DocumentScan (const char* documentText) : text (documentText) {}

    bool run()
    {
        if (std::strlen (text) > maxDocumentBytes)
            return false;

        // Before the root: spaces, comments and processing instructions (the header is one).
        for (;;)
        {
            skipSpaces();

            if (startsWith (text + pos, "<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith (text + pos, "<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                break;
            }
        }

        // A document type declaration would bring entity definitions; ours never has one.
        if (text[pos] != '<' || ! isNameCharacter (text[pos + 1]))
            return false;

        for (;;)
        {
            // At the '<' of a start tag.
            ++pos;

            if (++depth > maxDocumentDepth)
                return false;

            while (isNameCharacter (text[pos]))
                ++pos;

            bool closed = false;

            if (! scanAttributes (closed))
                return false;

            if (closed && --depth == 0)
                return true;

            // Content up to the next start tag; end tags on the way close elements.
            for (;;)
            {
                const auto c = text[pos];

                if (c == 0)
                    return false;

                if (c == '&')
                {
                    if (! scanReference())
                        return false;

                    continue;
                }

                if (c != '<')
                {
                    ++pos;
                    continue;
                }

                const auto* here = text + pos;

                if (startsWith (here, "<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else if (startsWith (here, "<![CDATA["))
                {
                    if (! skipPast (9, "]]>"))
                        return false;
                }
                else if (startsWith (here, "<?"))
                {
                    if (! skipPast (2, "?>"))
                        return false;
                }
                else if (here[1] == '/')
                {
                    // The framework closes the current element at any end tag, whatever its name.
                    if (! skipPast (2, ">"))
                        return false;

                    if (--depth == 0)
                        return true;
                }
                else if (isNameCharacter (here[1]))
                {
                    break;
                }
                else
                {
                    return false;
                }
            }
        }
    }

private:
    void skipSpaces() noexcept
    {
        while (isAsciiSpace (text[pos]))
            ++pos;
    }

    /** Moves past the first `terminator` found after skipping `offset` characters. */
    bool skipPast (std::size_t offset, const char* terminator) noexcept
    {
        const auto* found = std::strstr (text + pos + offset, terminator);

        if (found == nullptr)
            return false;

        pos = (std::size_t) (found - text) + std::strlen (terminator);
        return true;
    }

    /** After the tag name: attributes up to "/>" (closed) or ">". */
    bool scanAttributes (bool& closed)
    {
        names.clear();

        for (;;)
        {
            skipSpaces();
            const auto c = text[pos];

            if (c == '/' && text[pos + 1] == '>')
            {
                pos += 2;
                closed = true;
                return true;
            }

            if (c == '>')
            {
                ++pos;
                return true;
            }

            if (! isNameCharacter (c))
                return false;

            const auto nameStart = pos;

            while (isNameCharacter (text[pos]))
                ++pos;

            // The framework turns an attribute "base64:x" into the property x, so the two would
            // collide in the tree just as a repeated name would.
            std::string_view name (text + nameStart, pos - nameStart);

            if (name.substr (0, 7) == "base64:")
                name.remove_prefix (7);

            if (! names.insert (name).second)
                return false;

            skipSpaces();

            if (text[pos] != '=')
                return false;

            ++pos;
            skipSpaces();
            const auto quote = text[pos];

            if (quote != '"' && quote != '\'')
                return false;

            ++pos;

            for (;;)
            {
                const auto v = text[pos];

                if (v == 0)
                    return false;

                if (v == quote)
                {
                    ++pos;
                    break;
                }

                if (v == '&')
                {
                    if (! scanReference())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }
        }
    }

    /** At an '&': one of the five predefined references, or a numeric one naming a character. */
    bool scanReference() noexcept
    {
        const auto* here = text + pos + 1;

        for (const auto* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (here, predefined))
            {
                pos += 1 + std::strlen (predefined);
                return true;
            }
        }

        if (*here != '#')
            return false;

        ++here;
        const bool hex = (*here == 'x' || *here == 'X');

        if (hex)
            ++here;

        const int maxDigits = hex ? 8 : 12; // as many as the framework's reader takes
        std::uint64_t code = 0;
        int digits = 0;

        for (; *here != ';'; ++here, ++digits)
        {
            const auto value = hex ? hexDigitValue (*here) : (isDigit (*here) ? *here - '0' : -1);

            if (value < 0 || digits >= maxDigits)
                return false;

            code = code * (hex ? 16u : 10u) + (std::uint64_t) value;
        }

        if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        pos = (std::size_t) (here + 1 - text);
        return true;
    }

    const char* text;
    std::size_t pos = 0;
    int depth = 0;
    std::unordered_set<std::string_view> names;
};

void removeTextElements (juce::XmlElement& element)
{
    // Trees have no text; the framework's converter would stop on it in a debug build.
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}

/** The length of the digit run at `p` after its leading zeros. */
int significantDigits (const char* p) noexcept
{
    while (*p == '0')
        ++p;

    int digits = 0;

    while (isDigit (p[digits]))
        ++digits;

    return digits;
}

/** Whether the framework's own reading of a property as a number (double) or as a whole number
    or bool (int) is safe: its exponent and integer readers overflow on long digit runs. */
bool frameworkReadsSafely (const juce::String& text, bool asDouble)
{
    const auto* p = text.toRawUTF8();

    while (isAsciiSpace (*p))
        ++p;

    // The framework may take other characters for spaces, depending on the locale.
    if ((unsigned char) *p >= 0x80)
        return false;

    if (! asDouble)
    {
        if (*p == '-')
            ++p;

        return significantDigits (p) <= 9;
    }

    if (*p == '+' || *p == '-')
        ++p;

    for (bool point = false; isDigit (*p) || (*p == '.' && ! point); ++p)
        point = point || *p == '.';

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        if (significantDigits (p) > 5)
            return false;
    }

    return std::isfinite (text.getDoubleValue());
}

/** Preset and view properties that are read as numbers: dropped when the framework could not
    read them safely, so that they count as missing. */
void dropUnsafeNumberProperties (juce::ValueTree& tree)
{
    const std::pair<const juce::Identifier*, bool> numberProperties[] {
        { &stateIds::isDefaultPreset, false }, { &stateIds::sizeRatio, true },
        { &stateIds::selectedTab, false },     { &stateIds::bypassToggle, false },
        { &stateIds::levelsToggleA, false },   { &stateIds::levelsToggleB, false },
    };

    for (const auto& [id, asDouble] : numberProperties)
    {
        const auto& value = tree.getProperty (*id);

        if (value.isString() && ! frameworkReadsSafely (value.toString(), asDouble))
            tree.removeProperty (*id, nullptr);
    }
}

juce::ValueTree readDocumentText (const juce::String& text, const juce::Identifier& type)
{
    if (! isReadableDocumentText (text.toRawUTF8()))
        return {};

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type.toString()))
        return {};

    removeTextElements (*xml);
    auto tree = withType (juce::ValueTree::fromXml (*xml), type);
    dropUnsafeNumberProperties (tree);

    // Only what can be written back and read again is taken: escaping can make a written
    // document several times longer than the text it was read from.
    if (const auto written = tree.createXml())
        if (written->toString().getNumBytesAsUTF8() <= maxDocumentBytes - writeHeadroomBytes)
            return tree;

    return {};
}
} // namespace

std::optional<double> parseNumberText (juce::StringRef text)
{
    const char* const s = text.text.getAddress();
    std::size_t begin = 0, end = std::strlen (s);

    while (begin < end && isAsciiSpace (s[begin]))
        ++begin;

    while (end > begin && isAsciiSpace (s[end - 1]))
        --end;

    bool negative = false;

    if (begin < end && (s[begin] == '+' || s[begin] == '-'))
        negative = s[begin++] == '-';

    const auto digitsStart = begin;
    auto i = begin;

    while (i < end && isDigit (s[i]))
        ++i;

    const auto integerEnd = i;
    auto fractionStart = i, fractionEnd = i;

    if (i < end && s[i] == '.')
    {
        fractionStart = ++i;

        while (i < end && isDigit (s[i]))
            ++i;

        fractionEnd = i;
    }

    if (integerEnd == digitsStart && fractionEnd == fractionStart)
        return std::nullopt;

    long long exponent = 0;

    if (i < end && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        bool exponentNegative = false;

        if (i < end && (s[i] == '+' || s[i] == '-'))
            exponentNegative = s[i++] == '-';

        const auto exponentStart = i;

        for (; i < end && isDigit (s[i]); ++i)
            exponent = std::min (exponent * 10 + (s[i] - '0'), 1000000000LL); // saturates, never overflows

        if (i == exponentStart)
            return std::nullopt;

        if (exponentNegative)
            exponent = -exponent;
    }

    if (i != end)
        return std::nullopt;

    double value = 0.0;
    const auto [ptr, error] = std::from_chars (s + digitsStart, s + end, value, std::chars_format::general);

    if (error == std::errc() && ptr == s + end)
    {
        if (! std::isfinite (value))
            return std::nullopt;

        return negative ? -value : value;
    }

    if (error != std::errc::result_out_of_range)
        return std::nullopt;

    // Out of range either way: too large is no number we can hold, too small is zero. The
    // first significant digit tells which.
    auto firstSignificant = digitsStart;

    while (firstSignificant < integerEnd && s[firstSignificant] == '0')
        ++firstSignificant;

    long long magnitude = 0;

    if (firstSignificant < integerEnd)
    {
        magnitude = (long long) (integerEnd - firstSignificant) + exponent;
    }
    else
    {
        auto leadingZeros = fractionStart;

        while (leadingZeros < fractionEnd && s[leadingZeros] == '0')
            ++leadingZeros;

        magnitude = exponent - (long long) (leadingZeros - fractionStart);
    }

    if (magnitude > 0)
        return std::nullopt;

    return negative ? -0.0 : 0.0;
}

juce::String canonicalNumberText (double value)
{
    return juce::var (value).toString();
}

bool isReadableDocumentText (const char* utf8Text)
{
    return utf8Text != nullptr && DocumentScan (utf8Text).run();
}

juce::ValueTree readStateDocument (const void* data, std::size_t sizeInBytes, const juce::Identifier& type)
{
    if (data == nullptr || sizeInBytes == 0)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto isUtf16 = sizeInBytes >= 2
                      && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));

    // Text ends at its first null, as it does for the framework's reader.
    if (! isUtf16)
        if (const auto* nul = std::memchr (bytes, 0, sizeInBytes))
            sizeInBytes = (std::size_t) (static_cast<const unsigned char*> (nul) - bytes);

    if (sizeInBytes == 0 || sizeInBytes > maxDocumentBytes)
        return {};

    return readDocumentText (juce::String::createStringFromData (bytes, (int) sizeInBytes), type);
}

juce::ValueTree readHostStateBlock (const void* data, int sizeInBytes, const juce::Identifier& type)
{
    // The framework's wrapper (copyXmlToBinary): magic number, text length, text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    // A length that reads as zero or negative has always meant no document.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    const auto available = (std::size_t) sizeInBytes - 8;
    return readStateDocument (juce::addBytesToPointer (data, 8), std::min ((std::size_t) textLength, available), type);
}

juce::StringArray treeParameterIds (const juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray ids;

    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (parameters.getParameter (ranged->paramID) == ranged)
                ids.add (ranged->paramID);

    return ids;
}

void writeParameterValue (juce::ValueTree& document, const juce::String& id, float value)
{
    for (auto i = document.getNumChildren(); --i >= 0;)
    {
        auto child = document.getChild (i);

        if (child.getProperty (idProperty).toString() != id)
            continue;

        const auto* stored = child.getPropertyPointer (valueProperty);

        if (stored == nullptr || (float) *stored != value)
            child.setProperty (valueProperty, value, nullptr);

        return;
    }
}

void addMissingParameters (juce::ValueTree& incoming, juce::AudioProcessorValueTreeState& parameters)
{
    // Flushed, so a value set a moment ago is the one kept.
    addMissingParameters (incoming, parameters, parameters.copyState());
}

void addMissingParameters (juce::ValueTree& incoming, juce::AudioProcessorValueTreeState& parameters,
                           const juce::ValueTree& current)
{
    auto ids = treeParameterIds (parameters);
    ids.sort (false); // the parameter tree's own order: ascending code points

    for (const auto& id : ids)
    {
        auto* parameter = parameters.getParameter (id);

        auto currentValue = current.getChildWithProperty (idProperty, id).getProperty (valueProperty);

        if (currentValue.isVoid())
            currentValue = parameters.getRawParameterValue (id)->load();

        // The parameter tree applies every child naming the parameter in turn, so the last one
        // counts. A child whose value is no finite number is treated as absent: it gets the
        // value the others leave, or the current one when there are no others. Only our own
        // number text reaches the framework's reader.
        const auto defaultValue = static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue()));
        std::vector<std::pair<juce::ValueTree, std::optional<double>>> named;
        std::optional<double> lastStated;

        for (auto child : incoming)
        {
            if (child.getProperty (idProperty).toString() != id)
                continue;

            std::optional<double> value = defaultValue;

            if (child.hasProperty (valueProperty))
                value = parseNumberText (child.getProperty (valueProperty).toString());

            if (value.has_value())
                lastStated = value;

            named.emplace_back (child, value);
        }

        if (! named.empty())
        {
            const auto fallback = lastStated.has_value() ? *lastStated
                                                         : parseNumberText (currentValue.toString())
                                                               .value_or (static_cast<double> (parameters.getRawParameterValue (id)->load()));

            for (auto& [child, value] : named)
                child.setProperty (valueProperty, canonicalNumberText (value.value_or (fallback)), nullptr);

            continue;
        }

        juce::ValueTree child (parameterType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, currentValue, nullptr);
        incoming.appendChild (child, nullptr);
    }
}

juce::ValueTree withType (const juce::ValueTree& tree, const juce::Identifier& type)
{
    if (tree.hasType (type))
        return tree;

    juce::ValueTree renamed (type);
    renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
    return renamed;
}
} // namespace tessaline

// The reader every saved document goes through: its number parser and its pre-parse scan.

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "state/ParameterTables.h"
#include "state/StateDocument.h"

namespace tessaline::test
{
namespace
{
// Builds depth opening tags followed by depth closing tags, so nested (2) gives "<a><a></a></a>".
// Each opening tag is three characters, which is why the "self-closed at the bottom" case inserts
// at (depth - 2) * 3: that offset falls just after the last opening tag.
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

/** A block as the framework's wrapper makes it, around any bytes at all. */
juce::MemoryBlock hostBlock (const std::string& text, juce::uint32 declaredLength)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) declaredLength);
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}
} // namespace

TEST (NumberText, ReadsDecimalNumbersAndNothingElse)
{
    struct Case
    {
        std::string text;
        bool isNumber;
        double value;
    };

    // Underflow reads as zero, but overflow is refused: 300 ones is near 1.1e299 and fits a
    // double, while 400 nines and 1e400 do not. Surrounding whitespace is allowed. NaN, infinity,
    // hex, trailing text and a bare exponent are refused.
    const Case cases[] {
        { "22.3", true, 22.3 },       { " -1.5\t", true, -1.5 },    { "+2", true, 2.0 },
        { ".5", true, 0.5 },          { "5.", true, 5.0 },          { "1e3", true, 1000.0 },
        { "1E-2", true, 0.01 },       { "0", true, 0.0 },           { "1e-9999999999", true, 0.0 },
        { "1e+308", true, 1e308 },    { "0." + std::string (2000, '0') + "1", true, 0.0 },
        { std::string (300, '1'), true, std::stod (std::string (300, '1')) },
        { "nan", false, 0 },          { "NaN", false, 0 },          { "-nan", false, 0 },
        { "inf", false, 0 },          { "-inf", false, 0 },         { "infinity", false, 0 },
        { "1e9999999999", false, 0 }, { "-1e400", false, 0 },       { std::string (400, '9'), false, 0 },
        { "", false, 0 },             { "   ", false, 0 },          { "abc", false, 0 },
        { "12abc", false, 0 },        { "0x10", false, 0 },         { "1e", false, 0 },
        { "--1", false, 0 },          { "1.2.3", false, 0 },        { ".", false, 0 },
        { "-", false, 0 },            { "1 2", false, 0 },          { "e5", false, 0 },
    };

    for (const auto& c : cases)
    {
        // Cut to 40 characters so the 2000-digit case keeps the trace readable.
        SCOPED_TRACE (c.text.substr (0, 40));
        const auto value = parseNumberText (juce::String (c.text));
        // ASSERT rather than EXPECT, so a missing value is never dereferenced below.
        ASSERT_EQ (value.has_value(), c.isNumber);

        if (c.isNumber)
        {
            EXPECT_EQ (*value, c.value);
        }
    }

    // The sign must survive underflow: -1e-9999 gives -0.0, which compares equal to 0.0, so only
    // signbit can tell them apart.
    EXPECT_TRUE (std::signbit (*parseNumberText ("-1e-9999")));
}

TEST (NumberText, CanonicalTextIsTheWrittenFormAndReadsBackToItself)
{
    // Whole numbers keep a ".0", so the written text always reads back as a decimal.
    EXPECT_EQ (canonicalNumberText (25.0), "25.0");
    EXPECT_EQ (canonicalNumberText (-53.0), "-53.0");
    EXPECT_EQ (canonicalNumberText (22.5), "22.5");

    juce::Random random (7);

    for (int i = 0; i < 2000; ++i)
    {
        // Values as the parameter tree stores them: floats widened to double.
        const auto value = (double) (float) ((random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt ({ -6, 7 })));
        const auto text = canonicalNumberText (value);
        const auto back = parseNumberText (text);
        ASSERT_TRUE (back.has_value()) << text;
        // Writing, reading and writing again must give identical text, so saving a state twice
        // never changes it.
        EXPECT_EQ (canonicalNumberText (*back), text);
        EXPECT_EQ ((float) *back, (float) value) << text;
    }
}

TEST (DocumentScan, RefusesWhatTheFrameworkReaderCannotBeTrustedWith)
{
    const std::string root = "<TESSALINEK7v_PRESET version=\"2.1.0\">";
    const std::string end = "</TESSALINEK7v_PRESET>";

    struct Case
    {
        const char* what;
        std::string text;
        bool readable;
    };

    // The root counts as one level: "<R>" plus nested (maxDocumentDepth - 1) reaches exactly
    // maxDocumentDepth, and one more is refused. Markup inside comments, instructions, CDATA and
    // attribute values adds no depth. The 1000 unclosed tags after "<R/>" are accepted because the
    // scan stops once the root closes.
    const Case cases[] {
        { "plain", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + root + "\r\n  <PARAM id=\"Drive\" value=\"25.0\"/>\r\n" + end + "\r\n", true },
        { "deepest allowed", "<R>" + nested (maxDocumentDepth - 1) + "</R>", true },
        { "one level too deep", "<R>" + nested (maxDocumentDepth) + "</R>", false },
        { "deep but self-closed at the bottom", "<R>" + nested (maxDocumentDepth - 2).insert ((size_t) (maxDocumentDepth - 2) * 3, "<b/>") + "</R>", true },
        { "comments, instructions, CDATA", "<!-- a --><?pi x?><R><!-- <a><a><a> --><?p <a>?><![CDATA[<a><a>]]>text<a/></R>", true },
        { "markup inside attribute values", "<R a=\"<b><b>\" b='\"<c>'/>", true },
        { "references", "<R a=\"&amp;&LT;&#94;&#x41;&#1114111;\">&quot;&apos;&gt;</R>", true },
        { "content after the root is not read", "<R/>" + nested (1000).substr (0, 3000), true },
        { "document type", "<!DOCTYPE R [<!ENTITY e \"<a>\">]><R>&e;</R>", false },
        { "unknown entity", "<R a=\"&e;\"/>", false },
        { "null character reference", "<R a=\"&#0;\"/>", false },
        { "reference beyond Unicode", "<R a=\"&#1114112;\"/>", false },
        { "surrogate reference", "<R a=\"&#xD800;\"/>", false },
        { "malformed reference", "<R a=\"&#12a;\"/>", false },
        { "unterminated reference", "<R a=\"&amp\"/>", false },
        { "repeated attribute", "<R><PARAM id=\"Drive\" value=\"1\" value=\"nan\"/></R>", false },
        { "attribute repeated through base64", "<R><PARAM id=\"Drive\" value=\"1\" base64:value=\"AAAA\"/></R>", false },
        { "unquoted attribute", "<R a=b/>", false },
        { "unterminated attribute", "<R a=\"b/>", false },
        { "unterminated comment", "<R><!-- </R>", false },
        { "unterminated CDATA", "<R><![CDATA[ </R>", false },
        { "unclosed root", "<R><a/>", false },
        { "end tag without its bracket", "<R></R", false },
        { "gap after the bracket", "< R/>", false },
        { "non-ASCII tag name", "<R\xc3\xa9/>", false },
        { "text before the root", "x<R/>", false },
        { "empty", "", false },
        { "over the size limit", "<R a=\"" + std::string (maxDocumentBytes, 'x') + "\"/>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The scan takes null-terminated text and has no length argument.
        EXPECT_EQ (isReadableDocumentText (c.text.c_str()), c.readable);
    }
}

TEST (DocumentScan, DeepNestingIsRefusedWithoutRecursion)
{
    // Far deeper than any stack would take through a recursive reader.
    const auto text = "<TESSALINEK7v_PRESET>" + nested (100000) + "</TESSALINEK7v_PRESET>";
    // Both the scan and the full reader must refuse this. Neither may overflow the stack.
    EXPECT_FALSE (isReadableDocumentText (text.c_str()));
    EXPECT_FALSE (readStateDocument (text.data(), text.size(), stateIds::presetType).isValid());
}

TEST (StateDocumentReader, RootCaseTextAndLimits)
{
    const auto& type = stateIds::presetType;

    // The root name is matched without regard to case, and the tree takes the expected type. Text
    // between elements is dropped.
    const std::string lower = "<?xml version=\"1.0\"?><tessalinek7v_preset a=\"1\">x<PARAM id=\"Drive\" value=\"5\"/></tessalinek7v_preset>";
    const auto tree = readStateDocument (lower.data(), lower.size(), type);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType(), type);
    EXPECT_EQ (tree.getNumChildren(), 1); // text has no place in a tree
    EXPECT_EQ (tree.getChild (0)["value"].toString(), "5");

    const std::string foreign = "<OTHER_PRESET/>";
    EXPECT_FALSE (readStateDocument (foreign.data(), foreign.size(), type).isValid());

    // UTF-16 with a byte-order mark, as an editor may save a preset.
    const juce::String wide ("<TESSALINEK7v_PRESET currentPreset=\"W\"/>");
    juce::MemoryOutputStream utf16;
    // A byte-order mark marks the bytes as UTF-16. Each character then follows as one 16-bit unit.
    utf16.writeShort ((short) 0xfeff);

    for (auto c : wide)
        utf16.writeShort ((short) c);

    EXPECT_EQ (readStateDocument (utf16.getData(), utf16.getDataSize(), type)["currentPreset"].toString(), "W");

    // Text ends at the first null, as it does for the framework.
    const std::string withNull = std::string ("<TESSALINEK7v_PRESET/>") + '\0' + std::string (maxDocumentBytes, '<');
    // The bytes after the null, themselves as long as the size limit, are neither read nor counted
    // against it.
    EXPECT_TRUE (readStateDocument (withNull.data(), withNull.size(), type).isValid());

    // Read within the limit but several times longer once written back (every '^' becomes
    // "&#94;"): taking it would write a state that could not be read again.
    const std::string expanding = "<TESSALINEK7v_PRESET a=\"" + std::string (maxDocumentBytes / 2, '^') + "\"/>";
    // Half the limit in carets, five bytes each once written, would come to two and a half times
    // the limit.
    EXPECT_FALSE (readStateDocument (expanding.data(), expanding.size(), type).isValid());
}

TEST (StateDocumentReader, HostBlockIsUnwrappedWithinItsBounds)
{
    const auto& type = stateIds::presetType;
    const std::string text = "<TESSALINEK7v_PRESET currentPreset=\"H\"/>";

    // The size passed is the text plus the 8-byte header of magic value and length.
    EXPECT_EQ (readHostStateBlock (hostBlock (text, (juce::uint32) text.size()).getData(), (int) (text.size() + 8), type)["currentPreset"].toString(), "H");

    // A length beyond the block, and text ending in the lead byte of a multi-byte character
    // with no null after it: nothing may be read past the block (the sanitizer build watches).
    const auto cut = text.substr (0, text.size() - 3) + "\xf0";
    const auto block = hostBlock (cut, 100000u);
    // The block is copied into an allocation of exactly its size, so reading even one byte past it
    // leaves the allocation.
    juce::HeapBlock<char> exact (block.getSize());
    std::memcpy (exact.get(), block.getData(), block.getSize());
    EXPECT_FALSE (readHostStateBlock (exact.get(), (int) block.getSize(), type).isValid());

    auto badMagic = hostBlock (text, (juce::uint32) text.size());
    // Flipping the lowest bit of the first byte breaks the magic value.
    static_cast<char*> (badMagic.getData())[0] ^= 1;
    EXPECT_FALSE (readHostStateBlock (badMagic.getData(), (int) badMagic.getSize(), type).isValid());
    EXPECT_FALSE (readHostStateBlock (nullptr, 100, type).isValid());
    // The declared length has its top bit set, far beyond the block's real size.
    EXPECT_FALSE (readHostStateBlock (hostBlock (text, 0x80000000u).getData(), (int) (text.size() + 8), type).isValid());
    // Only the 8-byte header is passed, while the declared length asks for the whole text.
    EXPECT_FALSE (readHostStateBlock (block.getData(), 8, type).isValid());
}
} // namespace tessaline::test

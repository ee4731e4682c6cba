// Host state as a hostile host or a damaged project hands it back: whatever arrives, the
// processor keeps finite parameters in range, finite output, and writes a state it can read again.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/ProcessorTestSupport.h"
#include "state/ParameterTables.h"
#include "state/StateDocument.h"

namespace tessaline::test
{
namespace
{
// A written state larger than this means junk from the restored input was carried into it.
constexpr std::size_t normalStateBytes = 16 * 1024; // a real state is about 1.5 KB

// Wraps text the way the host state is stored: a fixed 32-bit tag, the text length counting a
// terminating zero, the text, then that zero byte.
juce::MemoryBlock blockAround (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The restore reports nothing back; tests judge it only by the parameters and state it leaves.
void restoreBytes (TessalineK7vAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

void restoreText (TessalineK7vAudioProcessor& p, const std::string& text)
{
    restoreBytes (p, blockAround (text));
}

std::string documentWithChildren (const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TESSALINEK7v_PRESET version=\"2.1.0\">" + children
         + "</TESSALINEK7v_PRESET>";
}

std::string param (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

/** Everything the host and the engine can see is sane, and the state written now reads back. */
void expectSane (TessalineK7vAudioProcessor& p, bool processAudio)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto raw = rawValue (p, ranged->paramID);
        const auto& range = ranged->getNormalisableRange();
        ASSERT_TRUE (std::isfinite (raw)) << ranged->paramID;
        ASSERT_GE (raw, range.start) << ranged->paramID;
        ASSERT_LE (raw, range.end) << ranged->paramID;
        ASSERT_TRUE (std::isfinite (ranged->getValue())) << ranged->paramID;
    }

    juce::MemoryBlock block;
    p.getStateInformation (block);
    ASSERT_LT (block.getSize(), normalStateBytes);

    const auto written = readHostStateBlock (block.getData(), (int) block.getSize(), stateIds::presetType);
    ASSERT_TRUE (written.isValid());

    // Children with unknown ids, such as the fixture's "Old Knob", are skipped because their
    // values need not be numbers.
    for (const auto& child : written)
    {
        if (p.apvts.getParameter (child["id"].toString()) != nullptr)
        {
            ASSERT_TRUE (parseNumberText (child["value"].toString()).has_value()) << child["value"].toString();
        }
    }

    if (processAudio)
    {
        auto audio = makeNoise (2, testBlockSize, 3);
        processInBlocks (p, audio, testBlockSize);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
    }
}

struct FuzzFixture
{
    FuzzFixture()
    {
        // Only p is prepared for audio; source is used just to produce a state to restore.
        p.prepareToPlay (testSampleRate, testBlockSize);

        // A real state with some of everything: moved parameters, a user preset, an unknown id.
        TessalineK7vAudioProcessor source;
        setParameter (source, "Drive", 12.5f);
        setParameter (source, "LUFS Target", -20.0f);
        setParameter (source, "CODEC", 2.0f);
        // The quote and ampersand in the preset name must survive escaping for the exact round
        // trip tested later.
        source.apvts.state.setProperty (stateIds::currentPreset, "Mine & \"yours\"", nullptr);
        source.apvts.state.setProperty (stateIds::isDefaultPreset, false, nullptr);
        // A child with an id no parameter has, kept in the tree so that the real state carries it.
        source.apvts.state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "Old Knob", nullptr).setProperty ("value", 7, nullptr), nullptr);
        source.getStateInformation (realState);
        realText = stateText (source).toStdString();
    }

    TessalineK7vAudioProcessor p;
    juce::MemoryBlock realState;
    std::string realText;
};
} // namespace

TEST (HostileState, SpecialParameterValuesCountAsMissing)
{
    FuzzFixture f;

    struct Case
    {
        std::string value;
        float expectedDrive; // 10 is the value before the restore: kept
    };

    // Text that is no finite number keeps the old 10. An underflow to 0 is accepted, 1e308 is
    // clamped to 35 and -1e308 to 0. " 22.3 " is trimmed and ends at 22.5 under the parameter's
    // range.
    const Case cases[] {
        { "nan", 10.0f },           { "NaN", 10.0f },          { "-nan", 10.0f },
        { "inf", 10.0f },           { "-inf", 10.0f },         { "1e9999999999", 10.0f },
        { "-1e9999999999", 10.0f }, { "", 10.0f },             { "   ", 10.0f },
        { "22.3abc", 10.0f },       { "0x1p3", 10.0f },        { std::string (100000, '9'), 10.0f },
        { std::string (100000, 'x'), 10.0f },                  { "1e-9999999999", 0.0f },
        { "1e308", 35.0f },         { "-1e308", 0.0f },        { " 22.3 ", 22.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.substr (0, 20));
        // Reset before each case, so a kept value can be told apart from a restored one.
        setParameter (f.p, "Drive", 10.0f);
        setParameter (f.p, "CODEC", 1.0f);
        // Lows, set to 2 in the same document, shows that good children still apply when their
        // neighbours are rejected.
        restoreText (f.p, documentWithChildren (param ("Drive", c.value) + param ("CODEC", c.value) + param ("Lows", "2")));

        EXPECT_EQ (rawValue (f.p, "Drive"), c.expectedDrive);
        EXPECT_NEAR (rawValue (f.p, "Lows"), 2.0f, 1.0e-6f);
        expectSane (f.p, false);
    }

    expectSane (f.p, true);
}

TEST (HostileState, DuplicateIdsAndUnsafePropertyNumbers)
{
    FuzzFixture f;
    setParameter (f.p, "Drive", 10.0f);

    // The parameter tree applies every child with the id, the last one counting; a child with
    // a value that is no number is passed over as if it were not there.
    restoreText (f.p, documentWithChildren (param ("Drive", "5") + param ("Drive", "nan")));
    EXPECT_EQ (rawValue (f.p, "Drive"), 5.0f);
    expectSane (f.p, false);

    restoreText (f.p, documentWithChildren (param ("Drive", "nan") + param ("Drive", "30") + param ("Drive", "inf")));
    EXPECT_EQ (rawValue (f.p, "Drive"), 30.0f);
    expectSane (f.p, false);

    // With both values invalid, Drive keeps the 30 from the previous restore rather than going
    // back to a default.
    restoreText (f.p, documentWithChildren (param ("Drive", "nan") + param ("Drive", "-nan")));
    EXPECT_EQ (rawValue (f.p, "Drive"), 30.0f);
    expectSane (f.p, false);

    // Number-valued properties the framework could not read safely count as missing and get
    // their defaults; readable text stays as it was.
    restoreText (f.p, "<TESSALINEK7v_PRESET sizeRatio=\"1e9999999999\" selectedTab=\"-2147483648\""
                      " bypassToggle=\"99999999999\" levelsToggleA=\"yes\" isDefaultPreset=\"-1e-99999999999\"/>");
    const auto& state = f.p.apvts.state;
    // The overflowing ratio falls back to 1.0, the most negative int to tab 0, the huge bypass
    // number to false and the tiny negative flag to true. The text "yes" is not a number and is
    // kept as it stands.
    EXPECT_EQ (state[stateIds::sizeRatio].toString(), "1.0");
    EXPECT_EQ ((int) state[stateIds::selectedTab], 0);
    EXPECT_FALSE ((bool) state[stateIds::bypassToggle]);
    EXPECT_EQ (state[stateIds::levelsToggleA].toString(), "yes");
    EXPECT_TRUE ((bool) state[stateIds::isDefaultPreset]);
    // Pins the number of properties after the restore, so no property from the input is added
    // beyond the expected set.
    EXPECT_EQ (state.getNumProperties(), 9);
    expectSane (f.p, true);
}

TEST (HostileState, NestingHugeAttributesAndJunkChildren)
{
    FuzzFixture f;

    // Builds depth nested x elements, each with one attribute.
    const auto nested = [] (int depth)
    {
        std::string text;

        for (int i = 0; i < depth; ++i)
            text += "<x a=\"1\">";

        for (int i = 0; i < depth; ++i)
            text += "</x>";

        return text;
    };

    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };

    // Shallow nesting is accepted. Deep nesting, a 2 MiB attribute and a document filled with
    // empty children to within 200 bytes of maxDocumentBytes are each rejected as a whole.
    const Case cases[] {
        { "depth 10", documentWithChildren (param ("Drive", "5") + nested (10)), true },
        { "depth 1000", documentWithChildren (param ("Drive", "5") + nested (1000)), false },
        { "depth 100000", documentWithChildren (param ("Drive", "5") + nested (100000)), false },
        { "2 MiB attribute", documentWithChildren ("<PARAM id=\"Drive\" value=\"5\" junk=\"" + std::string (2u << 20, 'j') + "\"/>"), false },
        { "junk children up to the size limit", documentWithChildren (param ("Drive", "5") + [] {
              std::string junk;
              while (junk.size() + 200 < maxDocumentBytes)
                  junk += "<a/>";
              return junk; }()), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setParameter (f.p, "Drive", 10.0f);
        restoreText (f.p, c.text);
        // A rejected document leaves Drive at 10, which shows that even its valid PARAM child was
        // not applied.
        EXPECT_EQ (rawValue (f.p, "Drive"), c.accepted ? 5.0f : 10.0f);
        expectSane (f.p, false);
    }

    expectSane (f.p, true);
}

TEST (HostileState, RandomBlobsTruncationsAndMutationsOfARealState)
{
    FuzzFixture f;
    const auto& real = f.realState;
    const auto* realBytes = static_cast<const char*> (real.getData());
    int restores = 0;

    const auto check = [&] (const juce::MemoryBlock& block)
    {
        restoreBytes (f.p, block);
        // Every restore checks parameters and state, but only every 64th also processes audio.
        expectSane (f.p, ++restores % 64 == 0);
    };

    // A valid state restores exactly as it was written.
    restoreBytes (f.p, real);
    // A valid state must come back as exactly the same text, unknown child and escaped name
    // included.
    EXPECT_EQ (stateText (f.p).toStdString(), f.realText);
    EXPECT_EQ (rawValue (f.p, "Drive"), 12.5f);

    // Every cut of the block, and of the text inside a well-formed wrapper.
    for (std::size_t length = 0; length <= real.getSize(); length += 3)
    {
        check (juce::MemoryBlock (realBytes, length));
        ASSERT_NO_FATAL_FAILURE (check (blockAround (f.realText.substr (0, std::min (length, f.realText.size())))));
    }

    // Characters that matter to the markup or to number parsing, so substitutions hit the parser's
    // edge cases.
    const std::string significant = "<>/\"'&=;#!?-[]x019eE.+ \r\n";

    // Fixed seeds make every blob and mutation the same on each run, so a failure can be
    // reproduced.
    for (const auto seed : { 1, 2, 3, 4 })
    {
        juce::Random random (seed);

        // Random blobs, half of them inside the framework's wrapper.
        for (int i = 0; i < 50; ++i)
        {
            // Between 0 and 2047 bytes of any value, zero bytes included.
            std::string bytes ((std::size_t) random.nextInt (2048), '\0');

            for (auto& b : bytes)
                b = (char) random.nextInt (256);

            ASSERT_NO_FATAL_FAILURE (check (random.nextBool() ? blockAround (bytes) : juce::MemoryBlock (bytes.data(), bytes.size())));
        }

        // Mutations of the real state: bytes, bits, markup characters, removed and repeated runs.
        for (int i = 0; i < 300; ++i)
        {
            auto text = f.realText;
            const auto edits = 1 + random.nextInt (6);

            for (int e = 0; e < edits && ! text.empty(); ++e)
            {
                const auto at = (std::size_t) random.nextInt ((int) text.size());
                // A run of up to 39 characters, cut short at the end of the text.
                const auto run = std::min (text.size() - at, (std::size_t) random.nextInt (40));

                switch (random.nextInt (5))
                {
                    case 0: text[at] = (char) random.nextInt (256); break;
                    case 1: text[at] = (char) (text[at] ^ (1 << random.nextInt (8))); break;
                    case 2: text[at] = significant[(std::size_t) random.nextInt ((int) significant.size())]; break;
                    case 3: text.erase (at, run); break;
                    // The default case inserts a copy of the run just before itself, so the run is
                    // repeated.
                    default: text.insert (at, text.substr (at, run)); break;
                }
            }

            if (random.nextInt (4) == 0)
            {
                // The wrapper itself damaged.
                auto block = blockAround (text);
                // Flips one bit in the first 8 bytes, which hold the tag and the length.
                static_cast<char*> (block.getData())[random.nextInt (8)] ^= (char) (1 << random.nextInt (8));
                ASSERT_NO_FATAL_FAILURE (check (block));
            }
            else
            {
                ASSERT_NO_FATAL_FAILURE (check (blockAround (text)));
            }
        }
    }

    expectSane (f.p, true);

    // And after all that, the real state still restores exactly.
    restoreBytes (f.p, real);
    // No earlier restore may leave behind anything that changes how the real state reads back.
    EXPECT_EQ (stateText (f.p).toStdString(), f.realText);
}
} // namespace tessaline::test

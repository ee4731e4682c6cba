#pragma once

// The chain's small filter sections with several signals per vector operation: a LanePair holds two
// (usually the left and right channel of one signal), a LaneQuad four (two such pairs, usually the
// two filters of a crossover point on one signal). They are the plain sections' templates in the lane
// types, so each lane gets exactly the operations of the plain section, in the same order, and a
// stage that moves its filters here keeps its results bit for bit.
//
// Each section takes its coefficients broadcast once into the lanes (its Coefficients::of the plain
// form's coefficients, or sideBySide for two different filters in a quad), so that the step reads
// them straight from memory.

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
template <typename Lanes>
using OnePoleSectionLanes = OnePoleForm<Lanes>;
using LaneOnePoleSection = OnePoleForm<LanePair>;
using QuadOnePoleSection = OnePoleForm<LaneQuad>;

template <typename Lanes>
using DirectFormSectionLanes = DirectForm<Lanes, Numerator::evenEnds>;
using LaneDirectFormSection = DirectForm<LanePair, Numerator::evenEnds>;
using LaneDirectFormBandPass = DirectForm<LanePair, Numerator::oppositeEnds>;

/** A direct-form section with a full numerator. Lanes whose b2 is 1 run DirectFormSectionLanes bit for
    bit (1 w2 is w2), so a section with an unlike numerator can run beside such a section in one quad. */
template <typename Lanes>
using FullDirectFormSectionLanes = DirectForm<Lanes, Numerator::general>;

template <std::size_t NumSections>
using LaneDirectFormCascade = DirectFormCascade<NumSections, LanePair>;

template <typename Lanes>
using TransposedSectionLanes = TransposedForm<Lanes>;
using LaneTransposedSection = TransposedForm<LanePair>;

/** The transposed step of a first-order section (b2 = a2 = 0). Its second state only ever holds a
    zero, so the values are those of the full step (a zero may come out with the other sign). */
template <typename Lanes>
using FirstOrderSectionLanes = TransposedForm<Lanes, Numerator::general, 1>;
using LaneFirstOrderSection = FirstOrderSectionLanes<LanePair>;
} // namespace tessaline

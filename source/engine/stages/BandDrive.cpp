#include "engine/stages/BandDrive.h"

namespace tessaline
{
void BandDrive::initialise() noexcept
{
    state = {};
}

void BandDrive::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.drivenQ1 = s.q[0];

    s.p = {};
    s.p = s.p + s.drivenQ1;
    for (std::size_t band = 1; band < s.q.size(); ++band)
        s.p = s.p + s.q[band];
}

void BandDrive::endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& bandClipperDither, RandomSource& overloadDither) noexcept
{
    bandClipperDither.draw();
    overloadDither.draw();
}
} // namespace tessaline

#include "engine/stages/LevellerWidth.h"

namespace tessaline
{
void LevellerWidth::initialise() noexcept
{
}

void LevellerWidth::step (ChainSignals& s, const EngineInputs& inputs, ChainNoise& noise) noexcept
{
    // The width trackers come with the leveller. The draws happen after the output is written,
    // so this sample's leveller, low-band compressor and clippers used the previous draws.
    noise.levellerDither.draw();
    noise.bassDither.draw();
    noise.clipperDither.draw();
}
} // namespace tessaline

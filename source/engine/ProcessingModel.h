#pragma once

// Placeholder frame: passes the pair through until the model is built.

namespace tessaline
{
struct TunableParameters;

struct ProcessingModel
{
    double inputLeft = 0.0, inputRight = 0.0;
    double outputLeft = 0.0, outputRight = 0.0;
    double meterPairs[6][2] {};
    unsigned char gateFlags[5] {};
    double momentaryPair[2] {};
    double shortTermPair[2] {};
    double integratedDisplay = 0.0;

    void initialise() {}
    void step (const TunableParameters&) { outputLeft = inputLeft; outputRight = inputRight; }
    void terminate() {}
};
} // namespace tessaline

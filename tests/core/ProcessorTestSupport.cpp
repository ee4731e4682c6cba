// Kept out of the support header so that the tests including it do not compile the engine.

#include "core/ProcessorTestSupport.h"

#include "core/TessalineProcessor.h"

tessaline::TunableParameters& ProcessorTestAccess::engineInputs (TessalineK7vAudioProcessor& p)
{
    return p.engine->getParameters();
}

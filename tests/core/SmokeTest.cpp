/*
 * Checks that a default-constructed processor reports its plugin name.
 */
#include <gtest/gtest.h>
#include "core/TessalineK7vAudioProcessor.h"
TEST (Skeleton, ProcessorConstructs) { TessalineK7vAudioProcessor p; EXPECT_EQ (p.getName(), "TessalineK7v"); }

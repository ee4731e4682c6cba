// gtest entry point of the black-box tests: this program is the host that loads the built bundle.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // An X error handler asks the running application to quit. This console program has no
    // application object: answering nullptr keeps a stray X error from ending the test run.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    ::testing::InitGoogleTest (&argc, argv);

    // The VST3 host calls the plug-in's state, parameter and editor interfaces on the message
    // thread; the test thread is that thread for the whole run.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}

// The plug-in's state and presets as a DAW meets them through the built module: a project
// saved from one instance restores into another, and a new instance installs the factory set.
#include "PluginHost.h"

#include <gtest/gtest.h>

namespace
{
// Only the first 175 parameters are read and compared, so the instance must expose at least that
// many.
constexpr int numPluginParameters = 175;

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    // State is saved and restored on the message thread, as a host would do it.
    host::onMessageThread ([&] { plugin.getStateInformation (state); });
    return state;
}

void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    host::onMessageThread ([&] { plugin.setStateInformation (state.getData(), (int) state.getSize()); });
}

std::vector<float> valuesOf (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    host::onMessageThread ([&] {
        for (int i = 0; i < numPluginParameters; ++i)
            values.push_back (plugin.getParameters()[i]->getValue());
    });
    return values;
}

// The plug-in's own state document inside the host's VST3 state: the component's stream starts
// with it.
std::unique_ptr<juce::XmlElement> pluginDocumentIn (const juce::MemoryBlock& hostState)
{
    // The outer blob is the host's wrapper document. Its IComponent child holds the component
    // stream as base64, and that stream begins with the plug-in's own binary XML.
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}
} // namespace

TEST (HostState, StateSavedFromOneInstanceRestoresIntoAnother)
{
    auto first = host::loadPlugin();
    ASSERT_NE (first, nullptr);

    // A fixed seed gives the same random values on every run.
    juce::Random random (1716);
    std::vector<float> defaults;
    host::onMessageThread ([&] {
        for (int i = 0; i < numPluginParameters; ++i)
        {
            auto* param = first->getParameters()[i];
            defaults.push_back (param->getDefaultValue());
            // Switches and choices get one of their own values; the rest anything in range.
            const auto steps = param->getNumSteps();
            auto value = random.nextFloat();
            if (param->isDiscrete() && steps > 1 && steps < 1000)
                value = (float) juce::roundToInt (value * (float) (steps - 1)) / (float) (steps - 1);
            param->setValueNotifyingHost (value);
        }
    });

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    // A single block of silence gives the plug-in a chance to process the values the host set
    // before the state is read.
    first->processBlock (buffer, midi);

    // The plug-in snaps what the host set to legal values; read them back through a restore.
    restore (*first, stateOf (*first));
    const auto expected = valuesOf (*first);
    const auto saved = stateOf (*first);

    auto second = host::loadPlugin();
    ASSERT_NE (second, nullptr);
    restore (*second, saved);
    const auto restored = valuesOf (*second);

    int changedFromDefault = 0;
    for (int i = 0; i < numPluginParameters; ++i)
    {
        EXPECT_NEAR (restored[(size_t) i], expected[(size_t) i], 1.0e-6f) << second->getParameters()[i]->getName (64);
        changedFromDefault += std::abs (restored[(size_t) i] - defaults[(size_t) i]) > 1.0e-3f ? 1 : 0;
    }
    // A few of the 175 parameters may land on their default value by chance, for example two-state
    // switches, so the check asks for more than 150 rather than all of them.
    EXPECT_GT (changedFromDefault, 150);

    const auto document = pluginDocumentIn (saved);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("Parameters"));
    EXPECT_EQ (document->getStringAttribute ("currentPreset"), juce::String ("Default"));
    EXPECT_EQ (document->getStringAttribute ("tooltipsEnabled"), juce::String ("0"));
    EXPECT_EQ (document->getNumChildElements(), numPluginParameters);
}

TEST (HostState, GarbageStateLeavesTheInstanceAsItWas)
{
    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    host::onMessageThread ([&] { plugin->getParameters()[0]->setValueNotifyingHost (0.25f); });
    // The round trip snaps the value just set, so before holds the values as the plug-in keeps
    // them.
    restore (*plugin, stateOf (*plugin));
    const auto before = valuesOf (*plugin);

    // A project whose plug-in state is nested deep enough to overflow a recursive reader.
    juce::MemoryBlock hostile;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Parameters"), hostile);
    const auto deep = "<Parameters>" + juce::String::repeatedString ("<a>", 100000);
    // Keeps only the 8-byte binary header from copyXmlToBinary, then appends the deep text along
    // with its nul.
    hostile.setSize (8);
    hostile.append (deep.toRawUTF8(), deep.getNumBytesAsUTF8() + 1);
    // The size field at offset 4 counts the text without its nul: the total size minus the 8
    // header bytes and the 1 nul.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) hostile.getSize() - 9);
    hostile.copyFrom (&length, 4, 4);

    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (hostile.toBase64Encoding());
    juce::MemoryBlock garbage;
    juce::AudioProcessor::copyXmlToBinary (head, garbage);
    restore (*plugin, garbage);

    // The failed restore must leave every value exactly as it was before.
    EXPECT_EQ (valuesOf (*plugin), before);
}

TEST (HostState, NewInstanceInstallsTheFactoryPresetsInTheHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The plug-in writes presets under the home folder, so a real home folder must never be
    // touched.
    ASSERT_TRUE (home.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)))
        << "the test host must run with HOME in a temporary folder";

    auto plugin = host::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto factory = home.getChildFile ("Library/Quorvane/Presets/Factory");
    EXPECT_EQ (factory.findChildFiles (juce::File::findFiles, false, "*.json").size(), 12);
    EXPECT_TRUE (factory.getChildFile ("Triplet Bounce.json").existsAsFile());

    juce::MemoryBlock marker;
    ASSERT_TRUE (factory.getChildFile (".version").loadFileAsData (marker));
    // The marker file must match these 8 bytes exactly, including the carriage return and line
    // feed.
    EXPECT_EQ (marker, juce::MemoryBlock ("1.16.0\r\n", 8));
    // Installing the factory presets must not create the user preset folder.
    EXPECT_FALSE (home.getChildFile ("Library/Quorvane/Presets/User").exists());
}

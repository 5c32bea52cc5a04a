// One processor used from three threads at once, as a host uses it: the audio thread renders
// with a playing transport, the message thread moves parameters and works the preset bar, and a
// host thread saves and restores the state and switches programs. Under ThreadSanitizer any
// unguarded member they share is reported; in every build the processor must come out whole.
#include "PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "../host/ScriptedPlayHead.h"
#include "../unit/AudioTestHelpers.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// How long the three threads run together: a fixed amount of work, not a time limit.
constexpr auto runTime = std::chrono::seconds (3);
constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 512;

void onMessageThread (const std::function<void()>& fn)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { fn(); done.signal(); });
    done.wait();
}

// A processor that is made and destroyed on the message thread, as a host does.
struct MessageThreadDeleter
{
    void operator() (QuorvaneAudioProcessor* p) const { onMessageThread ([p] { delete p; }); }
};
using ProcessorPtr = std::unique_ptr<QuorvaneAudioProcessor, MessageThreadDeleter>;

ProcessorPtr makeProcessor()
{
    QuorvaneAudioProcessor* p = nullptr;
    onMessageThread ([&p] { p = new QuorvaneAudioProcessor(); });
    return ProcessorPtr (p);
}

// What went wrong on any thread, gathered for one report at the end.
class Problems
{
public:
    void add (const juce::String& what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (++count <= 10)
            first.add (what);
    }

    juce::String describe() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return juce::String (count) + " problem(s): " + first.joinIntoString ("; ");
    }

    bool none() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return count == 0;
    }

private:
    mutable std::mutex mutex;
    int count = 0;
    juce::StringArray first;
};

std::vector<juce::RangedAudioParameter*> rangedParameters (QuorvaneAudioProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> all;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            all.push_back (ranged);
    return all;
}

// The audio thread: blocks of changing sizes (one longer than prepared) under a playing transport.
void renderUntil (QuorvaneAudioProcessor& p, Clock::time_point end, Problems& problems, std::atomic<int>& blocks)
{
    ScriptedPlayHead transport;
    transport.bpm = 128.0;
    p.setPlayHead (&transport);

    const auto input = audiotest::noise (2, 4096, 0.5f, 7, true);
    juce::AudioBuffer<float> storage (2, 1024);
    juce::MidiBuffer midi;
    constexpr int sizes[] = { 512, 256, 1024, 37, 480 };

    for (int n = 0; Clock::now() < end; ++n)
    {
        const int length = sizes[n % (int) std::size (sizes)];
        const int from = (n * 97) % (input.getNumSamples() - length);
        for (int c = 0; c < 2; ++c)
            storage.copyFrom (c, 0, input, c, from, length);

        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, 0, length);
        p.processBlock (block, midi);
        if (! audiotest::allFinite (block))
            problems.add ("a block of " + juce::String (length) + " samples was not finite");

        transport.advance (length, sampleRate);
        blocks.fetch_add (1);
    }

    p.setPlayHead (nullptr);
}

// The host's own thread: state saved and restored (good and broken blobs) and program calls.
void callStateAndProgramsUntil (QuorvaneAudioProcessor& p, const juce::MemoryBlock& reference, Clock::time_point end,
                                Problems& problems, std::atomic<int>& rounds)
{
    const auto parameterCount = (int) rangedParameters (p).size();
    juce::Random random (11);

    for (int n = 0; Clock::now() < end; ++n)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr || ! xml->hasTagName ("Parameters"))
            problems.add ("the state could not be read back");
        else if (xml->getNumChildElements() != parameterCount || xml->getStringAttribute ("currentPreset").isEmpty())
            problems.add ("the state held " + juce::String (xml->getNumChildElements()) + " parameters and preset '"
                          + xml->getStringAttribute ("currentPreset") + "'");

        switch (n % 3)
        {
            case 0:  p.setStateInformation (reference.getData(), (int) reference.getSize()); break;
            case 1:  p.setStateInformation (blob.getData(), (int) blob.getSize()); break;
            default: p.setStateInformation (reference.getData(), (int) reference.getSize() / 2); break;
        }

        const int programs = p.getNumPrograms();
        if (programs != factoryPresetNames.size())
            problems.add ("the program count became " + juce::String (programs));

        p.setCurrentProgram (random.nextInt ({ -1, programs + 2 }));
        const int program = p.getCurrentProgram();
        if (! juce::isPositiveAndBelow (program, programs) || p.getProgramName (program).isEmpty())
            problems.add ("program " + juce::String (program) + " has no name");

        rounds.fetch_add (1);
    }
}

// The message thread: parameter gestures as the page makes them, and one preset-bar operation
// per round, each posted after the last so the message loop's own work runs in between.
class PresetBarUser
{
public:
    PresetBarUser (QuorvaneAudioProcessor& processor, Clock::time_point endTime, Problems& problemsOut)
        : p (processor), parameters (rangedParameters (processor)), end (endTime), problems (problemsOut)
    {
    }

    void start() { juce::MessageManager::callAsync ([this] { round(); }); }
    void waitUntilDone() { finished.wait(); }
    int rounds() const { return count; }

private:
    void round()
    {
        if (Clock::now() >= end)
        {
            finished.signal();
            return;
        }

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            problems.add ("the preset bar ran off the message thread");

        for (int g = 0; g < 4; ++g)
        {
            auto* parameter = parameters[(size_t) random.nextInt ((int) parameters.size())];
            parameter->beginChangeGesture();
            for (int i = 0; i < 3; ++i)
                parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
        }

        usePresets (count++);
        juce::MessageManager::callAsync ([this] { round(); });
    }

    void usePresets (int n)
    {
        auto& presets = p.presetManager;
        // Saved and deleted names drift apart, so deletes meet both saved and missing presets.
        const juce::String savedName = "Stress " + juce::String ((n / 6) % 3);
        const juce::String deletedName = "Stress " + juce::String ((n / 6) % 4);

        switch (n % 6)
        {
            case 0:
                expect (presets.savePreset (savedName), "saving " + savedName);
                saved.insert (savedName);
                break;
            case 1:
                expect (presets.loadPreset (factoryPresetNames[n % factoryPresetNames.size()]), "loading a factory preset");
                break;
            case 2:
            case 3:
            {
                const auto name = n % 6 == 2 ? presets.selectNextPreset() : presets.selectPreviousPreset();
                expect (presets.loadPreset (name), "loading the neighbour '" + name + "'");
                break;
            }
            case 4:
                expect (presets.deletePreset (deletedName) == (saved.erase (deletedName) > 0), "deleting " + deletedName);
                break;
            default:
            {
                const auto list = presets.getPresetList();
                for (const auto& name : factoryPresetNames)
                    expect (list.contains (name) && presets.isFactoryPreset (name), "listing " + name);
                expect (presets.getCurrentPresetName().isNotEmpty(), "naming the current preset");
                p.tooltipsEnabled.store (random.nextBool());
                break;
            }
        }
    }

    void expect (bool ok, const juce::String& what)
    {
        if (! ok)
            problems.add ("failed " + what);
    }

    QuorvaneAudioProcessor& p;
    const std::vector<juce::RangedAudioParameter*> parameters;
    const Clock::time_point end;
    Problems& problems;
    juce::Random random { 5 };
    std::set<juce::String> saved;
    int count = 0;
    juce::WaitableEvent finished;
};

juce::MemoryBlock stateOf (QuorvaneAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

juce::String stateText (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr ? xml->toString() : juce::String ("(unreadable)");
}

// A second of noise through a freshly prepared processor under a playing transport.
juce::AudioBuffer<float> renderFromStart (QuorvaneAudioProcessor& p)
{
    p.prepareToPlay (sampleRate, preparedBlockSize);
    ScriptedPlayHead transport;
    p.setPlayHead (&transport);
    auto audio = audiotest::noise (2, (int) sampleRate, 0.5f, 3);
    audiotest::renderInBlocks (p, audio, preparedBlockSize, [&transport] (int start, int) {
        transport.ppq = (double) start * *transport.bpm / (sampleRate * 60.0);
    });
    p.setPlayHead (nullptr);
    return audio;
}
} // namespace

TEST (ConcurrentUse, AudioPresetBarAndHostStateCallsAtOnceLeaveAWorkingProcessor)
{
    auto p = makeProcessor();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (sampleRate, preparedBlockSize);

    juce::MemoryBlock reference;
    onMessageThread ([&] {
        ASSERT_TRUE (p->presetManager.loadPreset ("Trance Gate 16th"));
        reference = stateOf (*p);
    });

    Problems problems;
    std::atomic<int> blocks { 0 }, stateRounds { 0 };
    const auto end = Clock::now() + runTime;

    PresetBarUser presetBar (*p, end, problems);
    std::thread audio ([&] { renderUntil (*p, end, problems, blocks); });
    std::thread host ([&] { callStateAndProgramsUntil (*p, reference, end, problems, stateRounds); });
    presetBar.start();

    presetBar.waitUntilDone();
    audio.join();
    host.join();

    EXPECT_TRUE (problems.none()) << problems.describe();
    std::cout << "audio blocks " << blocks.load() << ", state rounds " << stateRounds.load()
              << ", preset bar rounds " << presetBar.rounds() << std::endl;
    // All three really ran side by side.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (stateRounds.load(), 0);
    EXPECT_GT (presetBar.rounds(), 0);

    // Whatever state it was left in still round-trips exactly through a new instance.
    auto fresh = makeProcessor();
    onMessageThread ([&] {
        const auto after = stateOf (*p);
        fresh->setStateInformation (after.getData(), (int) after.getSize());
        EXPECT_EQ (stateText (stateOf (*fresh)), stateText (after));
        EXPECT_TRUE (stateOf (*fresh) == after);

        // What the audio thread reads matches in both. The parameter objects themselves are not
        // compared: when two threads set one parameter at the same moment, JUCE's value-tree
        // adapter may keep the earlier of the two values until that parameter changes again.
        for (auto* parameter : rangedParameters (*p))
        {
            const auto& id = parameter->getParameterID();
            EXPECT_TRUE (audiotest::sameFloat (p->apvts.getRawParameterValue (id)->load(),
                                               fresh->apvts.getRawParameterValue (id)->load())) << id;
        }

        // And with the same preset it sounds as a new instance does.
        ASSERT_TRUE (p->presetManager.loadPreset ("Trance Gate 16th"));
        ASSERT_TRUE (fresh->presetManager.loadPreset ("Trance Gate 16th"));
    });

    const auto ours = renderFromStart (*p);
    const auto theirs = renderFromStart (*fresh);
    EXPECT_TRUE (audiotest::allFinite (ours));
    EXPECT_GT (audiotest::rms (ours, 0, 0, ours.getNumSamples()), 0.01);

    // The dry/wet ramp carries the last mix over a restart: compare once it has settled.
    const int settled = (int) (sampleRate * 0.1);
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = settled; i < ours.getNumSamples(); ++i)
            differing += audiotest::sameFloat (ours.getSample (c, i), theirs.getSample (c, i)) ? 0 : 1;
    EXPECT_EQ (differing, 0);
}

// ns per stereo frame at 48 kHz, for three block sizes, of
//   processBlockFull   the whole processBlock, internal clock, all four bands at 1/32 with swing
//                      and levels 1 and 0.25;
//   processBlockOnOff  the whole processBlock under a host play head at 120 BPM, all four bands at
//                      1/16 switching between levels 1 and 0, so every step change sends two bands
//                      to 0 and two to 1 and the envelopes spend most of the run moving;
//   bareSplit          the three-filter split alone with every gain 1.
// The run ends with a table of each case and its ratio to the bare split per block size. On a
// shared machine run it with --benchmark_repetitions=5 or so: the table then uses each case's
// fastest repetition.
#include "PluginProcessor.h"
#include "engine/BandSplit.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int warmUpBlocks = 64;

juce::AudioBuffer<float> noise (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return buffer;
}

void setPlain (QuorvaneAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void configureSequencing (QuorvaneAudioProcessor& p)
{
    using namespace quorvane::ids;
    setPlain (p, rate, 5.0f);   // 1/32
    setPlain (p, swing, 0.6f);
    setPlain (p, steps, 16.0f);
    for (int b = 0; b < numBands; ++b)
        for (int s = 0; s < maxSteps; ++s)
            setPlain (p, stepParamId (b, s), (s + b) % 3 == 0 ? 1.0f : 0.25f);
}

void configureOnOff (QuorvaneAudioProcessor& p)
{
    using namespace quorvane::ids;
    setPlain (p, rate, 4.0f);   // 1/16
    setPlain (p, steps, 16.0f);
    for (int b = 0; b < numBands; ++b)
        for (int s = 0; s < maxSteps; ++s)
            setPlain (p, stepParamId (b, s), (s + b) % 2 == 0 ? 1.0f : 0.0f);
}

// A playing host at 120 BPM whose song position moves on by one block per processBlock call.
struct PlayingHost final : public juce::AudioPlayHead
{
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        info.setBpm (120.0);
        return info;
    }
};

void runProcessBlock (benchmark::State& state, void (*configure) (QuorvaneAudioProcessor&), bool hostClock)
{
    const int blockSize = (int) state.range (0);
    QuorvaneAudioProcessor processor;
    configure (processor);
    PlayingHost host;
    if (hostClock)
        processor.setPlayHead (&host);
    processor.prepareToPlay (sampleRate, blockSize);
    const double beatsPerBlock = blockSize * 120.0 / (sampleRate * 60.0);

    const auto input = noise (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        host.ppq += beatsPerBlock;
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        host.ppq += beatsPerBlock;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    processor.setPlayHead (nullptr);

    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void processBlockFull (benchmark::State& state)
{
    runProcessBlock (state, configureSequencing, false);
}

void processBlockOnOff (benchmark::State& state)
{
    runProcessBlock (state, configureOnOff, true);
}

// Inlines the filters wherever the processor's own loop gets them inlined, so the two compare.
QUORVANE_INLINE_CROSSOVERS_HERE void splitInPlace (quorvane::engine::Crossover& split, quorvane::engine::Crossover& low,
                                                   quorvane::engine::Crossover& high, float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = quorvane::engine::splitAndSum (split, low, high, 0, left[i], 1.0f, 1.0f, 1.0f, 1.0f);
        right[i] = quorvane::engine::splitAndSum (split, low, high, 1, right[i], 1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void bareSplit (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    quorvane::engine::Crossover split, low, high;
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) blockSize, 2 };
    for (auto* f : { &split, &low, &high })
        f->prepare (processSpec);
    const auto cutoffs = quorvane::engine::sortedCutoffs (120.0f, 500.0f, 4000.0f, sampleRate);
    split.setCutoffFrequency (cutoffs.middle);
    low.setCutoffFrequency (cutoffs.low);
    high.setCutoffFrequency (cutoffs.high);

    const auto input = noise (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        juce::ScopedNoDenormals noDenormals;
        splitInPlace (split, low, high, buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (processBlockFull)->Arg (32)->Arg (128)->Arg (1024);
BENCHMARK (processBlockOnOff)->Arg (32)->Arg (128)->Arg (1024);
BENCHMARK (bareSplit)->Arg (32)->Arg (128)->Arg (1024);

// The console output plus, at the end, each case's cost relative to the bare split.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const int blockSize = std::atoi (run.run_name.args.c_str());
            if (blockSize <= 0)
                continue;
            // With --benchmark_repetitions the fastest repetition counts: the others lost time to
            // whatever else the machine was doing.
            const double ns = run.cpu_accumulated_time * 1.0e9 / ((double) run.iterations * blockSize);
            auto& best = nsPerFrame[run.run_name.function_name][blockSize];
            best = best > 0.0 ? std::min (best, ns) : ns;
        }
        ConsoleReporter::ReportRuns (runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto& bare = nsPerFrame["bareSplit"];
        const char* cases[] = { "processBlockFull", "processBlockOnOff" };
        std::printf ("\nns per stereo frame (fastest repetition) and ratio to bareSplit\n%-6s %10s", "block", "bareSplit");
        for (const auto* name : cases)
            std::printf (" %18s %7s", name, "ratio");
        std::printf ("\n");
        for (const auto& [blockSize, split] : bare)
        {
            std::printf ("%-6d %10.2f", blockSize, split);
            for (const auto* name : cases)
            {
                const auto& results = nsPerFrame[name];
                const auto it = results.find (blockSize);
                if (it != results.end() && split > 0.0)
                    std::printf (" %18.2f %7.3f", it->second, it->second / split);
                else
                    std::printf (" %18s %7s", "-", "-");
            }
            std::printf ("\n");
        }
        std::fflush (stdout);
    }

private:
    std::map<std::string, std::map<int, double>> nsPerFrame;
};
} // namespace

int main (int argc, char** argv)
{
    // The processor may write its presets folder under HOME: keep it in a temporary folder.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("quorvane-bench-home", "", false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
    }
    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}

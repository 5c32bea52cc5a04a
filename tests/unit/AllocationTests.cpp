// processBlock runs on the host's audio thread: it must never allocate, whatever changed since
// the last block. Every global operator new of this test binary counts the allocations made on
// the calling thread while a CountAllocations scope is open.
#include "ProcessorTestAccess.h"
#include "AudioTestHelpers.h"
#include "../host/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// The flag is per thread, so only allocations made by the thread that opened a scope are counted;
// other threads running at the same time never add to the count.
thread_local bool counting = false;
// Shared by all threads and reset to zero each time a scope opens.
std::atomic<int> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1);
    // A request for zero bytes is raised to one, so every successful call returns a distinct
    // non-null pointer, and a null from malloc can only mean failure, which becomes std::bad_alloc
    // as a throwing operator new must report it.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        allocations.fetch_add (1);
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a whole multiple of the alignment, so the size is rounded
    // up: 20 bytes at alignment 16 gives (20 + 15) / 16 * 16 = 32, and 0 bytes becomes 1 and then
    // 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}

// Opening a scope zeroes the shared count and closing it stops counting on this thread, so count()
// reports what this thread allocated between construction and the call.
struct CountAllocations
{
    CountAllocations() { allocations = 0; counting = true; }
    ~CountAllocations() { counting = false; }
    int count() const { return allocations.load(); }
};
} // namespace

// Replacing the global forms sends every new in this binary through the counter, including
// allocations made inside JUCE and the standard containers.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn the bad_alloc from allocate into the null return their contract requires.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
// The aligned forms serve over-aligned types and count in the same way as the plain ones.
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
// Memory from both malloc and aligned_alloc is released with std::free, so every delete form can
// free any pointer the new forms above return; the size and alignment arguments are not needed.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

// make_unique<int> allocates once and a vector of 100 floats allocates its storage once, so
// exactly two are expected; this check is what makes a count of zero below meaningful.
TEST (Allocation, TheCounterSeesAllocations)
{
    CountAllocations scope;
    auto p = std::make_unique<int> (1);
    std::vector<float> v (100);
    EXPECT_EQ (scope.count(), 2);
}

TEST (Allocation, ProcessBlockNeverAllocates)
{
    using namespace quorvane::ids;
    QuorvaneAudioProcessor p;
    ScriptedPlayHead transport;
    p.setPlayHead (&transport);
    audiotest::drawOnAllBands (p, { 1, 0, 0.5f, 1, 0, 0.25f, 1, 0 });
    audiotest::setPlain (p, swing, 0.5f);
    // prepareToPlay runs outside any counting scope, so whatever it allocates is not counted; only
    // processBlock is measured.
    p.prepareToPlay (48000.0, 512);

    // Each step is one change made between blocks, so the block after it runs that path.
    const std::vector<std::function<void()>> changes {
        [] {},
        [&] { audiotest::setPlain (p, crossover1, 3000.0f); },
        [&] { audiotest::setPlain (p, crossover3, 20000.0f); },
        [&] { audiotest::setBand (p, 0, BandSetting::eucOn, 1.0f); },
        [&] { audiotest::setBand (p, 0, BandSetting::eucPulses, 5.0f); },
        [&] { audiotest::setBand (p, 1, BandSetting::eucSteps, 7.0f); },
        [&] { audiotest::setBand (p, 2, BandSetting::eucOffset, 3.0f); },
        [&] { audiotest::setBand (p, 3, BandSetting::steps, 12.0f); },
        [&] { audiotest::setBand (p, 3, BandSetting::rate, 7.0f); },
        [&] { audiotest::setPlain (p, attack, 80.0f); },
        [&] { audiotest::setPlain (p, release, 0.5f); },
        [&] { audiotest::setPlain (p, mix, 0.3f); },
        [&] { audiotest::setPlain (p, rate, 6.0f); },
        [&] { transport.playing = false; },                     // internal clock
        [&] { transport.givesPosition = false; },
        [&] { p.setPlayHead (nullptr); },
        [&] { p.setPlayHead (&transport); transport.givesPosition = true; transport.playing = true; transport.ppq = 4.0e9; },
    };

    // Blocks are made before counting; views on at most two channels allocate nothing either.
    auto stereo = audiotest::noise (2, 512, 0.3f, 1, true);
    auto silent = audiotest::noise (2, 300, 0.0f, 1);
    auto mono = audiotest::noise (1, 64, 0.3f, 2);
    auto surround = audiotest::noise (6, 512, 0.3f, 3, true);
    // Longer than announced: taken in parts.
    auto oversized = audiotest::noise (2, 2000, 0.3f, 4, true);
    auto oversizedMono = audiotest::noise (1, 1500, 0.3f, 5);
    auto oversizedSurround = audiotest::noise (6, 1100, 0.3f, 6, true);
    // A block with no samples and a block with no channels must not allocate either.
    juce::AudioBuffer<float> empty (2, 0);
    juce::AudioBuffer<float> noChannels (0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float>* blocks[] = { &stereo, &silent, &mono, &surround, &oversized, &oversizedMono, &oversizedSurround,
                                           &empty, &noChannels };

    // The gains move sample by sample in some of the counted blocks and stand still in others.
    const auto gains = [&p] {
        std::vector<float> all;
        for (int b = 0; b < numBands; ++b)
            all.push_back (QuorvaneProcessorTestAccess::envelope (p, b).smoothed);
        return all;
    };
    int blocksWithMovingGains = 0, blocksWithSettledGains = 0;

    const auto processEachBlock = [&] (const std::string& when) {
        for (auto* block : blocks)
        {
            const auto before = gains();
            {
                CountAllocations scope;
                p.processBlock (*block, midi);
                // The message names the round and the block shape, for example "after change 3,
                // block of 6 x 512".
                ASSERT_EQ (scope.count(), 0) << when << ", block of " << block->getNumChannels() << " x " << block->getNumSamples();
            }
            // Zero-length blocks cannot move the gains, so they are left out of both tallies; a
            // block counts as moving when any band's smoothed gain differs from its value before
            // the block.
            if (block->getNumSamples() > 0)
                ++(gains() != before ? blocksWithMovingGains : blocksWithSettledGains);
        }
    };

    for (size_t i = 0; i < changes.size(); ++i)
    {
        changes[i]();
        processEachBlock ("after change " + std::to_string (i));
        // Advancing the scripted transport by one 512-sample block at 48 kHz lets each round of
        // blocks see a later song position.
        transport.advance (512, 48000.0);
    }

    // A host that announces single samples has every block taken in parts of one.
    p.prepareToPlay (48000.0, 1);
    processEachBlock ("announced 1");
    transport.playing = false;
    processEachBlock ("announced 1, internal clock");
    p.setPlayHead (nullptr);
    // Both tallies above zero show that the counted blocks covered both the path where the gains
    // are still moving and the path where they have settled.
    EXPECT_GT (blocksWithMovingGains, 0);
    EXPECT_GT (blocksWithSettledGains, 0);
}

#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "WebResources.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace
{
using quorvane::ids::BandSetting;

// Calls fn (setting, member) for a band's nine objects in parameter-layout order.
template <typename Bundle, typename Fn>
void forEachInBundle (Bundle& bundle, Fn&& fn)
{
    fn (BandSetting::enable, bundle.enable);
    fn (BandSetting::depth, bundle.depth);
    fn (BandSetting::rate, bundle.rate);
    fn (BandSetting::eucOn, bundle.eucOn);
    fn (BandSetting::eucSteps, bundle.eucSteps);
    fn (BandSetting::eucPulses, bundle.eucPulses);
    fn (BandSetting::eucOffset, bundle.eucOffset);
    fn (BandSetting::phaseOffset, bundle.phaseOffset);
    fn (BandSetting::steps, bundle.steps);
}

template <typename Relay> struct AttachmentFor;
template <> struct AttachmentFor<juce::WebSliderRelay>       { using Type = juce::WebSliderParameterAttachment; };
template <> struct AttachmentFor<juce::WebToggleButtonRelay> { using Type = juce::WebToggleButtonParameterAttachment; };
template <> struct AttachmentFor<juce::WebComboBoxRelay>     { using Type = juce::WebComboBoxParameterAttachment; };

template <typename Relay>
void makeRelay (std::unique_ptr<Relay>& relay, const juce::String& parameterId)
{
    relay = std::make_unique<Relay> (parameterId);
}

template <typename Relay>
void attach (std::unique_ptr<typename AttachmentFor<Relay>::Type>& attachment,
             Relay& relay,
             juce::AudioProcessorValueTreeState& apvts,
             const juce::String& parameterId)
{
    // Every relay is named by an identifier of the layout, so the parameter always exists.
    auto* parameter = apvts.getParameter (parameterId);
    jassert (parameter != nullptr);
    attachment = std::make_unique<typename AttachmentFor<Relay>::Type> (*parameter, relay, nullptr);
}

juce::var dialogResult (bool success, const juce::String& name)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("success", success);
    object->setProperty ("name", success ? name : juce::String());
    return juce::var (object);
}

const char* jsBool (bool value)
{
    return value ? "true" : "false";
}

// JUCE loads WebKitGTK into the host's process and closes it again when the module shuts down.
// Loading it starts threads of its own that outlive the close, and they crash the host once their
// code is unmapped; so the libraries stay loaded for the rest of the process.
void keepWebKitLoaded()
{
   #if JUCE_LINUX
    static const bool pinned = []
    {
        for (auto* name : { "libjavascriptcoregtk-4.1.so", "libwebkit2gtk-4.1.so",
                            "libjavascriptcoregtk-4.0.so", "libwebkit2gtk-4.0.so" })
            dlopen (name, RTLD_LAZY | RTLD_NODELETE);
        return true;
    }();
    juce::ignoreUnused (pinned);
   #endif
}
} // namespace

QuorvaneAudioProcessorEditor::QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    using namespace quorvane::ids;

    makeRelay (mixRelay, mix);
    makeRelay (stepsRelay, steps);
    makeRelay (rateRelay, rate);
    makeRelay (swingRelay, swing);
    makeRelay (attackRelay, attack);
    makeRelay (releaseRelay, release);
    makeRelay (crossover1Relay, crossover1);
    makeRelay (crossover2Relay, crossover2);
    makeRelay (crossover3Relay, crossover3);
    makeRelay (freqLowRelay, freqLow);
    makeRelay (freqHighRelay, freqHigh);

    for (int b = 0; b < numBands; ++b)
        forEachInBundle (bandRelays[(size_t) b], [b] (BandSetting setting, auto& relay) { makeRelay (relay, bandParamId (b, setting)); });

    for (int b = 0; b < numBands; ++b)
        for (int s = 0; s < maxSteps; ++s)
            makeRelay (stepRelays[(size_t) b][(size_t) s], stepParamId (b, s));

    keepWebKitLoaded();
    webView = std::make_unique<juce::WebBrowserComponent> (createWebViewOptions());

    // Each attachment sends its parameter's value to the relay as it is built, so the page
    // finds every relay filled when it asks.
    createAttachments();

    addAndMakeVisible (*webView);
    webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());

    setSize (editorWidth, editorHeight);
    startTimer (timerPeriodMs);
    tooltipStateSent = false;
}

QuorvaneAudioProcessorEditor::~QuorvaneAudioProcessorEditor()
{
    stopTimer();

    // While the page still exists, settle the promise of a dialog that will now never close.
    answerAbandonedDialog();
    fileChooser.reset();

    // The rest goes in reverse declaration order: attachments, then the web view, then the relays.
}

juce::WebBrowserComponent::Options QuorvaneAudioProcessorEditor::createWebViewOptions()
{
    using Options = juce::WebBrowserComponent::Options;

    auto options = Options {}
                       .withBackend (Options::Backend::webview2)
                      #if JUCE_WINDOWS
                       .withWinWebView2Options (Options::WinWebView2 {}
                                                    .withUserDataFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)))
                      #endif
                       .withNativeIntegrationEnabled()
                       .withResourceProvider ([this] (const juce::String& path) { return getResource (path); });

    const auto addRelay = [&options] (auto& relay) { options = options.withOptionsFrom (*relay); };

    addRelay (mixRelay);
    addRelay (stepsRelay);
    addRelay (rateRelay);
    addRelay (swingRelay);
    addRelay (attackRelay);
    addRelay (releaseRelay);
    addRelay (crossover1Relay);
    addRelay (crossover2Relay);
    addRelay (crossover3Relay);
    addRelay (freqLowRelay);
    addRelay (freqHighRelay);

    for (auto& band : bandRelays)
        forEachInBundle (band, [&addRelay] (BandSetting, auto& relay) { addRelay (relay); });

    const auto bind = [this] (void (QuorvaneAudioProcessorEditor::*handler) (const Arguments&, Completion))
    {
        return [this, handler] (const Arguments& args, Completion completion) { (this->*handler) (args, std::move (completion)); };
    };

    options = options.withNativeFunction ("setTooltipsEnabled", bind (&QuorvaneAudioProcessorEditor::onSetTooltipsEnabled))
                  .withNativeFunction ("savePreset", bind (&QuorvaneAudioProcessorEditor::onSavePreset))
                  .withNativeFunction ("loadPreset", bind (&QuorvaneAudioProcessorEditor::onLoadPreset))
                  .withNativeFunction ("getPresetList", bind (&QuorvaneAudioProcessorEditor::onGetPresetList))
                  .withNativeFunction ("getCurrentPreset", bind (&QuorvaneAudioProcessorEditor::onGetCurrentPreset))
                  .withNativeFunction ("selectNextPreset", bind (&QuorvaneAudioProcessorEditor::onSelectNextPreset))
                  .withNativeFunction ("selectPreviousPreset", bind (&QuorvaneAudioProcessorEditor::onSelectPreviousPreset))
                  .withNativeFunction ("deletePreset", bind (&QuorvaneAudioProcessorEditor::onDeletePreset))
                  .withNativeFunction ("isFactoryPreset", bind (&QuorvaneAudioProcessorEditor::onIsFactoryPreset))
                  .withNativeFunction ("savePresetWithDialog", bind (&QuorvaneAudioProcessorEditor::onSavePresetWithDialog))
                  .withNativeFunction ("loadPresetFromFile", bind (&QuorvaneAudioProcessorEditor::onLoadPresetFromFile))
                  .withNativeFunction ("getPluginVersion", [] (const Arguments&, Completion completion)
                                       { completion (juce::String (JucePlugin_VersionString)); });

    for (auto& band : stepRelays)
        for (auto& relay : band)
            addRelay (relay);

    return options;
}

void QuorvaneAudioProcessorEditor::createAttachments()
{
    using namespace quorvane::ids;
    auto& apvts = processorRef.apvts;

    attach (mixAttachment, *mixRelay, apvts, mix);
    attach (stepsAttachment, *stepsRelay, apvts, steps);
    attach (rateAttachment, *rateRelay, apvts, rate);
    attach (swingAttachment, *swingRelay, apvts, swing);
    attach (attackAttachment, *attackRelay, apvts, attack);
    attach (releaseAttachment, *releaseRelay, apvts, release);
    attach (crossover1Attachment, *crossover1Relay, apvts, crossover1);
    attach (crossover2Attachment, *crossover2Relay, apvts, crossover2);
    attach (crossover3Attachment, *crossover3Relay, apvts, crossover3);
    attach (freqLowAttachment, *freqLowRelay, apvts, freqLow);
    attach (freqHighAttachment, *freqHighRelay, apvts, freqHigh);

    for (int b = 0; b < numBands; ++b)
    {
        auto& relays = bandRelays[(size_t) b];
        auto& attachments = bandAttachments[(size_t) b];
        attach (attachments.enable, *relays.enable, apvts, bandParamId (b, BandSetting::enable));
        attach (attachments.depth, *relays.depth, apvts, bandParamId (b, BandSetting::depth));
        attach (attachments.rate, *relays.rate, apvts, bandParamId (b, BandSetting::rate));
        attach (attachments.eucOn, *relays.eucOn, apvts, bandParamId (b, BandSetting::eucOn));
        attach (attachments.eucSteps, *relays.eucSteps, apvts, bandParamId (b, BandSetting::eucSteps));
        attach (attachments.eucPulses, *relays.eucPulses, apvts, bandParamId (b, BandSetting::eucPulses));
        attach (attachments.eucOffset, *relays.eucOffset, apvts, bandParamId (b, BandSetting::eucOffset));
        attach (attachments.phaseOffset, *relays.phaseOffset, apvts, bandParamId (b, BandSetting::phaseOffset));
        attach (attachments.steps, *relays.steps, apvts, bandParamId (b, BandSetting::steps));
    }

    for (int b = 0; b < numBands; ++b)
        for (int s = 0; s < maxSteps; ++s)
            attach (stepAttachments[(size_t) b][(size_t) s], *stepRelays[(size_t) b][(size_t) s], apvts, stepParamId (b, s));
}

std::optional<juce::WebBrowserComponent::Resource> QuorvaneAudioProcessorEditor::getResource (const juce::String& path)
{
    return quorvane::web::getResource (path);
}

void QuorvaneAudioProcessorEditor::resized()
{
    if (webView != nullptr)
        webView->setBounds (getLocalBounds());
}

//==============================================================================
void QuorvaneAudioProcessorEditor::timerCallback()
{
    const bool signal = processorRef.hasSignal.load();
    juce::String args;
    for (const auto& step : processorRef.currentStep)
        args << step.load() << ",";

    // The result is not needed, but JUCE's Linux web view answers every evaluation and hands the
    // answers to the waiting callbacks in order: an evaluation without one would pass its answer
    // on to the next evaluation that waits for a result.
    webView->evaluateJavascript ("if (window.updatePlayhead) window.updatePlayhead(" + args + jsBool (signal) + ");",
                                 [] (juce::WebBrowserComponent::EvaluationResult) {});

    pushTooltipStateIfNeeded();
}

void QuorvaneAudioProcessorEditor::pushTooltipStateIfNeeded()
{
    // An answer normally comes within a tick or two; one that never comes must not stop the push.
    constexpr int ticksBeforeResend = 30;

    if (tooltipStateSent || (tooltipPushInFlight && ++ticksSinceTooltipPush < ticksBeforeResend))
        return;

    tooltipPushInFlight = true;
    ticksSinceTooltipPush = 0;

    const juce::String script = "(function () {"
                                " if (typeof window.restoreTooltipState !== 'function') return false;"
                                " window.restoreTooltipState(" + juce::String (jsBool (processorRef.tooltipsEnabled.load())) + ");"
                                " return true; })()";

    webView->evaluateJavascript (script, [this] (juce::WebBrowserComponent::EvaluationResult result)
    {
        tooltipPushInFlight = false;
        const auto* value = result.getResult();
        if (value != nullptr && value->isBool() && static_cast<bool> (*value))
            tooltipStateSent = true;
    });
}

//==============================================================================
void QuorvaneAudioProcessorEditor::onSetTooltipsEnabled (const Arguments& args, Completion completion)
{
    if (args.isEmpty())
    {
        completion (false);
        return;
    }

    processorRef.tooltipsEnabled.store (static_cast<bool> (args[0]));
    completion (true);
}

void QuorvaneAudioProcessorEditor::onSavePreset (const Arguments& args, Completion completion)
{
    completion (! args.isEmpty() && processorRef.presetManager.savePreset (args[0].toString()));
}

void QuorvaneAudioProcessorEditor::onLoadPreset (const Arguments& args, Completion completion)
{
    completion (! args.isEmpty() && processorRef.presetManager.loadPreset (args[0].toString()));
}

void QuorvaneAudioProcessorEditor::onGetPresetList (const Arguments&, Completion completion)
{
    juce::Array<juce::var> names;
    for (const auto& name : processorRef.presetManager.getPresetList())
        names.add (name);
    completion (names);
}

void QuorvaneAudioProcessorEditor::onGetCurrentPreset (const Arguments&, Completion completion)
{
    completion (processorRef.presetManager.getCurrentPresetName());
}

void QuorvaneAudioProcessorEditor::onSelectNextPreset (const Arguments&, Completion completion)
{
    completion (processorRef.presetManager.selectNextPreset());
}

void QuorvaneAudioProcessorEditor::onSelectPreviousPreset (const Arguments&, Completion completion)
{
    completion (processorRef.presetManager.selectPreviousPreset());
}

void QuorvaneAudioProcessorEditor::onDeletePreset (const Arguments& args, Completion completion)
{
    completion (! args.isEmpty() && processorRef.presetManager.deletePreset (args[0].toString()));
}

void QuorvaneAudioProcessorEditor::onIsFactoryPreset (const Arguments& args, Completion completion)
{
    completion (! args.isEmpty() && processorRef.presetManager.isFactoryPreset (args[0].toString()));
}

//==============================================================================
void QuorvaneAudioProcessorEditor::onSavePresetWithDialog (const Arguments&, Completion completion)
{
    launchPresetDialog ("Save Preset",
                        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                        std::move (completion),
                        &QuorvaneAudioProcessorEditor::onSavePresetDialogResult);
}

void QuorvaneAudioProcessorEditor::onLoadPresetFromFile (const Arguments&, Completion completion)
{
    launchPresetDialog ("Load Preset",
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        std::move (completion),
                        &QuorvaneAudioProcessorEditor::onLoadPresetDialogResult);
}

void QuorvaneAudioProcessorEditor::launchPresetDialog (const juce::String& title, int launchFlags, Completion completion,
                                                       void (QuorvaneAudioProcessorEditor::*onResult) (const juce::FileChooser&, Completion))
{
    const auto startLocation = processorRef.presetManager.getPresetsDirectory().getChildFile ("User");

    // Destroying the previous chooser closes its dialog and drops its callback; its request
    // is answered below instead, so the page's promise does not hang.
    auto previous = std::exchange (fileChooser, std::make_unique<juce::FileChooser> (title, startLocation, "*.json"));
    auto replaced = std::exchange (openDialogCompletion, std::move (completion));
    previous.reset();

    fileChooser->launchAsync (launchFlags, [this, onResult] (const juce::FileChooser& chooser)
    {
        if (auto answer = std::exchange (openDialogCompletion, nullptr))
            (this->*onResult) (chooser, std::move (answer));
    });

    if (replaced)
        replaced (dialogResult (false, {}));
}

void QuorvaneAudioProcessorEditor::onSavePresetDialogResult (const juce::FileChooser& chooser, Completion completion)
{
    const auto files = chooser.getResults();
    if (files.isEmpty())
    {
        completion (dialogResult (false, {}));
        return;
    }

    // Whatever folder or extension was chosen, a preset is saved by name into the user folder.
    const auto name = files.getFirst().getFileNameWithoutExtension();
    completion (dialogResult (processorRef.presetManager.savePreset (name), name));
}

void QuorvaneAudioProcessorEditor::onLoadPresetDialogResult (const juce::FileChooser& chooser, Completion completion)
{
    const auto files = chooser.getResults();
    if (files.isEmpty())
    {
        completion (dialogResult (false, {}));
        return;
    }

    const auto file = files.getFirst();
    completion (dialogResult (processorRef.presetManager.loadPresetFromFile (file), file.getFileNameWithoutExtension()));
}

void QuorvaneAudioProcessorEditor::answerAbandonedDialog()
{
    if (auto answer = std::exchange (openDialogCompletion, nullptr))
        answer (dialogResult (false, {}));
}

#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "WebKitRuntime.h"
#include "WebResources.h"

#include <cstdio>
#include <iterator>
#include <utility>

namespace
{
// What a std::unique_ptr member owns.
template <typename Member>
using Pointee = typename std::remove_reference_t<Member>::element_type;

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

struct PageUnavailable
{
    juce::String reason;   // why the page cannot be shown, for the log
    juce::String notice;   // what the editor shows in its place
};

// Why the web view cannot show the page here; nothing when it can.
std::optional<PageUnavailable> whyThePageCannotBeShown()
{
   #if JUCE_LINUX
    // The page is drawn by a process of its own that finds its display through DISPLAY alone; one
    // started without a display dies at once.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()
        || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return PageUnavailable { "there is no display to draw into (DISPLAY is not set or cannot be opened)",
                                 "The editor cannot show its page: there is no display to draw into.\n\n"
                                 "The plug-in processes audio as usual." };

    if (const auto missing = quorvane::webkit::loadForProcessLifetime(); missing.isNotEmpty())
        return PageUnavailable { "WebKitGTK cannot be loaded (" + missing + " not found)",
                                 "The editor needs WebKitGTK 4.1, which could not be loaded (" + missing + " not found).\n\n"
                                 "Install the package libwebkit2gtk-4.1-0, then restart the host application.\n"
                                 "The plug-in processes audio as usual." };
   #endif
    return std::nullopt;
}
} // namespace

template <typename Fn>
void QuorvaneAudioProcessorEditor::forEachGlobalParameter (Fn&& fn)
{
    using namespace quorvane::ids;
    fn (mix, mixRelay, mixAttachment);
    fn (steps, stepsRelay, stepsAttachment);
    fn (rate, rateRelay, rateAttachment);
    fn (swing, swingRelay, swingAttachment);
    fn (attack, attackRelay, attackAttachment);
    fn (release, releaseRelay, releaseAttachment);
    fn (crossover1, crossover1Relay, crossover1Attachment);
    fn (crossover2, crossover2Relay, crossover2Attachment);
    fn (crossover3, crossover3Relay, crossover3Attachment);
    fn (freqLow, freqLowRelay, freqLowAttachment);
    fn (freqHigh, freqHighRelay, freqHighAttachment);
}

template <typename Fn>
void QuorvaneAudioProcessorEditor::forEachBandParameter (Fn&& fn)
{
    using namespace quorvane::ids;
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = bandRelays[(size_t) b];
        auto& a = bandAttachments[(size_t) b];
        const auto each = [&fn, b] (BandSetting setting, auto& relay, auto& attachment) { fn (bandParamId (b, setting), relay, attachment); };
        each (BandSetting::enable, r.enable, a.enable);
        each (BandSetting::depth, r.depth, a.depth);
        each (BandSetting::rate, r.rate, a.rate);
        each (BandSetting::eucOn, r.eucOn, a.eucOn);
        each (BandSetting::eucSteps, r.eucSteps, a.eucSteps);
        each (BandSetting::eucPulses, r.eucPulses, a.eucPulses);
        each (BandSetting::eucOffset, r.eucOffset, a.eucOffset);
        each (BandSetting::phaseOffset, r.phaseOffset, a.phaseOffset);
        each (BandSetting::steps, r.steps, a.steps);
    }
}

template <typename Fn>
void QuorvaneAudioProcessorEditor::forEachStepParameter (Fn&& fn)
{
    using namespace quorvane::ids;
    for (int b = 0; b < numBands; ++b)
        for (int s = 0; s < maxSteps; ++s)
            fn (stepParamId (b, s), stepRelays[(size_t) b][(size_t) s], stepAttachments[(size_t) b][(size_t) s]);
}

QuorvaneAudioProcessorEditor::QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    const auto makeRelay = [] (const juce::String& id, auto& relay, auto&)
    {
        relay = std::make_unique<Pointee<decltype (relay)>> (id);
    };
    forEachGlobalParameter (makeRelay);
    forEachBandParameter (makeRelay);
    forEachStepParameter (makeRelay);

    if (const auto unavailable = whyThePageCannotBeShown())
        showPageUnavailable (unavailable->reason, unavailable->notice);
    else
        webView = std::make_unique<juce::WebBrowserComponent> (createWebViewOptions());

    // Each attachment sends its parameter's value to the relay as it is built, so the page
    // finds every relay filled when it asks.
    auto& apvts = processorRef.apvts;
    const auto attach = [&apvts] (const juce::String& id, auto& relay, auto& attachment)
    {
        // Every relay is named by an identifier of the layout, so the parameter always exists.
        auto* parameter = apvts.getParameter (id);
        jassert (parameter != nullptr);
        attachment = std::make_unique<Pointee<decltype (attachment)>> (*parameter, *relay, nullptr);
    };
    forEachGlobalParameter (attach);
    forEachBandParameter (attach);
    forEachStepParameter (attach);

    if (webView != nullptr)
    {
        addAndMakeVisible (*webView);
        webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    }

    setSize (editorWidth, editorHeight);
    // The timer only talks to the page. (JUCE's Linux web view without WebKit would write the
    // evaluations to a channel it never opened.)
    if (webView != nullptr)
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
                       .withResourceProvider ([this] (const juce::String& path) { return getResource (path); })
                       .withPageProcessEndedCallback ([this] (Options::PageProcessEnd end) { onPageProcessEnded (end); });

    const auto addRelay = [&options] (const juce::String&, auto& relay, auto&) { options = options.withOptionsFrom (*relay); };
    forEachGlobalParameter (addRelay);
    forEachBandParameter (addRelay);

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

    forEachStepParameter (addRelay);
    return options;
}

std::optional<juce::WebBrowserComponent::Resource> QuorvaneAudioProcessorEditor::getResource (const juce::String& path)
{
    return quorvane::web::getResource (path);
}

void QuorvaneAudioProcessorEditor::showPageUnavailable (const juce::String& reason, const juce::String& noticeText)
{
    juce::Logger::writeToLog ("[Editor] " + reason + "; the editor shows a notice instead of its page");

    webViewUnavailableNotice = std::make_unique<juce::Label> (juce::String(), noticeText);
    auto& notice = *webViewUnavailableNotice;
    notice.setJustificationType (juce::Justification::centred);
    notice.setFont (juce::FontOptions (17.0f));
    notice.setColour (juce::Label::backgroundColourId, juce::Colour (0xff1e1f24));
    notice.setColour (juce::Label::textColourId, juce::Colour (0xffe8e8ea));
    notice.setBorderSize (juce::BorderSize<int> (40));
    // Also when the page goes long after the editor was sized: nothing else would size the notice.
    notice.setBounds (getLocalBounds());
    addAndMakeVisible (notice);
}

void QuorvaneAudioProcessorEditor::onPageProcessEnded (juce::WebBrowserComponent::Options::PageProcessEnd end)
{
    // Nothing more reaches the page; the view would only show its last frame, or nothing.
    stopTimer();
    webView->setVisible (false);

    using End = juce::WebBrowserComponent::Options::PageProcessEnd;
    const auto [reason, headline] = [end]() -> std::pair<const char*, const char*>
    {
        switch (end)
        {
            case End::couldNotStart:      return { "the page's process could not be started", "The editor's page could not be started." };
            case End::endedBeforeShowing: return { "the page's process ended before it showed the page", "The editor's page ended before it was shown." };
            case End::notShownInTime:     return { "the page did not start within 10 seconds (its process was ended)", "The editor's page did not start." };
            case End::stoppedResponding:  return { "the page stopped responding for 5 seconds (its process was ended)", "The editor's page stopped responding." };
            case End::stopped:            break;
        }
        return { "the page stopped (its process ended)", "The editor's page stopped." };
    }();

    showPageUnavailable (reason, juce::String (headline) + "\n\nClose and reopen the editor to bring it back.\n"
                                                           "The plug-in processes audio as usual.");
}

void QuorvaneAudioProcessorEditor::resized()
{
    if (webView != nullptr)
        webView->setBounds (getLocalBounds());
    if (webViewUnavailableNotice != nullptr)
        webViewUnavailableNotice->setBounds (getLocalBounds());
}

//==============================================================================
void QuorvaneAudioProcessorEditor::timerCallback()
{
    // Loaded before formatting, as a call's arguments are evaluated in no fixed order; formatted
    // on the stack, as this runs thirty times a second.
    const bool signal = processorRef.hasSignal.load();
    int steps[quorvane::ids::numBands];
    for (size_t b = 0; b < std::size (steps); ++b)
        steps[b] = processorRef.currentStep[b].load();

    char script[128];
    std::snprintf (script, sizeof (script), "if (window.updatePlayhead) window.updatePlayhead(%d,%d,%d,%d,%s);",
                   steps[0], steps[1], steps[2], steps[3], jsBool (signal));

    // The result is not needed, but JUCE's Linux web view answers every evaluation and hands the
    // answers to the waiting callbacks in order: an evaluation without one would pass its answer
    // on to the next evaluation that waits for a result.
    webView->evaluateJavascript (script, [] (juce::WebBrowserComponent::EvaluationResult) {});

    pushTooltipStateIfNeeded();
}

void QuorvaneAudioProcessorEditor::pushTooltipStateIfNeeded()
{
    // A push made before the page has defined restoreTooltipState does nothing, so it is repeated,
    // one at a time, until the page answers that it applied the setting.
    if (tooltipStateSent || tooltipPushInFlight)
        return;

    tooltipPushInFlight = true;

    const juce::String script = "(function () {"
                                " if (typeof window.restoreTooltipState !== 'function') return false;"
                                " window.restoreTooltipState(" + juce::String (jsBool (processorRef.tooltipsEnabled.load())) + ");"
                                " return true; })()";

    // WebView2 keeps the callback itself, so it may not find the editor any more.
    webView->evaluateJavascript (script, [editor = SafePointer<QuorvaneAudioProcessorEditor> (this)] (juce::WebBrowserComponent::EvaluationResult result)
    {
        if (editor == nullptr)
            return;

        const auto* value = result.getResult();
        editor->tooltipPushInFlight = false;
        editor->tooltipStateSent = value != nullptr && value->isBool() && static_cast<bool> (*value);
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
    // The dialog being replaced will never answer its request: settle it here, so the page's
    // promise does not hang. Replacing the chooser closes that dialog and drops its callback.
    answerAbandonedDialog();

    // A dialog opens in its start folder only if that exists: before the first user preset is
    // saved it would open in the presets folder, and zenity would propose "User" as the name.
    // If the folder can't be made, the presets folder itself is the start: no name is proposed.
    const auto presetsFolder = processorRef.presetManager.getPresetsDirectory();
    auto startFolder = presetsFolder.getChildFile ("User");
    if (const auto made = startFolder.createDirectory(); made.failed())
    {
        juce::Logger::writeToLog ("[Editor] the User folder could not be made (" + made.getErrorMessage() + "); the dialog opens in "
                                  + presetsFolder.getFullPathName());
        startFolder = presetsFolder;
    }
    fileChooser = std::make_unique<juce::FileChooser> (title, startFolder, "*.json");
    openDialogCompletion = std::move (completion);

    fileChooser->launchAsync (launchFlags, [this, onResult] (const juce::FileChooser& chooser)
    {
        if (auto answer = std::exchange (openDialogCompletion, nullptr))
            (this->*onResult) (chooser, std::move (answer));
    });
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

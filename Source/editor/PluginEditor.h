#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "ParameterLayout.h"

#include <array>
#include <memory>
#include <optional>

class QuorvaneAudioProcessor;

// The plug-in's window: one web view showing the embedded page, a relay and an attachment per
// parameter, the native functions the page calls, and a timer pushing the playhead.
class QuorvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer
{
public:
    explicit QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor&);
    ~QuorvaneAudioProcessorEditor() override;

    void resized() override;
    void timerCallback() override;

    static std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path);

    static constexpr int editorWidth = 850;
    static constexpr int editorHeight = 550;
    static constexpr int timerPeriodMs = 33;

private:
    // One band's nine objects, in parameter-layout order; destroyed from steps back to enable.
    template <typename Slider, typename Toggle, typename Combo>
    struct BandBundle
    {
        std::unique_ptr<Toggle> enable;
        std::unique_ptr<Slider> depth;
        std::unique_ptr<Combo> rate;
        std::unique_ptr<Toggle> eucOn;
        std::unique_ptr<Slider> eucSteps;
        std::unique_ptr<Slider> eucPulses;
        std::unique_ptr<Slider> eucOffset;
        std::unique_ptr<Slider> phaseOffset;
        std::unique_ptr<Slider> steps;
    };

    using BandRelays = BandBundle<juce::WebSliderRelay, juce::WebToggleButtonRelay, juce::WebComboBoxRelay>;
    using BandAttachments = BandBundle<juce::WebSliderParameterAttachment,
                                       juce::WebToggleButtonParameterAttachment,
                                       juce::WebComboBoxParameterAttachment>;

    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    using Arguments = juce::Array<juce::var>;

    // Call fn (parameterId, relay, attachment) for each parameter of one group, in layout order.
    template <typename Fn> void forEachGlobalParameter (Fn&&);
    template <typename Fn> void forEachBandParameter (Fn&&);
    template <typename Fn> void forEachStepParameter (Fn&&);

    juce::WebBrowserComponent::Options createWebViewOptions();
    // Logs why the page cannot be shown and puts a notice in its place.
    void showPageUnavailable (const juce::String& reason, const juce::String& noticeText);
    // The page's process ended on its own, or did not start in time: the page can't come back
    // in this editor.
    void onPageProcessEnded (juce::WebBrowserComponent::Options::PageProcessEnd);

    // Native functions.
    void onSetTooltipsEnabled (const Arguments&, Completion);
    void onSavePreset (const Arguments&, Completion);
    void onLoadPreset (const Arguments&, Completion);
    void onGetPresetList (const Arguments&, Completion);
    void onGetCurrentPreset (const Arguments&, Completion);
    void onSelectNextPreset (const Arguments&, Completion);
    void onSelectPreviousPreset (const Arguments&, Completion);
    void onDeletePreset (const Arguments&, Completion);
    void onIsFactoryPreset (const Arguments&, Completion);
    void onSavePresetWithDialog (const Arguments&, Completion);
    void onLoadPresetFromFile (const Arguments&, Completion);

    // Preset file dialogs.
    void launchPresetDialog (const juce::String& title, int launchFlags, Completion,
                             void (QuorvaneAudioProcessorEditor::*onResult) (const juce::FileChooser&, Completion));
    void onSavePresetDialogResult (const juce::FileChooser&, Completion);
    void onLoadPresetDialogResult (const juce::FileChooser&, Completion);
    void answerAbandonedDialog();

    void pushTooltipStateIfNeeded();

    QuorvaneAudioProcessor& processorRef;

    std::unique_ptr<juce::WebSliderRelay> mixRelay;
    std::unique_ptr<juce::WebSliderRelay> stepsRelay;
    std::unique_ptr<juce::WebComboBoxRelay> rateRelay;
    std::unique_ptr<juce::WebSliderRelay> swingRelay;
    std::unique_ptr<juce::WebSliderRelay> attackRelay;
    std::unique_ptr<juce::WebSliderRelay> releaseRelay;
    std::unique_ptr<juce::WebSliderRelay> crossover1Relay;
    std::unique_ptr<juce::WebSliderRelay> crossover2Relay;
    std::unique_ptr<juce::WebSliderRelay> crossover3Relay;
    std::unique_ptr<juce::WebSliderRelay> freqLowRelay;
    std::unique_ptr<juce::WebSliderRelay> freqHighRelay;
    std::array<BandRelays, quorvane::ids::numBands> bandRelays;
    std::array<std::array<std::unique_ptr<juce::WebSliderRelay>, quorvane::ids::maxSteps>, quorvane::ids::numBands> stepRelays;

    std::unique_ptr<juce::WebBrowserComponent> webView;
    // Shown instead of the web view when it cannot start (no display, no WebKitGTK) or its page has gone.
    std::unique_ptr<juce::Label> webViewUnavailableNotice;

    std::unique_ptr<juce::WebSliderParameterAttachment> mixAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> stepsAttachment;
    std::unique_ptr<juce::WebComboBoxParameterAttachment> rateAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> swingAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> attackAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> releaseAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> crossover1Attachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> crossover2Attachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> crossover3Attachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> freqLowAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> freqHighAttachment;
    std::array<BandAttachments, quorvane::ids::numBands> bandAttachments;
    std::array<std::array<std::unique_ptr<juce::WebSliderParameterAttachment>, quorvane::ids::maxSteps>, quorvane::ids::numBands> stepAttachments;

    // True once the page has reported that it applied the stored tooltip setting.
    bool tooltipStateSent = false;
    bool tooltipPushInFlight = false;

    // The answer still owed to the page for the open preset dialog, if any.
    Completion openDialogCompletion;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessorEditor)
};

#include "PresetManager.h"
#include "AtomicFileWrite.h"
#include "ParseGuard.h"
#include "PresetDocument.h"
#include "PresetName.h"

using namespace quorvane::presets;

namespace
{
constexpr const char* defaultPresetName = "Default";
constexpr const char* customStateTag = "CustomState";
constexpr const char* stateType = "Parameters";   // the type of the parameter tree

void log (const juce::String& message)
{
    juce::Logger::writeToLog ("[PresetManager] " + message);
}

// The file's document when it is one applyPresetJson takes (a JSON object); a void var for
// anything else, a missing file included.
juce::var applicableDocumentIn (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    auto document = readPresetFile (file);
    return document.getDynamicObject() != nullptr ? document : juce::var();
}
} // namespace

VarnholtPresetManager::VarnholtPresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& name)
    : apvts (state), pluginName (name)
{
}

juce::File VarnholtPresetManager::getPresetsDirectory() const
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library")
        .getChildFile (pluginName)
        .getChildFile ("Presets");
}

juce::File VarnholtPresetManager::factoryFolder() const { return getPresetsDirectory().getChildFile ("Factory"); }
juce::File VarnholtPresetManager::userFolder() const { return getPresetsDirectory().getChildFile ("User"); }

bool VarnholtPresetManager::isFactoryPreset (const juce::String& name) const
{
    return presetFileIn (factoryFolder(), name).existsAsFile();
}

juce::var VarnholtPresetManager::createPresetJson() const
{
    auto* document = new juce::DynamicObject();
    juce::var result (document);

    document->setProperty ("parameters", createParametersObject (apvts.processor));
    if (getCustomState)
        document->setProperty ("customState", getCustomState());
    document->setProperty ("version", documentVersion);
    document->setProperty ("plugin", pluginName);
    return result;
}

bool VarnholtPresetManager::applyPresetJson (const juce::var& document)
{
    auto* object = document.getDynamicObject();
    if (object == nullptr)
        return false;

    if (object->hasProperty ("parameters"))
    {
        if (auto* parameters = object->getProperty ("parameters").getDynamicObject())
        {
            for (const auto& member : parameters->getProperties())
            {
                auto* parameter = apvts.getParameter (member.name.toString());
                if (parameter == nullptr)
                    continue;

                // NaN or infinity must never reach the audio thread; that parameter keeps its value.
                // A switch stores whatever it is given, so the value is held to 0...1 here: the
                // host must never see a normalised value outside it.
                if (const auto value = toFiniteFloat (member.value))
                    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, *value));
            }
        }
    }

    if (setCustomState && object->hasProperty ("customState"))
        setCustomState (object->getProperty ("customState"));

    return true;
}

std::optional<juce::File> VarnholtPresetManager::userFileFor (const juce::String& name) const
{
    if (name.isEmpty())
        return std::nullopt;

    // A name that would lead out of the preset folders reads, writes and deletes nothing.
    auto file = presetFileIn (userFolder(), name);
    if (file == juce::File())
    {
        log ("Invalid preset name: " + name);
        return std::nullopt;
    }
    return file;
}

bool VarnholtPresetManager::savePreset (const juce::String& name)
{
    const auto file = userFileFor (name);
    if (! file)
        return false;

    if (isFactoryPreset (name))
    {
        log ("Cannot overwrite factory preset: " + name);
        return false;
    }

    userFolder().createDirectory();

    if (! replaceFileAtomically (*file, toPresetText (createPresetJson())))
        return false;

    setCurrentPresetName (name);
    log ("Preset saved: " + name);
    return true;
}

std::optional<juce::File> VarnholtPresetManager::presetFileFor (const juce::String& name) const
{
    const auto userFile = userFileFor (name);
    if (! userFile)
        return std::nullopt;

    const auto factoryFile = presetFileIn (factoryFolder(), name);
    return factoryFile.existsAsFile() ? factoryFile : *userFile;
}

bool VarnholtPresetManager::canLoad (const juce::String& name) const
{
    const auto file = presetFileFor (name);
    return file && ! applicableDocumentIn (*file).isVoid();
}

bool VarnholtPresetManager::loadPreset (const juce::String& name)
{
    const auto file = presetFileFor (name);
    if (! file)
        return false;

    if (! file->existsAsFile())
    {
        log ("Preset not found: " + name);
        return false;
    }

    if (! applyPresetJson (applicableDocumentIn (*file)))
        return false;

    setCurrentPresetName (name);
    log ("Preset loaded: " + name);
    return true;
}

bool VarnholtPresetManager::loadPresetFromFile (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        log ("File not found: " + file.getFullPathName());
        return false;
    }

    if (! applyPresetJson (readPresetFile (file)))
    {
        log ("Failed to parse preset file: " + file.getFullPathName());
        return false;
    }

    setCurrentPresetName (file.getFileNameWithoutExtension());
    log ("Preset loaded from file: " + file.getFullPathName());
    return true;
}

bool VarnholtPresetManager::deletePreset (const juce::String& name)
{
    const auto file = userFileFor (name);
    if (! file)
        return false;

    if (isFactoryPreset (name))
    {
        log ("Cannot delete factory preset: " + name);
        return false;
    }

    if (! file->existsAsFile() || ! file->deleteFile())
        return false;

    const juce::ScopedLock lock (currentPresetNameLock);
    if (currentPresetName == name)
        currentPresetName = defaultPresetName;
    return true;
}

juce::StringArray VarnholtPresetManager::getPresetList() const
{
    juce::StringArray names;

    // A file whose name would not lead back to it (".json", "~x.json") is left out: offered to
    // the page, it could never load, and stepping through the list would stop at it.
    if (const auto factory = factoryFolder(); factory.isDirectory())
        for (const auto& file : factory.findChildFiles (juce::File::findFiles, false, "*.json"))
            if (const auto name = presetNameOf (file); name.isNotEmpty())
                names.add (name);

    if (const auto user = userFolder(); user.isDirectory())
        for (const auto& file : user.findChildFiles (juce::File::findFiles, false, "*.json"))
            if (const auto name = presetNameOf (file); name.isNotEmpty())
                names.addIfNotAlreadyThere (name);

    names.sort (true);
    return names;
}

juce::String VarnholtPresetManager::selectNextPreset() const { return neighbourInList (1); }
juce::String VarnholtPresetManager::selectPreviousPreset() const { return neighbourInList (-1); }

// An entry whose file cannot be loaded is passed over: named, its load would fail, the current
// name would stay, and every later step would name it again. A step reads the files it passes over
// and the one it names, which the page then loads (and so reads again).
juce::String VarnholtPresetManager::neighbourInList (int direction) const
{
    const auto names = getPresetList();
    const auto current = getCurrentPresetName();
    const auto count = names.size();
    const auto index = names.indexOf (current);

    if (index < 0)
    {
        for (const auto& name : names)
            if (canLoad (name))
                return name;
        return current;
    }

    for (int step = 1; step < count; ++step)
        if (const auto& name = names[(index + count + direction * step) % count]; canLoad (name))
            return name;
    return current;
}

juce::String VarnholtPresetManager::getCurrentPresetName() const
{
    const juce::ScopedLock lock (currentPresetNameLock);
    return currentPresetName;
}

void VarnholtPresetManager::setCurrentPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (currentPresetNameLock);
    currentPresetName = name;
}

std::unique_ptr<juce::XmlElement> VarnholtPresetManager::createStateXml() const
{
    auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return nullptr;

    xml->setAttribute ("currentPreset", getCurrentPresetName());

    if (getCustomState)
    {
        xml->deleteAllChildElementsWithTagName (customStateTag);
        xml->createNewChildElement (customStateTag)->setAttribute ("data", juce::JSON::toString (getCustomState(), true));
    }

    return xml;
}

void VarnholtPresetManager::restoreStateFromXml (const juce::XmlElement* root)
{
    if (root == nullptr)
        return;

    if (root->hasTagName (stateType))
    {
        auto tree = juce::ValueTree::fromXml (*root);

        // A value that is not a finite number is dropped for the parameter's current one, so
        // NaN or infinity never reaches the audio thread. The parameter state reads a value from
        // any child whose id names a parameter, whatever its tag, so every child is checked.
        static const juce::Identifier idKey ("id"), valueKey ("value");
        for (auto child : tree)
        {
            if (! child.hasProperty (valueKey))
                continue;

            if (auto* current = apvts.getRawParameterValue (child.getProperty (idKey).toString()))
                if (! toFiniteFloat (child.getProperty (valueKey)))
                    child.setProperty (valueKey, (double) current->load(), nullptr);
        }

        apvts.replaceState (tree);

        if (setCustomState)
            if (auto* custom = root->getChildByName (customStateTag))
                if (const auto data = custom->getStringAttribute ("data"); jsonIsShallowAndReadable (data))
                    setCustomState (juce::JSON::parse (data));
    }

    setCurrentPresetName (root->getStringAttribute ("currentPreset", defaultPresetName));
}

// The module driven through its VST3 interfaces alone, as a DAW with its own VST3 hosting drives
// it: component and edit controller from the module's factory, a host context with a run loop on
// the message thread, and a component handler that notes each restart request. A host restoring a
// state into the edit controller may hold a lock across setComponentState that its
// restartComponent waits for (Ardour 7.3 freezes so), so the restart must come from the message
// loop once that call has returned.
#include "PluginHost.h"
#include "Polling.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace Steinberg;

namespace
{
struct Restart
{
    int32 flags;
    bool duringSetComponentState;
    bool onMessageThread;
};

class RecordingHost final : public Vst::IHostApplication,
                            public Vst::IComponentHandler,
                            public Linux::IRunLoop
{
public:
    ~RecordingHost()
    {
        for (const auto& [fd, handler] : handlers->byFd)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

    FUnknown* context() { return static_cast<Vst::IHostApplication*> (this); }

    std::atomic<bool> inSetComponentState { false };

    std::vector<Restart> restarts()
    {
        const std::lock_guard<std::mutex> lock (restartsLock);
        return recorded;
    }

    bool waitForRestart (int32 flags, int timeoutMs)
    {
        return host::waitUntil ([this, flags] {
            const auto seen = restarts();
            return std::any_of (seen.begin(), seen.end(), [flags] (const Restart& r) { return (r.flags & flags) == flags; });
        }, timeoutMs);
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<Vst::IHostApplication*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }

    // Lives on the test's stack and outlives every object of the plug-in's.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t ours[] = u"QuorvaneHostTests";
        std::copy (std::begin (ours), std::end (ours), name);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const std::lock_guard<std::mutex> lock (restartsLock);
        recorded.push_back ({ flags, inSetComponentState.load(),
                              juce::MessageManager::getInstance()->isThisTheMessageThread() });
        return kResultOk;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        {
            const std::lock_guard<std::mutex> lock (handlers->lock);
            handlers->byFd[fd] = handler;
        }
        // JUCE's event loop may still call a callback it collected before the fd was unregistered,
        // so the callback looks its handler up and owns what it looks in.
        juce::LinuxEventLoop::registerFdCallback (fd, [h = handlers] (int readyFd) {
            if (auto* ready = h->find (readyFd))
                ready->onFDIsSet (readyFd);
        });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        std::vector<int> fds;
        {
            const std::lock_guard<std::mutex> lock (handlers->lock);
            for (auto it = handlers->byFd.begin(); it != handlers->byFd.end();)
            {
                if (it->second == handler)
                {
                    fds.push_back (it->first);
                    it = handlers->byFd.erase (it);
                }
                else
                    ++it;
            }
        }
        for (auto fd : fds)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

private:
    struct Handlers
    {
        std::mutex lock;
        std::map<int, Linux::IEventHandler*> byFd;

        Linux::IEventHandler* find (int fd)
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto it = byFd.find (fd);
            return it != byFd.end() ? it->second : nullptr;
        }
    };

    std::shared_ptr<Handlers> handlers = std::make_shared<Handlers>();
    std::mutex restartsLock;
    std::vector<Restart> recorded;
};

template <typename Interface>
Interface* queried (FUnknown* object)
{
    Interface* result = nullptr;
    if (object != nullptr && object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        result = nullptr;
    return result;
}

// The module's component and edit controller, created, initialised and connected as a DAW does,
// then taken down in the reverse order; all of it on the message thread.
class DirectlyHostedPlugin
{
public:
    explicit DirectlyHostedPlugin (RecordingHost& host)
    {
        host::onMessageThread ([&] { load (host); });
    }

    ~DirectlyHostedPlugin()
    {
        host::onMessageThread ([&] { unload(); });
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;

private:
    juce::DynamicLibrary library;
    IPluginFactory* factory = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    bool entered = false;

    void load (RecordingHost& host)
    {
        const auto module = host::pluginBundle().getChildFile ("Contents/x86_64-linux/Quorvane.so");
        if (! library.open (module.getFullPathName()))
            return;

        using EntryFn = bool (*) (void*);
        using FactoryFn = IPluginFactory* (*)();
        auto* entry = reinterpret_cast<EntryFn> (library.getFunction ("ModuleEntry"));
        auto* getFactory = reinterpret_cast<FactoryFn> (library.getFunction ("GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr)
            return;
        entered = entry (library.getNativeHandle());
        if (! entered)
            return;

        factory = getFactory();
        if (auto* factory3 = queried<IPluginFactory3> (factory))
        {
            factory3->setHostContext (host.context());
            factory3->release();
        }

        for (int32 i = 0; factory != nullptr && i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }
        if (component == nullptr || component->initialize (host.context()) != kResultOk)
            return;

        TUID controllerId;
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (host.context()) != kResultOk)
            return;

        componentConnection = queried<Vst::IConnectionPoint> (component);
        controllerConnection = queried<Vst::IConnectionPoint> (controller);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
        controller->setComponentHandler (&host);
    }

    void unload()
    {
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        for (auto* connection : { componentConnection, controllerConnection })
            if (connection != nullptr)
                connection->release();
        for (IPluginBase* part : std::initializer_list<IPluginBase*> { controller, component })
        {
            if (part != nullptr)
            {
                part->terminate();
                part->release();
            }
        }
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
                exit();
        library.close();
    }
};
} // namespace

TEST (HostControllerRestart, RestoredComponentStateIsAnnouncedFromTheMessageLoopAfterTheCallReturns)
{
    RecordingHost host;
    DirectlyHostedPlugin plugin (host);
    ASSERT_NE (plugin.controller, nullptr);

    // Never deleted through its reference count: it lives on this stack.
    MemoryStream state;
    tresult restored = kResultFalse;
    std::size_t restartsBefore = 0;
    host::onMessageThread ([&] {
        if (plugin.component->getState (&state) != kResultOk || state.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
            return;
        restartsBefore = host.restarts().size();
        host.inSetComponentState = true;
        restored = plugin.controller->setComponentState (&state);
        host.inSetComponentState = false;
    });
    ASSERT_EQ (restored, kResultOk);

    constexpr int32 valuesAndMapping = Vst::kParamValuesChanged | Vst::kParamIDMappingChanged;
    EXPECT_TRUE (host.waitForRestart (valuesAndMapping, 10000));
    // What the rest of that turn of the message loop brings counts too.
    host::onMessageThread ([] {});

    const auto restarts = host.restarts();
    int announcing = 0;
    for (auto i = restartsBefore; i < restarts.size(); ++i)
    {
        const auto& r = restarts[i];
        EXPECT_FALSE (r.duringSetComponentState) << "a restart (flags " << r.flags << ") came while setComponentState ran";
        EXPECT_TRUE (r.onMessageThread) << "a restart (flags " << r.flags << ") came on another thread";
        announcing += (r.flags & valuesAndMapping) == valuesAndMapping ? 1 : 0;
    }
    // Pending restarts are merged into one; a second would have the host read everything again.
    EXPECT_EQ (announcing, 1);
}

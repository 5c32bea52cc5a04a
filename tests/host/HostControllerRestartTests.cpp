// The module driven through its VST3 interfaces alone, as a DAW with its own VST3 hosting drives
// it: component and edit controller from the module's factory, a host context that may offer a
// run loop, and a component handler that notes each restart request and answers it as the DAW
// it plays would.
//
// Hosts are built to get the restart that announces a restored state within setComponentState.
// Qtractor answers every restart by reading the state and setting it back, and ignores only a
// restart that comes while it does so: one that came later would start an endless round. Ardour
// before 7.4 holds a lock across a preset load that its restartComponent takes as well: there the
// restart must come once the call has returned.
#include "HostProcesses.h"
#include "PluginHost.h"
#include "Polling.h"
#include "ScreenInput.h"
#include "XErrors.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr int32 valuesAndMapping = Vst::kParamValuesChanged | Vst::kParamIDMappingChanged;

struct Restart
{
    int32 flags;
    bool duringTheHostsLoad;
    std::thread::id thread;
};

// A lock that is not recursive, as a DAW's process lock: taking it again on the thread that holds
// it would hang that thread for good, which is reported instead.
class HostLock
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard (mutex);
        free.wait (guard, [this] { return ! owner.has_value(); });
        owner = std::this_thread::get_id();
    }

    // False when the calling thread holds it already, or it stays taken for timeoutMs.
    bool lockWithin (int timeoutMs)
    {
        std::unique_lock<std::mutex> guard (mutex);
        if (owner == std::this_thread::get_id())
            return false;
        if (! free.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return ! owner.has_value(); }))
            return false;
        owner = std::this_thread::get_id();
        return true;
    }

    void unlock()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            owner.reset();
        }
        free.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable free;
    std::optional<std::thread::id> owner;
};

class RecordingHost final : public Vst::IHostApplication,
                            public Vst::IComponentHandler,
                            public Linux::IRunLoop,
                            public IPlugFrame
{
public:
    explicit RecordingHost (bool offersRunLoopIn) : offersRunLoop (offersRunLoopIn) {}

    ~RecordingHost()
    {
        for (const auto& [fd, handler] : handlers->byFd)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

    FUnknown* context() { return static_cast<Vst::IHostApplication*> (this); }

    std::atomic<bool> loading { false };
    // How the DAW answers a restart, after it has been noted.
    std::function<void (int32)> answerRestart;

    std::vector<Restart> restarts()
    {
        const std::lock_guard<std::mutex> lock (restartsLock);
        return recorded;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<Vst::IHostApplication*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) && offersRunLoop)
            *obj = static_cast<Linux::IRunLoop*> (this);
        else if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*> (this);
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
        {
            const std::lock_guard<std::mutex> lock (restartsLock);
            recorded.push_back ({ flags, loading.load(), std::this_thread::get_id() });
        }
        if (answerRestart != nullptr)
            answerRestart (flags);
        return kResultOk;
    }

    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultOk; }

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

    const bool offersRunLoop;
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

    // Reads the component's state and sets it on the component and the edit controller, as a DAW
    // loads a preset or answers a restart. Either thread.
    bool setStateBack()
    {
        // Never deleted through its reference count: it lives on this stack.
        MemoryStream state;
        if (component->getState (&state) != kResultOk || state.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
            return false;
        if (component->setState (&state) != kResultOk || state.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
            return false;
        return controller->setComponentState (&state) == kResultOk;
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

// CPU time this whole process has used so far, every thread of the plug-in's included.
std::chrono::milliseconds processCpuTime()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    const auto micros = [] (const timeval& t) { return (long long) t.tv_sec * 1000000 + t.tv_usec; };
    return std::chrono::milliseconds ((micros (usage.ru_utime) + micros (usage.ru_stime)) / 1000);
}

struct HostBehaviour
{
    const char* name;
    bool offersRunLoop;
    bool setsStateBackOnEachRestart;  // as Qtractor, ignoring a restart that comes while it does so
    bool presentsAsArdour73;          // named as Ardour 7.3's executable, and holding its lock across the load
};

void PrintTo (const HostBehaviour& b, std::ostream* os) { *os << b.name; }

class HostControllerRestart : public ::testing::TestWithParam<HostBehaviour> {};

TEST_P (HostControllerRestart, OneStateLoadIsAnnouncedOnceTheWayTheHostCanTakeIt)
{
    const auto behaviour = GetParam();
    if (behaviour.presentsAsArdour73)
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName();
        ASSERT_TRUE (executable.startsWith ("ardour-7.3")) << "run through the test host's link named as Ardour 7.3's "
                                                              "executable (see CMakeLists.txt), not " << executable;
    }

    // Declared before the plug-in, so that they outlive every restart it sends.
    HostLock processLock;
    std::atomic<bool> wouldDeadlock { false };
    std::atomic<bool> restarting { false };

    RecordingHost host (behaviour.offersRunLoop);
    DirectlyHostedPlugin plugin (host);
    ASSERT_NE (plugin.controller, nullptr);
    if (behaviour.setsStateBackOnEachRestart)
    {
        host.answerRestart = [&] (int32) {
            if (restarting.exchange (true))
                return;
            plugin.setStateBack();
            restarting = false;
        };
    }
    if (behaviour.presentsAsArdour73)
    {
        host.answerRestart = [&] (int32) {
            if (! processLock.lockWithin (5000))
            {
                wouldDeadlock = true;
                return;
            }
            processLock.unlock();
        };
    }

    std::thread::id loadingThread;
    bool loaded = false;
    host::onMessageThread ([&] {
        loadingThread = std::this_thread::get_id();
        if (behaviour.presentsAsArdour73)
            processLock.lock();
        host.loading = true;
        loaded = plugin.setStateBack();
        host.loading = false;
        if (behaviour.presentsAsArdour73)
            processLock.unlock();
    });
    ASSERT_TRUE (loaded);

    const auto announcing = [&] {
        const auto seen = host.restarts();
        return std::count_if (seen.begin(), seen.end(), [] (const Restart& r) { return (r.flags & valuesAndMapping) == valuesAndMapping; });
    };
    if (behaviour.presentsAsArdour73)
        host::waitUntil ([&] { return announcing() > 0; }, 5000);

    // What follows the load, once it is announced: nothing.
    const auto settled = host.restarts().size();
    const auto cpuBefore = processCpuTime();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto cpuUsed = processCpuTime() - cpuBefore;
    const auto restarts = host.restarts();

    if (restarts.size() > settled + 100)
    {
        // A host that answers them on its message thread is stuck there for good: the plug-in
        // could not even be unloaded.
        std::cerr << (restarts.size() - settled) << " more restarts in the second after the load: they never stop" << std::endl;
        std::_Exit (3);
    }
    EXPECT_EQ (restarts.size(), settled) << (restarts.size() - settled) << " more restarts in the second after the load";
    EXPECT_LT (cpuUsed.count(), 250) << "ms of CPU time used in the second after the load: the process is not idle";
    EXPECT_FALSE (wouldDeadlock) << "the restart came on the thread that holds the host's lock, inside the load";

    if (behaviour.presentsAsArdour73)
    {
        ASSERT_EQ (restarts.size(), 1u);
        EXPECT_EQ (restarts[0].flags & valuesAndMapping, valuesAndMapping);
        EXPECT_FALSE (restarts[0].duringTheHostsLoad) << "the restart came while setComponentState ran";
    }
    else
    {
        // The restart within the load, and the one within the host's answer to it, which the host ignores.
        EXPECT_GE (restarts.size(), 1u);
        EXPECT_LE (restarts.size(), 2u);
        for (const auto& r : restarts)
        {
            EXPECT_TRUE (r.duringTheHostsLoad) << "a restart (flags " << r.flags << ") came after the load had returned";
            EXPECT_EQ (r.thread, loadingThread) << "a restart (flags " << r.flags << ") came on another thread than the load's";
        }
    }
    EXPECT_GE (announcing(), 1) << "the restored state was never announced";
}

const HostBehaviour behaviours[] = {
    { "SetsTheStateBackWithoutARunLoop", false, true, false },
    { "SetsTheStateBackWithARunLoop", true, true, false },
    // Run alone, through a link to the test host with that name (see CMakeLists.txt).
    { "PresentsAsArdour73AndHoldsItsLockAcrossTheLoad", false, false, true },
};

INSTANTIATE_TEST_SUITE_P (Hosts, HostControllerRestart, ::testing::ValuesIn (behaviours),
                          [] (const ::testing::TestParamInfo<HostBehaviour>& row) { return std::string (row.param.name); });

//==============================================================================
// Whether a window named after the page process lies anywhere under that window.
bool holdsPageWindow (Display* display, Window window)
{
    char* name = nullptr;
    if (XFetchName (display, window, &name) != 0 && name != nullptr)
    {
        const bool isPage = std::strstr (name, "juce_linux_subprocess") != nullptr;
        XFree (name);
        if (isPage)
            return true;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && ! found; ++i)
        found = holdsPageWindow (display, children[i]);
    if (children != nullptr)
        XFree (children);
    return found;
}

// A GTK host may destroy the window it gave the view, and with it the view's own windows and the
// page's, before it calls removed(): no request of the plug-in's on them may raise an X error.
TEST (HostViewTeardown, WindowDestroyedBeforeRemovedRaisesNoXError)
{
    // The DAW's own connection.
    const auto display = host::openDisplay();
    ASSERT_NE (display, nullptr);

    RecordingHost host (true);
    DirectlyHostedPlugin plugin (host);
    ASSERT_NE (plugin.controller, nullptr);

    const auto parent = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 40, 40, 850, 550, 0, 0, 0);
    XMapWindow (display.get(), parent);
    XSync (display.get(), False);

    IPlugView* view = nullptr;
    host::onMessageThread ([&] {
        view = plugin.controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return;
        view->setFrame (&host);
        if (view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID) != kResultOk)
        {
            view->release();
            view = nullptr;
        }
    });
    ASSERT_NE (view, nullptr);

    // Everything the view shows is in place: its page too, once its process has shown it.
    const auto pageShown = host::waitUntil ([&] { return holdsPageWindow (display.get(), parent); }, 30000, 50);
    EXPECT_TRUE (pageShown) << "the page's window never appeared in the view";

    XDestroyWindow (display.get(), parent);
    XSync (display.get(), False);
    // The plug-in reads what the server tells it of its destroyed windows before it is removed.
    juce::Thread::sleep (300);
    host::onMessageThread ([&] {
        view->removed();
        view->release();
    });

    const auto left = host::waitForNoChildProcesses();
    EXPECT_TRUE (left.empty()) << host::describe (left);
    // Whatever the plug-in still had queued has reached the server and come back.
    host::onMessageThread ([] {});
    juce::Thread::sleep (300);
    const auto errors = host::xErrorsSeen();
    EXPECT_TRUE (errors.empty()) << host::describe (errors);
}
} // namespace

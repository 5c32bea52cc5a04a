// Linked into JUCE's web view helper process in the ASan build only. LeakSanitizer in g++ 12's
// runtime crashes ("Tracer caught signal 11") walking the dynamic TLS that WebKit's libraries
// set up in that process, so its leak check there ends in a fatal error instead of a report.
// Memory errors and undefined behaviour in that process are still reported and end it.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

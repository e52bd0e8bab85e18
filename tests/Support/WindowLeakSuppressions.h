#pragma once

// The system libraries the window toolkit loads (font configuration, the session bus) keep caches for
// the life of the process, which the leak checker of a sanitized build reports at exit; they are none
// of ours. A test program that opens windows states this once, in one of its files, at file scope.
#define KESTRIO_WINDOW_LEAK_SUPPRESSIONS                                                                     \
    extern "C" const char* __lsan_default_suppressions() {                                                   \
        return "leak:libfontconfig.so\nleak:libdbus-1.so\n";                                                 \
    }

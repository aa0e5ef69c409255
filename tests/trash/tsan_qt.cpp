// ThreadSanitizer under an uninstrumented Qt, linked into window tests of a TSan build only.
//
// Qt hands memory between its threads through its own futex-based locks and atomics, which the
// sanitizer does not see, so every allocation Qt makes on one thread and frees on another (its
// thread pools, queued events) reads as a race. Interceptors called from Qt's libraries are left
// alone; the window's own code stays fully checked.
//
// A queued call from a worker to the window's thread (QMetaObject::invokeMethod): its slot object
// is made and posted on the worker and run, then freed, on the window's thread, through Qt's event
// queue. Only races with an access inside that call are left out: what the worker hands over is
// still checked (it goes through a future's wait or an atomic).

extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "race:invokeMethod\n";
}

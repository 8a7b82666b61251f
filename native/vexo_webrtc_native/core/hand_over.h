#pragma once

// A value one thread hands another through GLib or GStreamer (a main context's queue, a promise, a
// signal emitted on a streaming thread) is ordered by their locks, which the thread sanitizer cannot
// see: they are not built with it. The hand-over says so where it is made, once before the handing
// thread lets go of `address` and once where the other thread takes it. Outside a thread sanitizer
// tree both are nothing.
//
//     handOverRelease(task);   // then g_source_attach(…)
//     handOverAcquire(task);   // first thing where the task runs

#if defined(__SANITIZE_THREAD__)
#define VEXO_HAND_OVER_ANNOTATED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXO_HAND_OVER_ANNOTATED 1
#endif
#endif

#if defined(VEXO_HAND_OVER_ANNOTATED)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace vexo_webrtc_native::core {

inline void handOverRelease([[maybe_unused]] const void *address) {
#if defined(VEXO_HAND_OVER_ANNOTATED)
    __tsan_release(const_cast<void *>(address));
#endif
}

inline void handOverAcquire([[maybe_unused]] const void *address) {
#if defined(VEXO_HAND_OVER_ANNOTATED)
    __tsan_acquire(const_cast<void *>(address));
#endif
}

}  // namespace vexo_webrtc_native::core

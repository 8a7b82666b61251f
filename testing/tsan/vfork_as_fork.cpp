// Qt's QProcess (6.4) starts a program with clone(CLONE_VM | CLONE_VFORK): the child runs in the
// parent's memory, on the parent's thread-local state, until it execs. The thread sanitizer's clone
// interceptor does its fork bookkeeping on both sides of such a clone, and the side run in the child
// lands in the parent thread's own state: that thread's count of ignored interceptors ends unbalanced,
// and from then on no lock, condition variable or thread start it makes is seen. Every value it hands
// another thread afterwards, through a port, a scheduler's queue or Asio's, is reported as a race.
// Every test that starts a peer (a registrar, a browser, a sound server) did so from its main thread.
//
// In a thread-sanitizer program, then, such a clone becomes a fork that the sanitizer follows: the
// child, a copy of the parent, runs the same function and leaves with what it returns (it execs),
// and the parent gets the child's pid, and its pidfd when one was asked for. Any other clone goes on
// to the sanitizer's. Like the options, this object is in every program and library of the tree, so
// it is weak: the program's own copy, found first, is the one that runs.

#include <dlfcn.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void *), void *, int, void *, ...);

constexpr int vforkLike = CLONE_VM | CLONE_VFORK;

// What a fork gives as well: no flag beyond these, and SIGCHLD at the end.
bool forkWillDo(int flags) {
    return (flags & vforkLike) == vforkLike && (flags & ~(vforkLike | CLONE_PIDFD | CSIGNAL)) == 0 &&
           (flags & CSIGNAL) == SIGCHLD;
}

}  // namespace

extern "C" __attribute__((weak)) int clone(int (*function)(void *), void *stack, int flags, void *argument,
                                           ...) {
    va_list rest;
    va_start(rest, argument);
    int *parentTid = va_arg(rest, int *);
    void *tls = va_arg(rest, void *);
    int *childTid = va_arg(rest, int *);
    va_end(rest);
    if (forkWillDo(flags)) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(function(argument));
        if (pid < 0) return -1;
        if ((flags & CLONE_PIDFD) != 0) {
            // Still ours to name: only a wait for any child at all could have reaped it by now.
            const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            if (pidfd < 0) {
                const int error = errno;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                errno = error;
                return -1;
            }
            *parentTid = pidfd;
        }
        return pid;
    }
    static const auto next = reinterpret_cast<CloneFunction>(::dlsym(RTLD_NEXT, "clone"));
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}

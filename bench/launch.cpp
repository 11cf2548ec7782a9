// Starts a program with the moment of its launch in its environment, so that its start-up
// probe can time its first frame from there: the kernel keeps a process's start time only in
// clock ticks (10 ms apart on most machines), too coarse for figures of a few tens of
// milliseconds. QUILLET_LAUNCHED_AT holds CLOCK_BOOTTIME in nanoseconds, read just before the
// program replaces this one, so its loading and static initialisation are counted.
// Usage: quillet-bench-launch PROGRAM [ARGUMENTS...]

#include <cstdio>
#include <cstdlib>
#include <string>

#include <time.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: quillet-bench-launch PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long long nanoseconds =
        static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    setenv("QUILLET_LAUNCHED_AT", std::to_string(nanoseconds).c_str(), 1);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}

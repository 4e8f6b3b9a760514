// The CPU time each given process has used so far, all its threads, the ended ones included, in
// nanoseconds from the process's own CPU clock: the tick-rounded times of /proc/PID/stat are too
// coarse for a process that idles. Prints "PID NANOSECONDS" per process, -1 for one that is gone.
//   process_cpu PID...
#include <time.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const long pid = std::strtol(argv[i], nullptr, 10);
        clockid_t clock;
        timespec used{};
        long long nanoseconds = -1;
        if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0 && clock_gettime(clock, &used) == 0)
            nanoseconds = static_cast<long long>(used.tv_sec) * 1000000000 + used.tv_nsec;
        std::printf("%ld %lld\n", pid, nanoseconds);
    }
}

// Drives a frame consumer (bench_host or floor_writer) through a socat pseudo-terminal pair
// and measures it from the outside: frames and bytes it reports on its standard input/output,
// CPU time from /proc/<pid>/stat (utime+stime) and /proc/<pid>/task/*/schedstat, peak memory
// from /proc/<pid>/status (VmHWM), and the time from a frame's last byte to its three files.
//
//   pipeline_driver MODE [options] -- TARGET [ARGS...]
//
// Modes (every one bounded in count and time; results as key=value lines on stdout):
//   throughput --first N --total M   frames as fast as the pty takes them; figures after N
//                                     and after M frames
//   latency --samples N [--dir D] [--samples-out F]
//                                     one frame, then wait (inotify IN_MOVED_TO on D, default:
//                                     the target's directory) until time.csv, time.xml and
//                                     time.txt are renamed in; repeated N times; F gets every
//                                     sample in microseconds, one a line
//   noise --bytes N --window W       N bytes without the pair AB CD; CPU of the first and the
//                                     last W bytes
//   paced --rate R --max-seconds S [--signals 0]
//                                     prints "ready", waits for SIGUSR1 (not with --signals 0),
//                                     then sends R frames/s until SIGUSR2 or S seconds; then
//                                     sent vs decoded, and CPU per frame of the whole process
//                                     and of its main (event-loop) thread
//   answer --samples N [--samples-out F]
//                                     one frame, then HTTP GETs on 127.0.0.1:8180 until an
//                                     answer shows its shot clock; the time from the frame's
//                                     last byte written to that answer read whole; N times
//
// Throughput and paced runs also give the CPU of the target's main thread alone (the thread
// that runs the event loop): schedstat of task <pid>. After a throughput run the lines of the
// data log next to the target are counted (log_lines).
//
// The target gets QUORVANE_SERIAL_PORTS=<port end> and QT_QPA_PLATFORM=offscreen.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Flushes stdout before exiting with 1, so key=value lines already printed are kept. std::exit
// does not destroy locals such as main's Session, so its children are not stopped here. They rely
// on the death signal Spawn asks for.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "pipeline_driver: %s\n", message.c_str());
    std::fflush(stdout);
    std::exit(1);
}

// Converts any steady_clock duration to seconds as a double: 1500 ms gives 1.5.
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Prints one flushed key=value line per figure, so a reader sees results as they come. %.6g keeps
// six significant digits: 0.000123456789 prints as 0.000123457.
void Out(const std::string& key, double value) {
    std::printf("%s=%.6g\n", key.c_str(), value);
    std::fflush(stdout);
}
// The integer overload prints counts exactly. Callers pass unsigned long long (0ULL included) so
// that this overload, not the double one, is chosen.
void Out(const std::string& key, unsigned long long value) {
    std::printf("%s=%llu\n", key.c_str(), value);
    std::fflush(stdout);
}

// ---- processes -------------------------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& args, int stdinFd, int stdoutFd, int stderrFd,
            const std::vector<std::string>& env) {
    // Forks, then in the child redirects stdio, adds the environment and execs args[0] through the
    // PATH search of execvp.
    const pid_t pid = ::fork();
    if (pid < 0) {
        Fail("fork failed");
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The driver blocks SIGUSR1/SIGUSR2 and ignores SIGPIPE before spawning. Both the mask and
        // the ignored disposition survive fork and exec, so the child resets them to give the
        // target normal signals.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        // A negative descriptor keeps the inherited one. The pipe ends are O_CLOEXEC, but dup2
        // clears that flag on the new descriptor, so only the redirected copies reach the target.
        if (stdinFd >= 0)
            ::dup2(stdinFd, STDIN_FILENO);
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
        if (stderrFd >= 0)
            ::dup2(stderrFd, STDERR_FILENO);
        // putenv keeps the given string itself, so these strings must outlive the call. The
        // caller's vector lives on in the child until exec replaces it.
        for (const std::string& e : env) {
            ::putenv(const_cast<char*>(e.c_str()));
        }
        // execvp needs a null-terminated array of pointers into args.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        // Reached only when exec failed. _exit skips the parent's stdio buffers and atexit
        // handlers, which fork copied, so driver output is not printed twice.
        std::perror("exec");
        ::_exit(127);
    }
    return pid;
}

// Polls waitpid with WNOHANG every 10 ms, so 3000 ms means about 300 tries. It returns true once
// the child is reaped. On false, the child may still be running and is not reaped.
bool WaitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        ::usleep(10000);
    }
    return false;
}

// A pid of zero or less was never started. Otherwise the child gets SIGTERM and 3 s to exit, then
// SIGKILL and a blocking waitpid, so no zombie is left.
void Stop(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!WaitExit(pid, 3000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Holds a running target's pid and the driver's ends of its stdin and stdout pipes. buffer keeps
// bytes read past the last complete line.
struct Target {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output
    std::string buffer;

    // Returns the first complete line in buffer, reading 4096-byte chunks until the deadline.
    // Extra lines that arrive together stay buffered for later calls. A poll timeout or error
    // loops back to recompute the time left. The result is nullopt on timeout, end of stream or
    // read error.
    std::optional<std::string> readLine(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return line;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count());
            if (left <= 0)
                return std::nullopt;
            pollfd fd{out, POLLIN, 0};
            if (::poll(&fd, 1, left) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(out, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Frames and bytes the target has taken in so far.
    std::pair<unsigned long long, unsigned long long> count() {
        // Sends the 6 bytes of "count\n", without the array's terminator. A short or failed write
        // means the target's stdin is gone. SIGPIPE is ignored in main, so this is an error return
        // rather than death.
        static const char command[] = "count\n";
        if (::write(in, command, sizeof command - 1) != sizeof command - 1) {
            Fail("target went away");
        }
        // The target has 10 s to answer. Both numbers are totals since it started, so callers
        // subtract a baseline. A line that does not parse gives zeros.
        const auto line = readLine(10000);
        if (!line)
            Fail("target does not answer");
        unsigned long long frames = 0, bytes = 0;
        std::istringstream(*line) >> frames >> bytes;
        return {frames, bytes};
    }
};

// utime and stime in seconds.
struct CpuTimes {
    // Both figures are in seconds, converted from clock ticks.
    double user = 0;
    double system = 0;
    double total() const { return user + system; }
};

// Parses /proc/<pid>/stat from the last ')', since the command name in parentheses may hold spaces
// or ')'. Skipping ") " starts at the state field, so index 11 is utime and index 12 is stime. At
// 100 ticks per second, 250 ticks gives 2.5 s. An unreadable file gives zeros.
CpuTimes StatCpuTimes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i == 11)
            utime = std::stoull(field);
        if (i == 12)
            stime = std::stoull(field);
    }
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {static_cast<double>(utime) / tick, static_cast<double>(stime) / tick};
}

// The sum of user and system time, at tick resolution.
double StatCpuSeconds(pid_t pid) {
    return StatCpuTimes(pid).total();
}

// Time on CPU of every thread, in seconds, with nanosecond resolution.
double SchedCpuSeconds(pid_t pid) {
    // Sums the first schedstat field (nanoseconds on CPU) of each thread listed now. Threads that
    // have already ended are not counted. "." and ".." are skipped.
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = ::opendir(dir.c_str());
    if (tasks == nullptr)
        return 0;
    unsigned long long total = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(dir + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (file >> ns)
            total += ns;
    }
    ::closedir(tasks);
    return static_cast<double>(total) / 1e9;
}

// Time on CPU of the main thread alone (the event loop of a Qt program), in seconds.
double MainThreadCpuSeconds(pid_t pid) {
    // The main thread's task id equals the pid. A missing file leaves ns at 0.
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/schedstat");
    unsigned long long ns = 0;
    file >> ns;
    return static_cast<double>(ns) / 1e9;
}

// Finds the line starting with "<key>:", for example "VmHWM:   51234 kB". stoull skips the spaces
// and stops at " kB", giving 51234. An absent key gives 0.
unsigned long long StatusKb(pid_t pid, const std::string& key) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1));
        }
    }
    return 0;
}

// ---- frames ----------------------------------------------------------------------------

// Model-1 frames of game clock 9:59 whose shot clock runs 10..99, so every document changes
// but keeps its size.
std::string Frame(unsigned long long index) {
    // The shot byte cycles 10..99: index 0 gives 10, 89 gives 99 and 90 gives 10 again. Each frame
    // is 9 bytes ending in AB CD, with the shot at offset 5, which Answer reads back.
    const unsigned char shot = static_cast<unsigned char>(10 + index % 90);
    const unsigned char bytes[9] = {0x21, 0x00, 0x3B, 0x09, 0x00, shot, 0x04, 0xAB, 0xCD};
    return std::string(reinterpret_cast<const char*>(bytes), 9);
}

// Loops over partial writes and retries EINTR. Any other write error returns false.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes `count` frames from `first` on, in chunks, as fast as the pty takes them.
void WriteFrames(int fd, unsigned long long first, unsigned long long count) {
    // Each chunk of 900 frames is 8100 bytes in one WriteAll. Frame indexes run on from first, so
    // the shot sequence continues across calls.
    constexpr unsigned long long kChunkFrames = 900;
    std::string chunk;
    for (unsigned long long sent = 0; sent < count;) {
        const unsigned long long n = std::min(kChunkFrames, count - sent);
        chunk.clear();
        for (unsigned long long i = 0; i < n; ++i)
            chunk += Frame(first + sent + i);
        if (!WriteAll(fd, chunk.data(), chunk.size()))
            Fail("write to the pty failed");
        sent += n;
    }
}

// ---- the session: socat, target, sender end --------------------------------------------

struct Session {
    // dir is the temporary directory holding the two pty links. sender is the driver's write end.
    // targetDir is the directory of the target's executable.
    std::string dir;
    pid_t socat = -1;
    int sender = -1;
    Target target;
    std::string targetDir;

    // close resets every field it releases, so calling it again in the destructor after main's
    // explicit call does nothing.
    ~Session() { close(); }

    void open(const std::vector<std::string>& targetArgs) {
        // mkdtemp replaces the XXXXXX in place and creates the directory.
        char pattern[] = "/tmp/quorvane-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            Fail("mkdtemp failed");
        dir = pattern;
        const std::string senderPath = dir + "/sender";
        const std::string portPath = dir + "/port";
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // socat makes two linked raw pseudo-terminals without echo, with links at sender and port.
        // Bytes written to one come out of the other. Its stdio goes to /dev/null.
        socat =
            Spawn({"socat", "pty,raw,echo=0,link=" + senderPath, "pty,raw,echo=0,link=" + portPath},
                  devnull, devnull, devnull, {});
        // Waits up to 500 × 10 ms = 5 s for both links to exist.
        struct stat info;
        for (int i = 0; i < 500 && (::stat(senderPath.c_str(), &info) != 0 ||
                                    ::stat(portPath.c_str(), &info) != 0);
             ++i) {
            ::usleep(10000);
        }
        sender = ::open(senderPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (sender < 0)
            Fail("socat pty pair did not come up");

        // One pipe carries commands into the target's stdin, the other its stdout lines back. Its
        // stderr stays the driver's (-1).
        int toTarget[2], fromTarget[2];
        if (::pipe2(toTarget, O_CLOEXEC) != 0 || ::pipe2(fromTarget, O_CLOEXEC) != 0) {
            Fail("pipe failed");
        }
        target.pid = Spawn(targetArgs, toTarget[0], fromTarget[1], -1,
                           {"QUORVANE_SERIAL_PORTS=" + portPath, "QT_QPA_PLATFORM=offscreen"});
        ::close(toTarget[0]);
        ::close(fromTarget[1]);
        ::close(devnull);
        // The driver keeps the write end of the target's stdin and the read end of its stdout. The
        // child's ends were closed above, so end of stream is seen when either side goes.
        target.in = toTarget[1];
        target.out = fromTarget[0];
        // Allows 20 s for a first line starting with "ready". It is echoed, for example as
        // "target_ready listening=8180".
        const auto ready = target.readLine(20000);
        if (!ready || ready->rfind("ready", 0) != 0)
            Fail("target did not start");
        std::printf("target_%s\n", ready->c_str());
        // readlink does not NUL-terminate, so only n bytes are used. targetDir, the path up to the
        // last '/', is Latency's default directory and where main looks for the data log.
        char exe[4096];
        const ssize_t n = ::readlink(("/proc/" + std::to_string(target.pid) + "/exe").c_str(), exe,
                                     sizeof exe - 1);
        if (n > 0) {
            std::string path(exe, static_cast<size_t>(n));
            targetDir = path.substr(0, path.rfind('/'));
        }
        // One byte first: it ends whatever the receive field holds at start-up.
        const char nul = 0;
        // Waits until the target reports at least one byte taken, so every mode's baseline count
        // is taken after start-up.
        WriteAll(sender, &nul, 1);
        waitFor([&] { return target.count().second >= 1; }, 10000, "first byte");
    }

    // Asks the target every `pollUs` until `done` holds; fails after `timeoutMs`.
    template <typename Done>
    void waitFor(Done done, int timeoutMs, const char* what, int pollUs = 2000) {
        // done is tested before the first sleep, so a condition already true returns at once. In
        // these uses, each test sends a count command.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (Clock::now() > deadline)
                Fail(std::string("timed out waiting for ") + what);
            ::usleep(static_cast<useconds_t>(pollUs));
        }
    }

    // Closing the target's stdin is its end of input: it prints its final line (echoed as
    // target_final...) and gets 5 s to exit before Stop. The target goes before socat, so its port
    // stays open while it finishes.
    void close() {
        if (target.pid > 0) {
            ::close(target.in);
            const auto last = target.readLine(5000);
            if (last)
                std::printf("target_%s\n", last->c_str());
            if (!WaitExit(target.pid, 5000))
                Stop(target.pid);
            ::close(target.out);
            target.pid = -1;
        }
        if (sender >= 0)
            ::close(sender), sender = -1;
        if (socat > 0)
            Stop(socat), socat = -1;
        if (!dir.empty()) {
            std::remove((dir + "/sender").c_str());
            std::remove((dir + "/port").c_str());
            ::rmdir(dir.c_str());
            dir.clear();
        }
        std::fflush(stdout);
    }
};

// ---- modes -----------------------------------------------------------------------------

void Throughput(Session& s, unsigned long long first, unsigned long long total) {
    // Runs two phases: up to first, then up to total, counted from the baseline. With --first
    // 10000 --total 500000, the at10000_* figures cover 10000 frames and the at500000_* figures
    // cover the next 490000, starting at frame index 10000.
    unsigned long long sent = 0;
    const auto [frames0, bytes0] = s.target.count();
    for (const unsigned long long goal : {first, total}) {
        const CpuTimes stat0 = StatCpuTimes(s.target.pid);
        const double sched0 = SchedCpuSeconds(s.target.pid);
        const double main0 = MainThreadCpuSeconds(s.target.pid);
        const auto wall0 = Clock::now();
        const unsigned long long n = goal - sent;
        // A writer thread lets this thread poll counts while writes block on a full pty. It reads
        // sent by reference, but sent changes only after the join.
        std::thread writer([&] { WriteFrames(s.sender, sent, n); });
        // Polls every 10 ms for up to 240 s. wall1 is taken when the target reports the goal, not
        // when the writer ends.
        s.waitFor([&] { return s.target.count().first - frames0 >= goal; }, 240000, "frames",
                  10000);
        const auto wall1 = Clock::now();
        writer.join();
        const CpuTimes stat1 = StatCpuTimes(s.target.pid);
        const double sched1 = SchedCpuSeconds(s.target.pid);
        const double main1 = MainThreadCpuSeconds(s.target.pid);
        sent = goal;
        const std::string tag = "at" + std::to_string(goal);
        const double frames = static_cast<double>(n);
        Out(tag + "_frames", n);
        Out(tag + "_seconds", Seconds(wall1 - wall0));
        Out(tag + "_fps", frames / Seconds(wall1 - wall0));
        // Per frame is the difference × 1e6 / n: 0.5 s over 10000 frames gives 50 µs. stat figures
        // have tick resolution, sched figures nanosecond resolution.
        Out(tag + "_cpu_us_per_frame_stat", (stat1.total() - stat0.total()) * 1e6 / frames);
        Out(tag + "_user_us_per_frame_stat", (stat1.user - stat0.user) * 1e6 / frames);
        Out(tag + "_system_us_per_frame_stat", (stat1.system - stat0.system) * 1e6 / frames);
        Out(tag + "_cpu_us_per_frame_sched", (sched1 - sched0) * 1e6 / frames);
        Out(tag + "_main_cpu_us_per_frame_sched", (main1 - main0) * 1e6 / frames);
        // VmHWM is the peak resident size since start. VmRSS is the size now.
        Out(tag + "_vmhwm_kb", StatusKb(s.target.pid, "VmHWM"));
        Out(tag + "_vmrss_kb", StatusKb(s.target.pid, "VmRSS"));
    }
    // Taken after both phases, so frames_decoded covers all frames sent. The byte total is unused.
    const auto [frames1, bytes1] = s.target.count();
    Out("frames_sent", total);
    Out("frames_decoded", frames1 - frames0);
}

// <prefix>_samples, _missed, _median_us, _p99_us and _max_us of the samples (microseconds);
// every sample also into `samplesOut`, one a line, when named.
void ReportSamples(const std::string& prefix, std::vector<double> micros, unsigned long long missed,
                   const std::string& samplesOut) {
    // Samples are written in the order measured, before sorting.
    if (!samplesOut.empty()) {
        std::ofstream out(samplesOut);
        for (const double us : micros)
            out << us << '\n';
    }
    std::sort(micros.begin(), micros.end());
    // Nearest rank: index ceil(q·n) − 1, capped at n − 1. With n = 1000, q 0.5 picks index 499 and
    // 0.99 picks 989. With n = 1, both pick index 0. An empty list gives 0.
    auto at = [&](double q) {
        if (micros.empty())
            return 0.0;
        const size_t index =
            std::min(micros.size() - 1,
                     static_cast<size_t>(std::ceil(q * static_cast<double>(micros.size())) - 1));
        return micros[index];
    };
    Out(prefix + "_samples", static_cast<unsigned long long>(micros.size()));
    Out(prefix + "_missed", missed);
    Out(prefix + "_median_us", at(0.5));
    Out(prefix + "_p99_us", at(0.99));
    Out(prefix + "_max_us", micros.empty() ? 0.0 : micros.back());
}

// Only renames into dir raise IN_MOVED_TO, so a file written in place there is not seen.
void Latency(Session& s, unsigned long long samples, std::string dir,
             const std::string& samplesOut) {
    if (dir.empty())
        dir = s.targetDir;
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_MOVED_TO) < 0) {
        Fail("inotify on " + dir + " failed");
    }
    const auto [frames0, bytes0] = s.target.count();
    const std::set<std::string> wanted = {"time.csv", "time.xml", "time.txt"};
    std::vector<double> micros;
    unsigned long long missed = 0;
    const auto runDeadline = Clock::now() + std::chrono::seconds(120);
    // The whole run is capped at 120 s, so fewer samples than asked may be taken.
    for (unsigned long long i = 0; i < samples && Clock::now() < runDeadline; ++i) {
        const std::string frame = Frame(i);
        WriteAll(s.sender, frame.data(), frame.size());
        // t0 is taken once the frame's last byte has been handed to the pty.
        const auto t0 = Clock::now();
        std::set<std::string> seen;
        // Each sample waits up to 2 s for all three names. If any is missing, the frame counts as
        // missed and gives no time.
        const auto deadline = t0 + std::chrono::seconds(2);
        while (seen.size() < wanted.size() && Clock::now() < deadline) {
            pollfd fd{watch, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            // read returns whole events. Each one takes its header plus len bytes of name, padding
            // included, so the walk steps by that sum.
            alignas(inotify_event) char buffer[8192];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && wanted.count(event->name))
                    seen.insert(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        const auto t1 = Clock::now();
        if (seen.size() < wanted.size()) {
            ++missed;
        } else {
            micros.push_back(Seconds(t1 - t0) * 1e6);
        }
        ::usleep(1000);
    }
    ::close(watch);
    ReportSamples("latency", micros, missed, samplesOut);
    // Waits up to 5 s until the target has counted every frame sent, timed or missed.
    s.waitFor([&] { return s.target.count().first - frames0 >= micros.size() + missed; }, 5000,
              "frames");
    Out("frames_decoded", s.target.count().first - frames0);
}

// One GET on 127.0.0.1:8180, read until the server closes; the whole answer, empty on failure.
std::string HttpGet() {
    // Uses a blocking connect to loopback port 8180. The answer collects until the server closes,
    // 2 s of silence or an error. A failed connect or send gives an empty string, which matches no
    // shot clock.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(8180);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    static const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) == sizeof request - 1) {
        for (;;) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

// Each frame differs in shot from the one before, since consecutive indexes differ mod 90. An
// answer still showing the previous frame therefore never matches.
void Answer(Session& s, unsigned long long samples, const std::string& samplesOut) {
    const auto [frames0, bytes0] = s.target.count();
    std::vector<double> micros;
    unsigned long long missed = 0;
    unsigned long long requests = 0;
    const auto runDeadline = Clock::now() + std::chrono::seconds(120);
    for (unsigned long long i = 0; i < samples && Clock::now() < runDeadline; ++i) {
        const std::string frame = Frame(i);
        const std::string shown =
            "\"ShotClock\":\"" + std::to_string(static_cast<unsigned char>(frame[5])) + "\"";
        WriteAll(s.sender, frame.data(), frame.size());
        const auto t0 = Clock::now();
        const auto deadline = t0 + std::chrono::seconds(2);
        bool seen = false;
        while (!seen && Clock::now() < deadline) {
            // requests counts every GET, including those whose answer was stale or empty.
            seen = HttpGet().find(shown) != std::string::npos;
            ++requests;
        }
        if (seen) {
            micros.push_back(Seconds(Clock::now() - t0) * 1e6);
        } else {
            ++missed;
        }
        ::usleep(2000);
    }
    ReportSamples("answer", micros, missed, samplesOut);
    Out("answer_requests", requests);
    s.waitFor([&] { return s.target.count().first - frames0 >= micros.size() + missed; }, 5000,
              "frames");
    Out("frames_sent", micros.size() + missed);
    Out("frames_decoded", s.target.count().first - frames0);
}

// Noise is the same on every run: a fixed seed feeds a xorshift generator (13, 17, 5), and each
// step keeps its top byte. A 0xCD after 0xAB becomes 0xCC, so no frame end is ever sent.
void Noise(Session& s, unsigned long long total, unsigned long long window) {
    // Pseudo-random bytes in which 0xAB is never followed by 0xCD.
    std::string bytes(total, '\0');
    unsigned int state = 2463534242u;
    unsigned char previous = 0;
    for (auto& byte : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        unsigned char b = static_cast<unsigned char>(state >> 24);
        if (previous == 0xAB && b == 0xCD)
            b = 0xCC;
        byte = static_cast<char>(b);
        previous = b;
    }
    const auto [frames0, bytes0] = s.target.count();
    unsigned long long offset = 0;
    // Writes the n bytes at offset from a writer thread, then waits until the target's byte count
    // reaches offset + n. An empty tag sends the middle part without figures. offset advances only
    // after the join, so the thread's reference to it stays stable.
    auto send = [&](unsigned long long n, const std::string& tag) {
        const double stat0 = StatCpuSeconds(s.target.pid);
        const double sched0 = SchedCpuSeconds(s.target.pid);
        const auto wall0 = Clock::now();
        std::thread writer([&] { WriteAll(s.sender, bytes.data() + offset, n); });
        s.waitFor([&] { return s.target.count().second - bytes0 >= offset + n; }, 120000, "bytes",
                  10000);
        writer.join();
        const auto wall1 = Clock::now();
        offset += n;
        if (tag.empty())
            return;
        Out(tag + "_bytes", n);
        Out(tag + "_cpu_us_per_byte_stat",
            (StatCpuSeconds(s.target.pid) - stat0) * 1e6 / static_cast<double>(n));
        Out(tag + "_cpu_us_per_byte_sched",
            (SchedCpuSeconds(s.target.pid) - sched0) * 1e6 / static_cast<double>(n));
        Out(tag + "_bytes_per_second", static_cast<double>(n) / Seconds(wall1 - wall0));
        Out(tag + "_vmhwm_kb", StatusKb(s.target.pid, "VmHWM"));
    };
    send(window, "first");
    // With the defaults, the middle part is 1048576 − 2 × 65536 = 917504 bytes.
    send(total - 2 * window, "");
    send(window, "last");
    const auto [frames1, bytes1] = s.target.count();
    Out("noise_bytes_taken", bytes1 - bytes0);
    Out("noise_frames_decoded", frames1 - frames0);
}

void Paced(Session& s, double rate, double maxSeconds, bool signalled) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    std::printf("ready\n");
    std::fflush(stdout);
    if (signalled) {
        // Wait for the start signal (bounded).
        timespec wait{300, 0};
        // sigtimedwait works because main blocked both signals before any thread started. The wait
        // is up to 300 s. A SIGUSR2 before the start ends the run with frames_sent=0.
        const int start = ::sigtimedwait(&signals, nullptr, &wait);
        if (start < 0)
            Fail("no start signal");
        if (start == SIGUSR2) {
            Out("frames_sent", 0ULL);
            return;
        }
    }
    const auto [frames0, bytes0] = s.target.count();
    const double sched0 = SchedCpuSeconds(s.target.pid);
    const double main0 = MainThreadCpuSeconds(s.target.pid);
    // A rate of 213 gives 1e9 / 213 = 4694835 ns between frames.
    const long intervalNs = static_cast<long>(1e9 / rate);
    timespec next;
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    const auto started = Clock::now();
    unsigned long long sent = 0;
    double worstLateUs = 0;
    // Each frame: a non-blocking check for SIGUSR1 or SIGUSR2 (either stops), then the time limit,
    // then a sleep to an absolute deadline. Late wakeups therefore do not shift later frames.
    // worstLateUs records the largest overshoot of a deadline.
    for (;;) {
        timespec zero{0, 0};
        if (::sigtimedwait(&signals, nullptr, &zero) >= 0)
            break;
        if (Seconds(Clock::now() - started) > maxSeconds)
            break;
        // The nanosecond carry loops, so an interval of a second or more (a rate below 1) still
        // normalizes.
        next.tv_nsec += intervalNs;
        while (next.tv_nsec >= 1000000000L)
            next.tv_nsec -= 1000000000L, ++next.tv_sec;
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        worstLateUs = std::max(
            worstLateUs, (now.tv_sec - next.tv_sec) * 1e6 + (now.tv_nsec - next.tv_nsec) / 1e3);
        const std::string frame = Frame(sent);
        WriteAll(s.sender, frame.data(), frame.size());
        ++sent;
    }
    // CPU is read when sending stops, so the per-frame figures leave out work done during the
    // catch-up below.
    const double seconds = Seconds(Clock::now() - started);
    const double sched1 = SchedCpuSeconds(s.target.pid);
    const double main1 = MainThreadCpuSeconds(s.target.pid);
    // Frames still queued when sending stops are not lost: wait (bounded) until they are in.
    const auto stopped = Clock::now();
    // frames_decoded_at_stop against frames_decoded shows the backlog. The catch-up waits at most
    // 15 s.
    const unsigned long long decodedAtStop = s.target.count().first - frames0;
    const auto settle = stopped + std::chrono::seconds(15);
    while (s.target.count().first - frames0 < sent && Clock::now() < settle)
        ::usleep(10000);
    Out("paced_seconds", seconds);
    Out("frames_decoded_at_stop", decodedAtStop);
    Out("catch_up_seconds", Seconds(Clock::now() - stopped));
    // The rate actually sent: frames over the measured time.
    Out("paced_rate", static_cast<double>(sent) / seconds);
    Out("paced_worst_late_us", worstLateUs);
    if (sent > 0) {
        Out("paced_cpu_us_per_frame_sched", (sched1 - sched0) * 1e6 / static_cast<double>(sent));
        Out("paced_main_cpu_us_per_frame_sched", (main1 - main0) * 1e6 / static_cast<double>(sent));
    }
    Out("frames_sent", sent);
    Out("frames_decoded", s.target.count().first - frames0);
}

}  // namespace

// Options are taken as pairs until "--", and everything after is the target command. For example,
// "paced --rate 100 -- bench_host --files" gives --rate=100. A repeated option keeps its last
// value.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODE [options] -- TARGET [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    std::map<std::string, std::string> options;
    std::vector<std::string> targetArgs;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc)
            Fail(std::string("option without value: ") + argv[i]);
        options[argv[i]] = argv[i + 1];
    }
    for (++i; i < argc; ++i)
        targetArgs.push_back(argv[i]);
    if (targetArgs.empty())
        Fail("no target");
    // Option values parse with stod. A missing option gives the mode's default.
    auto number = [&](const char* key, double fallback) {
        const auto it = options.find(key);
        return it == options.end() ? fallback : std::stod(it->second);
    };

    // Signals for the paced mode are taken with sigtimedwait; block them before any thread.
    sigset_t signals;
    // Blocking here, before the Session's writer threads exist, means they inherit the mask, so
    // SIGUSR1/2 reach only sigtimedwait. With SIGPIPE ignored, writes to a closed pipe fail
    // instead of ending the driver.
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Session session;
    session.open(targetArgs);
    if (mode == "throughput") {
        Throughput(session, static_cast<unsigned long long>(number("--first", 10000)),
                   static_cast<unsigned long long>(number("--total", 500000)));
    } else if (mode == "latency") {
        Latency(session, static_cast<unsigned long long>(number("--samples", 3000)),
                options.count("--dir") ? options["--dir"] : std::string(),
                options.count("--samples-out") ? options["--samples-out"] : std::string());
    } else if (mode == "noise") {
        Noise(session, static_cast<unsigned long long>(number("--bytes", 1 << 20)),
              static_cast<unsigned long long>(number("--window", 65536)));
    } else if (mode == "paced") {
        Paced(session, number("--rate", 213), number("--max-seconds", 90),
              number("--signals", 1) != 0);
    } else if (mode == "answer") {
        Answer(session, static_cast<unsigned long long>(number("--samples", 1000)),
               options.count("--samples-out") ? options["--samples-out"] : std::string());
    } else {
        Fail("unknown mode " + mode);
    }
    session.close();
    // Read after close, so the target has already exited. The data log's lines are its '\n' count.
    if (mode == "throughput" && !session.targetDir.empty()) {
        std::ifstream log(session.targetDir + "/数据日志.log");
        if (log) {
            Out("log_lines",
                static_cast<unsigned long long>(std::count(
                    std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n')));
        }
    }
    return 0;
}

/*
 * Runs a program as a child process and measures it, and holds the small helpers the benchmarks
 * share: a process's peak resident set read from /proc, a whole file as text, a median, paired
 * results printed with their ratio, and a scratch folder. RunChild builds the environment and
 * argument arrays first, then forks. It waits with wait4 so the kernel returns the child's
 * resource use together with its status. Pairs::Print takes its medians from Median, and ShmFolder
 * uses /dev/shm when it exists, /tmp otherwise.
 */
#include "bench/ChildRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::vector<std::string>& environment) {
    // Everything the child needs is made before the fork: the parent has threads (the stub server).
    std::vector<std::string> entries = environment;
    // Inherited entries are added only when no given entry has the same NAME= prefix, so a given
    // entry wins; with "HTTP_PROXY=" given, an inherited HTTP_PROXY=x is dropped.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Keeping the '=' in the prefix stops an inherited PATH= from being dropped by a given
        // PATHX=1.
        const std::string name = text.substr(0, text.find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& e) { return e.starts_with(name); }))
            entries.push_back(text);
    }
    // envp points into the strings of entries, so entries must stay alive and unchanged until
    // execve.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // dup2 clears close-on-exec on descriptors 1 and 2, so the program keeps only those copies of
    // /dev/null.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    ChildRun run;
    // The clock starts before fork, so seconds covers fork, exec and the whole run until the child
    // is reaped.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exit status 127 in the parent means chdir or execve failed.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(null);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The VmHWM value is in kB and atof skips the spaces after the 6-character label, so "VmHWM:
// 204800 kB" gives 200; a missing process or line gives 0.
double PeakMiB(int pid) {
    const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::atof(status.c_str() + at + 6) / 1024;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sorts a copy; {1,4,2,3} sorts to {1,2,3,4} and gives (2+3)/2 = 2.5, and an empty vector gives 0.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Pairs::Print(const std::string& name, const std::string& unit) const {
    // Only as many pairs as both vectors hold are printed, while each median uses its whole
    // vector; a reference median of 0 prints ratio 0 and avoids dividing by zero.
    for (std::size_t i = 0; i < ours.size() && i < reference.size(); ++i)
        std::printf("  %s pair %zu: ours %.3f %s, reference %.3f %s\n", name.c_str(), i + 1, ours[i], unit.c_str(),
                    reference[i], unit.c_str());
    const double reference_ = Median(reference);
    std::printf("%s: median ours %.3f %s, reference %.3f %s, ratio %.2f\n", name.c_str(), Median(ours), unit.c_str(),
                reference_, unit.c_str(), reference_ > 0 ? Median(ours) / reference_ : 0.0);
}

ShmFolder::ShmFolder(const std::string& name) {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    // The pid in the name keeps concurrent runs apart, and remove_all clears a folder left by an
    // earlier process with the same pid.
    m_path = base / ("quelmar-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ShmFolder::~ShmFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

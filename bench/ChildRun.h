#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One run of a program as a child process: its wall time, peak memory and exit status.
struct ChildRun {
    double seconds = 0;
    double peakMiB = 0; // the child's largest resident set
    int status = -1;    // exit status, -1 when it did not exit normally
};

// Runs argv[0] (a path) in the folder with extra NAME=VALUE environment entries, its output dropped.
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::vector<std::string>& environment = {});

// A running process's largest resident set so far (VmHWM), in MiB.
double PeakMiB(int pid);

// A whole text file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

// The median of the values.
double Median(std::vector<double> values);

// Pairs of runs, ours and the reference's alternately; prints each pair and then, last, the ratio of
// the medians (ours / reference) under the name.
struct Pairs {
    std::vector<double> ours;
    std::vector<double> reference;
    void Print(const std::string& name, const std::string& unit) const;
};

// A fresh folder below /dev/shm (the card in memory), removed with the object.
class ShmFolder {
public:
    explicit ShmFolder(const std::string& name);
    ~ShmFolder();
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

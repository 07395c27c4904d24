// From exec to the main window shown (P3): the tool's start-up (startup_probe, the tool's own main
// ended when its window shows) against a minimal Qt program showing a dialog, alternately, under the
// offscreen platform, in an empty card folder; the ratio is printed last.
//   build/default/bench/startup_bench [pairs]
#include "bench/ChildRun.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 11;
    ShmFolder card("startup");
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                                  "XDG_CONFIG_HOME=" + (card.Path() / "config").string()};
    Pairs time;
    for (int i = 0; i < pairs; ++i) {
        const ChildRun ours = RunChild({STARTUP_PROBE_BIN}, card.Path(), environment);
        const ChildRun reference = RunChild({MINIMAL_DIALOG_BIN}, card.Path(), environment);
        if (ours.status != 0 || reference.status != 0)
            std::printf("  a run failed: ours %d, reference %d\n", ours.status, reference.status);
        time.ours.push_back(ours.seconds * 1000);
        time.reference.push_back(reference.seconds * 1000);
    }
    time.Print("P3, start-up to the window shown / minimal Qt dialog", "ms");
    return 0;
}

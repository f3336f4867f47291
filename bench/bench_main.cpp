// The benchmark program: Google Benchmark's console output, then one line per pair of the
// runtime's code and its reference with the ratio of their times.
//
// Benchmarks are named "<work>/<side>": the side "vnt" is the runtime's code, any other side
// a reference doing the same work (strftime, regexec, sqlite, files). A ratio below 1 means
// the runtime is faster. With repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            // The registered name: without the suffixes of iterations and repetitions.
            std::string name = run.run_name.function_name;
            size_t slash = name.rfind('/');
            if (slash == std::string::npos)
                continue;
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Side &side = work_[name.substr(0, slash)][name.substr(slash + 1)];
            // A median replaces the single repetitions; without repetitions the run stands.
            if (median || !side.median) {
                side.seconds = seconds;
                side.median = median;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %14s %14s %12s %8s\n", "work", "vnt", "reference", "side", "ratio");
        for (const auto &[work, sides] : work_) {
            auto ours = sides.find("vnt");
            if (ours == sides.end())
                continue;
            for (const auto &[name, side] : sides) {
                if (name == "vnt")
                    continue;
                std::printf("%-40s %14s %14s %12s %8.2f\n", work.c_str(),
                            human(ours->second.seconds).c_str(), human(side.seconds).c_str(),
                            name.c_str(), ours->second.seconds / side.seconds);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Side {
        double seconds = 0;
        bool median = false;
    };

    static std::string human(double seconds)
    {
        char text[32];
        if (seconds >= 1)
            std::snprintf(text, sizeof text, "%.3f s", seconds);
        else if (seconds >= 1e-3)
            std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
        else if (seconds >= 1e-6)
            std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
        else
            std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
        return text;
    }

    std::map<std::string, std::map<std::string, Side>> work_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

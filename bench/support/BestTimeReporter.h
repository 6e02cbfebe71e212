// A Google Benchmark console reporter that also keeps the best time per iteration of every
// benchmark, for the ratios a program prints after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || failed(run) || run.iterations == 0)
                continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [it, inserted] = best.emplace(run.run_name.function_name, seconds);
            if (!inserted)
                it->second = std::min(it->second, seconds);
        }
    }
    // Seconds per iteration, by benchmark function name.
    std::map<std::string, double> best;

private:
    // Google Benchmark 1.8 replaced error_occurred with skipped (Debian 12 has 1.7, Debian 13 1.9).
    template <class R> static bool failed(const R& run) {
        if constexpr (requires { run.skipped; })
            return run.skipped != 0;
        else
            return run.error_occurred;
    }
};

} // namespace bench

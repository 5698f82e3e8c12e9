// The command line of plexif: its usage text, the answer to a wrong command line (exit code 2)
// and the options that show, set and rm share for batches (-r, -j, --quiet). One thread.
#pragma once

#include <string>
#include <vector>

namespace plexif
{

extern const char kUsage[];

// Prints the problem and the usage to standard error; answers 2.
int Usage(const std::string& problem);

struct SBatchOptions
{
    bool bRecursive = false;
    unsigned nJobs = 0; // 0: one per processor
    bool bQuiet = false;
    bool bOptionsEnded = false; // "--" seen: every further argument is a name
};

enum class EOption
{
    eNone,   // args[i] is not a batch option
    eTaken,  // taken (with its value, i moved past it)
    eProblem // a batch option with a wrong value; problem says which
};

EOption TakeBatchOption(const std::vector<std::string>& args, size_t& i, SBatchOptions& options,
                        std::string& problem);

// The number of workers: the one asked for, else one per processor.
unsigned JobCount(const SBatchOptions& options);

} // namespace plexif

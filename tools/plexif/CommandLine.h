// The command line of plexif: its usage text, the answer to a wrong command line (exit code 2)
// and the options that show, set and rm share for batches (-r, -j, --quiet). One thread.
#pragma once

#include <functional>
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

// Walks the arguments: batch options go into `options`, every other argument to `other` (which
// may take further ones by moving i) with the exit code it answers, 0 to go on. Answers 0, or
// the first exit code other than 0.
int ParseArguments(const std::vector<std::string>& args, SBatchOptions& options,
                   const std::function<int(size_t& i)>& other);

// The number of workers: the one asked for, else one per processor.
unsigned JobCount(const SBatchOptions& options);

} // namespace plexif

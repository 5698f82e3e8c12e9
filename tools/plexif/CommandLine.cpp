/*
 * Parses the batch options that show, set and rm share, and reports a wrong command line.
 * ParseArguments walks the arguments once and offers each one to TakeBatchOption first. Anything
 * that is not a batch option goes to the command's own callback, and both may move the shared
 * index past a value they consume. A bad batch option ends the walk through Usage, which prints
 * the usage text and answers exit code 2.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace plexif
{

// Usage prints this in full after every problem line.
const char kUsage[] =
    "Usage:\n"
    "  plexif show [-r] [-j N] [--quiet] [--lang en|de] [--json | --jsonl | --csv] FILE|DIR...\n"
    "  plexif set [-r] [-j N] [--quiet] FILE|DIR... TAG=VALUE...\n"
    "  plexif rm [-r] [-j N] [--quiet] FILE|DIR... TAG...\n"
    "  plexif thumb get FILE OUT.jpg\n"
    "  plexif thumb set FILE IN.jpg\n"
    "  plexif thumb rm FILE\n"
    "  plexif --help\n"
    "\n"
    "FILE is a JPEG file (.jpg, .jpeg, .jpe or .jfif). With -r (--recursive) a folder DIR stands\n"
    "for every JPEG file below it, in the order of their names. -j N (--jobs N) works on N\n"
    "photos at a time (default: one per processor); the output is the same for every N.\n"
    "--json prints one JSON array, --jsonl one JSON object per line, --csv a header (file and\n"
    "the tag names that occur) and one row per photo. Files that cannot be read or changed are\n"
    "named on standard error with the reason and the run goes on; the exit code is then 1.\n"
    "A terminal shows a progress line on standard error unless --quiet (-q) is given.\n"
    "TAG is a tag name such as Make, DateTimeOriginal or GPSLatitude (case does not matter;\n"
    "plexif show --json lists them). VALUE by the tag's type: text for ASCII tags and the user\n"
    "comment; numbers separated by blanks or commas for BYTE, SHORT and LONG tags; fractions\n"
    "such as 1/125 or decimals such as 5.6 for RATIONAL and SRATIONAL tags; hex:0A0B... for\n"
    "other UNDEFINED tags. Files are changed in place; a failed change leaves the file as it\n"
    "was, and a read-only file is never changed. set and rm on more than one photo end with a\n"
    "summary: changed, unchanged, failed.\n"
    "Exit codes: 0 success, 1 a file could not be read or changed, 2 the command line is wrong.\n";

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "plexif: %s\n\n%s", problem.c_str(), kUsage);
    // ParseArguments hands this 2 straight back as its exit code.
    return 2;
}

EOption TakeBatchOption(const std::vector<std::string>& args, size_t& i, SBatchOptions& options,
                        std::string& problem)
{
    const std::string& a = args[i];
    // A lone "-", any argument not starting with '-', and everything after "--" is a name: eNone
    // passes it on to the caller's callback.
    if (options.bOptionsEnded || a.size() < 2 || a[0] != '-')
        return EOption::eNone;
    if (a == "--")
    {
        options.bOptionsEnded = true;
        return EOption::eTaken;
    }
    if (a == "-r" || a == "--recursive")
    {
        options.bRecursive = true;
        return EOption::eTaken;
    }
    if (a == "-q" || a == "--quiet")
    {
        options.bQuiet = true;
        return EOption::eTaken;
    }
    std::string value;
    // Four spellings carry the count: "-j 4", "--jobs 4", "--jobs=4" and "-j4". Any other dash
    // argument, such as "--jobsx", is not a batch option.
    if (a == "-j" || a == "--jobs")
    {
        if (i + 1 >= args.size())
        {
            problem = a + " needs a number";
            return EOption::eProblem;
        }
        // The separate form "-j 4" takes the next argument and moves i, so the caller's loop skips
        // it.
        value = args[++i];
    }
    else if (a.rfind("--jobs=", 0) == 0)
        value = a.substr(7);
    else if (a.rfind("-j", 0) == 0)
        value = a.substr(2);
    else
        return EOption::eNone;
    char* end = nullptr;
    const unsigned long n = std::strtoul(value.c_str(), &end, 10);
    // The whole value must be a number. strtoul stops at 'x' in "-j8x", and "-j0" gives 0, so both
    // are refused, as is any count above 1024.
    if (value.empty() || *end != '\0' || n < 1 || n > 1024)
    {
        problem = "-j takes a number of workers from 1 to 1024";
        return EOption::eProblem;
    }
    options.nJobs = static_cast<unsigned>(n);
    return EOption::eTaken;
}

int ParseArguments(const std::vector<std::string>& args, SBatchOptions& options,
                   const std::function<int(size_t& i)>& other)
{
    // i is shared with TakeBatchOption and other, and each may move it past the arguments it
    // consumes before the loop's own increment.
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string problem;
        const EOption taken = TakeBatchOption(args, i, options, problem);
        if (taken == EOption::eProblem)
            return Usage(problem);
        if (taken == EOption::eNone)
        {
            if (const int status = other(i))
                return status;
        }
    }
    return 0;
}

unsigned JobCount(const SBatchOptions& options)
{
    if (options.nJobs > 0)
        return options.nJobs;
    // hardware_concurrency answers 0 when the count is unknown, hence the fallback to one worker.
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

} // namespace plexif

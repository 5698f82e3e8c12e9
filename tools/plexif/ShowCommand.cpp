// plexif show: reads every photo named (or found below the folders named) on as many workers as
// asked and prints them in the order named, as text, JSON, JSON lines or CSV.
#include "CommandLine.h"
#include "Commands.h"
#include "CsvTable.h"
#include "Failures.h"
#include "FileTree.h"
#include "OrderedJobs.h"
#include "PhotoReport.h"
#include "Progress.h"
#include "TextCodec.h"

#include <cstdio>
#include <optional>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace PlExif;

namespace plexif
{

namespace
{

enum class EFormat
{
    eText,
    eJson,
    eJsonLines,
    eCsv
};

// One photo's result, made by the work callable and handed to the sink. At most one of text and
// values is filled, depending on the format.
struct SShown
{
    bool bFailed = false;
    std::string file;
    std::string text; // what goes to standard output, or the failure line
    std::vector<std::pair<unsigned, std::string>> values; // CSV
};

bool StdoutIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return ::isatty(STDOUT_FILENO) != 0;
#endif
}

} // namespace

int Show(const std::vector<std::string>& args)
{
    SBatchOptions batch;
    EFormat format = EFormat::eText;
    std::vector<std::string> files;
    const int wrong =
        ParseArguments(args, batch,
                       [&](size_t& i)
                       {
                           const std::string& a = args[i];
                           // After the options end, every argument is a file name; before that,
                           // anything not starting with a dash, and a lone dash, is one.
                           if (batch.bOptionsEnded || a.rfind("-", 0) != 0 || a == "-")
                               files.push_back(a);
                           else if (a == "--json")
                               format = EFormat::eJson;
                           else if (a == "--jsonl")
                               format = EFormat::eJsonLines;
                           else if (a == "--csv")
                               format = EFormat::eCsv;
                           else if (a == "--lang" || a.rfind("--lang=", 0) == 0)
                           {
                               // Either --lang=XX, where the value follows the seven characters of
                               // "--lang=", or --lang with the value as the next argument. An
                               // empty --lang= also takes the next argument.
                               std::string lang = a.size() > 6 ? a.substr(7) : "";
                               if (lang.empty() && ++i < args.size())
                                   lang = args[i];
                               // Only en and de are accepted. The language id is set here, while
                               // arguments are parsed, before any photo is read.
                               if (lang == "en")
                                   SetLanguageID(0x0809);
                               else if (lang == "de")
                                   SetLanguageID(0x0407);
                               else
                                   return Usage("--lang takes en or de");
                           }
                           else
                               return Usage("unknown option " + a);
                           return 0;
                       });
    if (wrong)
        return wrong;
    if (files.empty())
        return Usage("show needs at least one FILE");

    // File names head each text report when more than one photo may be listed.
    const bool headers = files.size() > 1 || batch.bRecursive;
    CFileTree tree(files, batch.bRecursive);
    std::optional<CCsvTable> csv; // only a CSV listing needs its spool file
    // CSV rows go to a spool file while photos are read and reach standard output only at the end,
    // through Write.
    if (format == EFormat::eCsv && !csv.emplace().IsOpen())
    {
        std::fprintf(stderr, "plexif: cannot make a spool file for the CSV rows\n");
        return 1;
    }
    CProgress progress(batch.bQuiet);
    // The progress line is on standard error. When standard output is also a terminal, the line is
    // cleared before each report so the two do not mix on one line.
    const bool clearForStdout = StdoutIsTerminal();
    int status = 0;
    bool first = true;
    // A JSON listing is one array. The bracket opens here, the sink puts commas between reports,
    // and the bracket closes after the run.
    if (format == EFormat::eJson)
        std::fputs("[", stdout);

    auto work = [&](const CFileTree::SItem& item)
    {
        SShown shown;
        shown.file = item.path;
        // An item the file tree already found a problem with is a failure without being read.
        if (!item.problem.empty())
        {
            shown.bFailed = true;
            shown.text = FailureLine(item.path, "", item.problem);
            return shown;
        }
        // A fresh context for each photo, so no two items share one.
        PlExifContext ctx;
        const EError e = ctx.ReadFromFile(Utf8ToWide(item.path).c_str());
        if (e != eOk)
        {
            shown.bFailed = true;
            shown.text = FailureLine(item.path, "", ErrorText(e));
            return shown;
        }
        switch (format)
        {
        case EFormat::eText:
            shown.text = TextReport(item.path, ctx, headers);
            break;
        case EFormat::eJson:
            shown.text = JsonReport(item.path, ctx);
            break;
        case EFormat::eJsonLines:
            shown.text = JsonReport(item.path, ctx) + "\n";
            break;
        case EFormat::eCsv:
            shown.values = TagValues(ctx);
            break;
        }
        return shown;
    };
    auto sink = [&](SShown&& shown)
    {
        // Every result counts, failed or not. Failure lines go to standard error beside the
        // progress line, so that line is always cleared first.
        progress.Count(shown.bFailed);
        if (shown.bFailed)
        {
            progress.Clear();
            std::fputs(shown.text.c_str(), stderr);
            status = 1;
        }
        else if (format == EFormat::eCsv)
        {
            // A row the spool file refuses sets exit status 1, but the run goes on.
            if (!csv->Add(shown.file, shown.values))
                status = 1;
        }
        else
        {
            if (clearForStdout)
                progress.Clear();
            if (format == EFormat::eJson && !first)
                std::fputc(',', stdout);
            std::fwrite(shown.text.data(), 1, shown.text.size(), stdout);
            first = false;
        }
        progress.Tick();
    };
    auto source = [&](CFileTree::SItem& item) { return tree.Next(item); };
    COrderedJobs<CFileTree::SItem, SShown>::Run(JobCount(batch), source, work, sink,
                                                [&] { progress.Tick(); });
    // The line is taken away before the closing bracket or the CSV rows are printed.
    progress.Clear();
    if (format == EFormat::eJson)
        std::fputs("]\n", stdout);
    if (format == EFormat::eCsv && !csv->Write(stdout))
    {
        std::fprintf(stderr, "plexif: the CSV rows could not be written\n");
        status = 1;
    }
    return status;
}

} // namespace plexif

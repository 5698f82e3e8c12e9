// plexif set and rm: the same change on every photo named (or found below the folders named),
// on as many workers as asked. Each photo is replaced whole by the library or left as it was;
// a photo that cannot be changed is named with its reason and the run goes on. More than one
// photo ends with a summary of how many were changed, unchanged and failed.
#include "CommandLine.h"
#include "Commands.h"
#include "Failures.h"
#include "FileTree.h"
#include "OrderedJobs.h"
#include "PlexifTags.h"
#include "Progress.h"
#include "TagValueParser.h"
#include "TextCodec.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace PlExif;

namespace plexif
{

namespace
{

struct SChange
{
    std::string name; // as given
    unsigned nId = 0;
    bool bSet = false;
    SParsedValue value;
};

enum class EOutcome
{
    eChanged,
    eUnchanged,
    eFailed
};

struct SChanged
{
    EOutcome outcome = EOutcome::eChanged;
    std::string failure; // the line naming the failure
};

// The segment the context would write, or nothing when it has no IFD0.
std::vector<unsigned char> Segment(const PlExifContext& ctx)
{
    IPlExifBuffer* buf = nullptr;
    if (ctx.WriteWholeApp1ToBuffer(buf) != eOk || !buf)
        return {};
    std::vector<unsigned char> bytes(buf->GetData(), buf->GetData() + buf->GetSize());
    buf->Release();
    return bytes;
}

// Applies the changes to a context; a problem names the tag and the reason.
bool ApplyChanges(PlExifContext& ctx, const std::vector<SChange>& changes, std::string& what,
                  EError& error)
{
    for (const SChange& c : changes)
    {
        const auto id = static_cast<EExifTagId>(c.nId);
        if (c.bSet)
        {
            IPlExifTag* tag = nullptr;
            error = ctx.CreateTag(id, tag);
            if (error == eOk)
            {
                error = ApplyTagValue(tag, c.value);
                tag->Release();
            }
        }
        else
        {
            error = ctx.RemoveTag(id);
            if (error == eTagRemoved)
                error = eOk;
        }
        if (error != eOk)
        {
            what = c.name;
            return false;
        }
    }
    return true;
}

SChanged ChangePhoto(const CFileTree::SItem& item, const std::vector<SChange>& changes,
                     bool setting)
{
    SChanged result;
    auto fail = [&](const std::string& what, const std::string& reason)
    {
        result.outcome = EOutcome::eFailed;
        result.failure = FailureLine(item.path, what, reason);
        return result;
    };
    if (!item.problem.empty())
        return fail("", item.problem);
    const std::wstring path = Utf8ToWide(item.path);
    PlExifContext ctx;
    const EError read = ctx.ReadFromFile(path.c_str());
    // A photo without EXIF data gets a new segment from set; rm has nothing to take from it.
    if (read == eErrNoExif && !setting)
    {
        result.outcome = EOutcome::eUnchanged;
        return result;
    }
    if (read != eOk && read != eErrNoExif)
        return fail("", ErrorText(read));
    const std::vector<unsigned char> before = Segment(ctx);
    std::string what;
    EError e = eOk;
    if (!ApplyChanges(ctx, changes, what, e))
        return fail(what, ErrorText(e));
    if (read == eOk && Segment(ctx) == before)
    {
        result.outcome = EOutcome::eUnchanged;
        return result;
    }
    e = ctx.WriteToFile(path.c_str());
    if (e != eOk)
        return fail("not written", WriteFailureReason(item.path, e));
    return result;
}

// Checks every change once on an empty context, so that a value or tag that can never be set
// is reported once rather than for every photo.
bool CheckChanges(const std::vector<SChange>& changes)
{
    PlExifContext probe;
    std::string what;
    EError e = eOk;
    if (ApplyChanges(probe, changes, what, e))
        return true;
    std::fprintf(stderr, "plexif: %s: %s\n", what.c_str(), ErrorText(e));
    return false;
}

// A command-line argument that names a tag rather than a file or folder.
bool LooksLikeTagName(const std::string& a)
{
    if (a.empty())
        return false;
    for (char c : a)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    std::error_code ec;
    return !std::filesystem::exists(Utf8ToPath(a), ec);
}

int Change(const std::vector<std::string>& args, bool setting)
{
    SBatchOptions batch;
    std::vector<std::string> targets;
    std::vector<SChange> changes;
    const int wrong = ParseArguments(
        args, batch,
        [&](size_t& i)
        {
            const std::string& a = args[i];
            // The first argument is a target; the changes start at the first TAG=VALUE (set)
            // or tag name (rm) after it.
            const bool change =
                !targets.empty() && (!changes.empty() || (setting ? a.find('=') != std::string::npos
                                                                  : LooksLikeTagName(a)));
            if (!change)
            {
                if (!batch.bOptionsEnded && a.size() > 1 && a[0] == '-')
                    return Usage("unknown option " + a);
                targets.push_back(a);
                return 0;
            }
            SChange c;
            const size_t eq = a.find('=');
            if (setting && eq == std::string::npos)
                return Usage("'" + a + "' is not TAG=VALUE");
            c.name = setting ? a.substr(0, eq) : a;
            const int id = FindTagId(c.name);
            if (id < 0)
                return Usage("unknown tag " + c.name);
            c.nId = static_cast<unsigned>(id);
            c.bSet = setting;
            std::string problem;
            if (setting && !ParseTagValue(c.nId, a.substr(eq + 1), c.value, problem))
            {
                std::fprintf(stderr, "plexif: %s: %s\n", c.name.c_str(), problem.c_str());
                return 1;
            }
            changes.push_back(std::move(c));
            return 0;
        });
    if (wrong)
        return wrong;
    if (targets.empty() || changes.empty())
        return Usage(setting ? "set needs FILE and at least one TAG=VALUE"
                             : "rm needs FILE and at least one TAG");
    if (!CheckChanges(changes))
        return 1;

    CFileTree tree(targets, batch.bRecursive);
    CProgress progress(batch.bQuiet);
    size_t counts[3] = {};
    auto source = [&](CFileTree::SItem& item) { return tree.Next(item); };
    auto work = [&](const CFileTree::SItem& item) { return ChangePhoto(item, changes, setting); };
    auto sink = [&](SChanged&& done)
    {
        ++counts[static_cast<int>(done.outcome)];
        progress.Count(done.outcome == EOutcome::eFailed);
        if (!done.failure.empty())
        {
            progress.Clear();
            std::fputs(done.failure.c_str(), stderr);
        }
        progress.Tick();
    };
    COrderedJobs<CFileTree::SItem, SChanged>::Run(JobCount(batch), source, work, sink,
                                                  [&] { progress.Tick(); });
    progress.Clear();
    const size_t total = counts[0] + counts[1] + counts[2];
    if (batch.bRecursive || targets.size() > 1 || total != 1)
        std::printf("%lu changed, %lu unchanged, %lu failed\n",
                    static_cast<unsigned long>(counts[0]), static_cast<unsigned long>(counts[1]),
                    static_cast<unsigned long>(counts[2]));
    return counts[2] > 0 ? 1 : 0;
}

} // namespace

int Set(const std::vector<std::string>& args)
{
    return Change(args, true);
}

int Remove(const std::vector<std::string>& args)
{
    return Change(args, false);
}

} // namespace plexif

// sfxpack: makes, checks and lists setup files (a stub image with its payload archive appended).
// With --json, a command prints one JSON document on standard output for scripts.
#include "tools/common/JsonText.h"
#include "tools/sfxpack/BrandingArgs.h"
#include "tools/sfxpack/FileIo.h"
#include "tools/sfxpack/ProgressLine.h"
#include "tools/sfxpack/SetupPacker.h"
#include "tools/sfxpack/Sha256.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifndef SFXPACK_VERSION
// Printed by --version when the build does not define SFXPACK_VERSION.
#define SFXPACK_VERSION "0"
#endif

namespace
{

using pltools::JsonString;

// Printed after each command-line error and at the top of --help.
constexpr const char* kUsage =
    "usage:\n"
    "  sfxpack pack --stub STUB.EXE --payload DIR -o SETUP.EXE\n"
    "               [--setup-info PATH-IN-ARCHIVE] [--culture CODE] [--value NAME=TEXT]...\n"
    "               [--icon PRODUCT.ICO] [--version-info NAME=TEXT]...\n"
    "               [--file-version A.B.C.D] [--product-version A.B.C.D]\n"
    "               [--threads N] [--level 0-9] [--quiet] [--json]\n"
    "  sfxpack verify [--json] SETUP.EXE\n"
    "  sfxpack list [--json] SETUP.EXE\n"
    "  sfxpack --help | --version\n";

// Only --help prints this part, after kUsage.
constexpr const char* kHelpDetails =
    "\n"
    "pack      appends DIR as a ZIP archive to STUB.EXE and writes SETUP.EXE\n"
    "          --threads N  compression threads (default: one per processor; the output is\n"
    "                       the same for any number)\n"
    "          --level N    deflate level (default 6)\n"
    "          --quiet      no progress line (shown only when standard error is a terminal)\n"
    "          --icon FILE  the product's icon (.ico, all its images) for the dialogs and "
    "Explorer\n"
    "          --version-info NAME=TEXT  a string of the file's properties: CompanyName,\n"
    "                       ProductName, ProductVersion, FileDescription, FileVersion,\n"
    "                       LegalCopyright, OriginalFilename or InternalName\n"
    "          --file-version, --product-version A.B.C.D  the numeric versions (and the\n"
    "                       FileVersion or ProductVersion string where not given)\n"
    "verify    the stub's own check of the file size\n"
    "list      the archive's entries: size, packed size, name\n"
    "--json    one JSON document on standard output\n"
    "\n"
    "SOURCE_DATE_EPOCH (seconds since 1970), when set: file times later than it are written as\n"
    "it, and all times in UTC, so that two builds of the same files give the same bytes.\n"
    "Exit codes: 0 done, 1 refused or failed, 2 wrong command line.\n";

// Prints the problem and the usage on standard error; 2 is the exit code for a wrong command line.
int Usage(const std::string& problem)
{
    std::cerr << "sfxpack: " << problem << "\n" << kUsage;
    return 2;
}

// Arguments are UTF-8 on both systems (Windows hands them over as UTF-16).
std::filesystem::path PathFromUtf8(const std::string& text)
{
    // Building the path from a u8string makes its bytes be read as UTF-8, not in the native narrow
    // encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Accepts only text that is wholly a number in range for T. "12x" leaves end short, "" and "-1"
// for an unsigned T fail in from_chars, and an overflow gives result_out_of_range.
template <typename T> std::optional<T> ParseNumber(const std::string& text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// SOURCE_DATE_EPOCH of the environment: nothing when unset or empty; a value that is not a
// number of seconds is an error, as the convention asks.
bool ReadSourceDateEpoch(std::optional<int64_t>& epoch)
{
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    // Unset or empty leaves epoch as it was and succeeds.
    if (text == nullptr || *text == '\0')
        return true;
    epoch = ParseNumber<int64_t>(text);
    // A negative number such as -5 parses but is refused.
    return epoch && *epoch >= 0;
}

// Matches the exact name ignoring ASCII case, with no folder part: "setupinfo.INI" matches, but
// "Docs/SetupInfo.ini" does not.
bool IsSetupInfo(const std::string& name)
{
    constexpr std::string_view kName = "SetupInfo.ini";
    return name.size() == kName.size() &&
           std::equal(name.begin(), name.end(), kName.begin(),
                      [](char a, char b)
                      {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

const char* MethodName(uint32_t method)
{
    // Names the two methods CZipWriter writes; any other is reported as "other".
    return method == 0 ? "stored" : method == 8 ? "deflated" : "other";
}

std::string Crc(uint32_t crc)
{
    // Holds eight hex digits and the terminator; e.g. 0xABC prints "00000abc".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::string SizeOrNull(const std::optional<uint64_t>& size)
{
    // Gives JSON null when the report has no size.
    return size ? std::to_string(*size) : "null";
}

int RunPack(const std::vector<std::string>& args)
{
    sfxpack::PackOptions options;
    bool json = false;
    bool quiet = false;
    // args[0] is the program and args[1] is "pack", so options start at 2 and may come in any
    // order; --value collects each use, while --stub, --payload, -o, --threads and --level keep
    // their last value.
    for (size_t i = 2; i < args.size(); ++i)
    {
        const std::string arg = args[i];
        // These two are the only flags without a value; every other option takes the next
        // argument.
        if (arg == "--json" || arg == "--quiet")
        {
            (arg == "--json" ? json : quiet) = true;
            continue;
        }
        if (i + 1 >= args.size())
            return Usage("option " + arg + " needs a value");
        const std::string value = args[++i];
        std::string problem;
        // Branding options are tried first. A true return means the option was recognized, and a
        // non-empty problem means its value was refused.
        if (sfxpack::ParseBrandingOption(arg, value, options.branding, problem))
        {
            if (!problem.empty())
                return Usage(problem);
        }
        else if (arg == "--stub")
            options.stub = PathFromUtf8(value);
        else if (arg == "--payload")
            options.payload = PathFromUtf8(value);
        else if (arg == "-o" || arg == "--output")
            options.output = PathFromUtf8(value);
        else if (arg == "--setup-info")
            options.setupInfo = value;
        else if (arg == "--culture")
            options.culture = value;
        else if (arg == "--value")
        {
            // Splits at the first "=": "A=b=c" gives name "A" and text "b=c". The text may be
            // empty, but the name may not.
            const size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                return Usage("--value needs NAME=TEXT, not \"" + value + "\"");
            options.values.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        }
        else if (arg == "--threads")
        {
            const auto n = ParseNumber<unsigned>(value);
            // 0, values over 256 and non-numbers are refused.
            if (!n || *n == 0 || *n > 256)
                return Usage("--threads needs a number from 1 to 256, not \"" + value + "\"");
            options.threads = *n;
        }
        else if (arg == "--level")
        {
            const auto n = ParseNumber<int>(value);
            if (!n || *n < 0 || *n > 9)
                return Usage("--level needs a number from 0 to 9, not \"" + value + "\"");
            options.level = *n;
        }
        else
            return Usage("unknown option " + arg);
    }
    // Required options are checked only after every argument is read, so they may appear anywhere.
    if (options.stub.empty() || options.payload.empty() || options.output.empty())
        return Usage("pack needs --stub, --payload and -o");
    // Checked after the command line, so a wrong command line is reported first.
    if (!ReadSourceDateEpoch(options.sourceDateEpoch))
        return Usage("SOURCE_DATE_EPOCH must be a number of seconds since 1970");

    // The progress line is made even when it is not shown, so End is called either way.
    sfxpack::CProgressLine progress(stderr);
    // Progress is shown only when standard error is a terminal and --quiet is not given.
    if (!quiet && sfxpack::CProgressLine::IsTerminal(stderr))
        options.progress = [&progress](const sfxpack::PackProgress& p) { progress.Show(p); };
    const uint64_t size = sfxpack::Pack(options);
    progress.End();

    // The archive is read back from the output file, so the entry count and the first name are
    // what was written.
    const auto entries = sfxpack::List(options.output);
    // The stub reads its configuration from this entry before anything else.
    if (options.setupInfo.empty() && (entries.empty() || !IsSetupInfo(entries.front().name)))
        std::cerr << "sfxpack: warning: the payload has no SetupInfo.ini and no --setup-info "
                     "was given; the stub will stop with its payload error\n";
    const std::string file = sfxpack::Shown(options.output);
    if (json)
    {
        // The digest covers the whole output file, stub included, read back from disk. Failing to
        // read it ends with exit code 1 through Run's handler.
        const auto digest = sfxpack::Sha256OfFile(options.output);
        if (!digest)
            throw sfxpack::CPackError("cannot read back " + file);
        // Whatever BrandingJson returns is written after the sha256 member, inside the same
        // object.
        std::cout << "{\"file\":" << JsonString(file) << ",\"size\":" << size
                  << ",\"entries\":" << entries.size()
                  << ",\"sha256\":" << JsonString(pltools::HexDigits(*digest))
                  << sfxpack::BrandingJson(options.branding, options.culture) << "}\n";
    }
    else if (!quiet)
    {
        // Printed only without --quiet; with --quiet and no --json, a successful pack prints
        // nothing.
        std::cout << file << ": " << size << " bytes\n";
    }
    return 0;
}

int RunVerify(const std::string& file, bool json)
{
    // The report's message is empty exactly when the check passed, and the "ok" field, the output
    // stream and the exit code all follow from that.
    const sfxpack::VerifyReport report = sfxpack::VerifyFile(PathFromUtf8(file));
    if (json)
    {
        std::cout << "{\"file\":" << JsonString(file)
                  << ",\"ok\":" << (report.message.empty() ? "true" : "false")
                  << ",\"message\":" << JsonString(report.message)
                  << ",\"expected_size\":" << SizeOrNull(report.expectedSize)
                  << ",\"actual_size\":" << SizeOrNull(report.actualSize) << "}\n";
    }
    else if (report.message.empty())
    {
        std::cout << file << ": OK\n";
    }
    else
    {
        // Failures go to standard error without --json; with it, they appear in the JSON on
        // standard output.
        std::cerr << file << ": " << report.message << "\n";
    }
    // Returns 1 when the check failed, as for a refused pack.
    return report.message.empty() ? 0 : 1;
}

int RunList(const std::string& file, bool json)
{
    const auto entries = sfxpack::List(PathFromUtf8(file));
    if (!json)
    {
        // Plain listing: the uncompressed and compressed sizes right-aligned in 12 columns each,
        // then the name.
        for (const sfxpack::ListedEntry& e : entries)
            std::printf("%12llu %12llu  %s\n", static_cast<unsigned long long>(e.uncompressedSize),
                        static_cast<unsigned long long>(e.compressedSize), e.name.c_str());
        return 0;
    }
    // Written piece by piece: a payload may have many thousand entries.
    std::cout << "{\"file\":" << JsonString(file) << ",\"entries\":[";
    // A comma goes before every entry but the first.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const sfxpack::ListedEntry& e = entries[i];
        std::cout << (i ? "," : "") << "{\"name\":" << JsonString(e.name)
                  << ",\"size\":" << e.uncompressedSize << ",\"packed_size\":" << e.compressedSize
                  << ",\"method\":" << JsonString(MethodName(e.method))
                  << ",\"crc32\":" << JsonString(Crc(e.crc)) << "}";
    }
    std::cout << "]}\n";
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    // args[0] is the program name, so a command needs at least two arguments.
    if (args.size() < 2)
        return Usage("no command given");
    const std::string command = args[1];
    // Help and version print and return 0 without reaching the try.
    if (command == "--help" || command == "-h" || command == "help")
    {
        std::cout << kUsage << kHelpDetails;
        return 0;
    }
    if (command == "--version")
    {
        std::cout << "sfxpack " << SFXPACK_VERSION << "\n";
        return 0;
    }
    try
    {
        if (command == "pack")
            return RunPack(args);
        if (command == "verify" || command == "list")
        {
            // FILE, with --json before or after it.
            std::vector<std::string> rest(args.begin() + 2, args.end());
            // Only the first --json is removed: "verify a.exe --json" leaves [a.exe], while a
            // second --json stays and makes two arguments, which is a usage error.
            const auto flag = std::find(rest.begin(), rest.end(), "--json");
            const bool json = flag != rest.end();
            if (json)
                rest.erase(flag);
            if (rest.size() == 1)
                return command == "verify" ? RunVerify(rest[0], json) : RunList(rest[0], json);
        }
        // Also reached when verify or list gets no file or more than one.
        return Usage("unknown command or wrong arguments: " + command);
    }
    catch (const sfxpack::CPackError& e)
    {
        // A CPackError from any command ends with its message and exit code 1; other exceptions
        // are not caught here.
        std::cerr << "sfxpack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
    {
        // With -1 the input is read through its terminator and n counts the terminator too, so the
        // string gets n - 1 bytes; n is 0 on failure, which leaves an empty argument.
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
        // An empty argument (n == 1) needs no second conversion.
        if (n > 1)
            ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    // Arguments are taken as raw bytes; PathFromUtf8 later reads them as UTF-8.
    return Run(std::vector<std::string>(argv, argv + argc));
}
#endif

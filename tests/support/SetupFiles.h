// Setup files for the end-to-end tests: payload folders written from a few lines, packed with
// the real sfxpack, the Wine user's temporary folder where runs extract, and the report of the
// tests' recording setup program (pl-setup.exe). Host side; one call at a time per thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plt
{

// A payload: "/"-separated path → content; a path ending in "/" is an empty folder, and
// kRecordingSetup as content puts pl-setup.exe there.
using PayloadFiles = std::map<std::string, std::string>;
inline const std::string kRecordingSetup = "<pl-setup.exe>";

void WritePayload(const std::filesystem::path& dir, const PayloadFiles& files);

// Packs `payload` with the real sfxpack (and `options`) into `out`; fails the test when
// sfxpack refuses, showing what it said.
std::filesystem::path PackSetupFile(const std::filesystem::path& payload,
                                    const std::filesystem::path& out,
                                    const std::vector<std::string>& options = {});

// The temporary folder of Wine's user, where a normal run makes its "pln..." folder.
std::filesystem::path WineTempFolder();

// What pl-setup.exe wrote about its start; `ran` is false when there is no report.
struct SetupReport
{
    bool ran = false;
    std::string line;
    std::vector<std::string> args;
    std::optional<std::string> values; // the text of the file after -m
    std::string cwd;
    std::string exe;
    // With PL_SETUP_TAMPER=1: for each file of its folder tree (relative path, "\" separated),
    // "PATH write=E rename=E delete=E read=E", E the Win32 error of the attempt (0: it worked).
    std::vector<std::string> tampering;
};
SetupReport ReadSetupReport(const std::filesystem::path& file);

} // namespace plt

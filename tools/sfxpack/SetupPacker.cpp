/*
 * Builds, checks and lists self-extracting setup files. Pack reads a stub executable, checks it
 * and the options, and rebuilds its resources with the given values, icon and version information.
 * It then appends the payload through WritePayload, writes the final file size into the
 * _PLN_VERIFY resource, and writes the PE checksum last. All of this goes to a temporary file that
 * is renamed at the end. VerifyFile repeats the size check on a finished file, and List reads the
 * archive's entries back through minizip.
 */
#include "tools/sfxpack/SetupPacker.h"

#include "plcore/ByteOrder.h"
#include "plcore/CreatableName.h"
#include "plcore/EntryName.h"
#include "plcore/FileNameCase.h"
#include "plcore/PeImage.h"
#include "plcore/SetupHeaders.h"
#include "plcore/ShortNameAlias.h"
#include "tools/sfxpack/FileIo.h"
#include "tools/sfxpack/PayloadWriter.h"
#include "tools/sfxpack/ResourceSection.h"
#include "tools/sfxpack/ResourceTree.h"

#include "plcore/MinizipApi.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <span>

namespace sfxpack
{
namespace fs = std::filesystem;
namespace
{

using plcore::CPeImage;
using plcore::PeResourceKey;

// The stub's own texts for the size check (its string table, English).
constexpr const char* kTextCannotRead = "The compressed setup file could not be read.";
constexpr const char* kTextCorrupted = "The setup file is corrupted. If you downloaded this file "
                                       "from the internet, please download it again.";

constexpr uint16_t kMachineI386 = 0x14C;
constexpr char kDefaultSetupInfo[] = "SetupInfo.ini";

std::u16string Ascii16(std::string_view s)
{
    // Widens byte by byte, so only ASCII input keeps its meaning.
    return std::u16string(s.begin(), s.end());
}

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

bool IsAscii(std::string_view s)
{
    // Only printable ASCII passes; control characters and bytes from 0x7F up are refused.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// Reads up to limit bytes from the start and reports the whole file's size separately. Passing
// UINT64_MAX reads the entire file.
std::vector<uint8_t> ReadHead(const fs::path& path, uint64_t limit, uint64_t& fileSize)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    fileSize = fs::file_size(path, ec);
    if (!in || ec)
        throw CPackError("cannot read " + Shown(path) + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(limit, fileSize)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        throw CPackError("cannot read " + Shown(path));
    return bytes;
}

plcore::PeResourceData RequireRcData(const CPeImage& pe, const std::string& name,
                                     const fs::path& stub)
{
    const auto data = pe.FindResourceData({CPeImage::kTypeRcData, {}}, {0, Ascii16(name)});
    if (!data)
        throw CPackError(Shown(stub) + " has no RCDATA resource " + name + ": not a setup stub");
    return *data;
}

// Fills the first language of RCDATA resource `name` with `bytes`, zero-padded to its size.
void SetRcData(CResourceTree& tree, const std::string& name, std::string_view bytes)
{
    ResourceLanguage* leaf = tree.FindFirst({CPeImage::kTypeRcData, {}}, {0, Ascii16(name)});
    // The new bytes must fit in the existing leaf, which keeps its size. The rest is zeroed, so a
    // shorter value leaves none of the old bytes behind.
    if (leaf == nullptr || leaf->data.size() < bytes.size())
        throw CPackError("the stub has no room for resource " + name);
    std::fill(leaf->data.begin(), leaf->data.end(), 0);
    std::copy(bytes.begin(), bytes.end(), leaf->data.begin());
}

// The stub's resources as the options set them, built into a resource section of their own.
std::vector<uint8_t> BuildImage(std::span<const uint8_t> image, const CPeImage& pe,
                                const PackOptions& options, const std::string& setupInfoPath)
{
    CResourceTree tree;
    // All changes are applied to the tree first, and the section is then rebuilt once with all of
    // them.
    if (const std::string problem = tree.Read(image, pe); !problem.empty())
        throw CPackError(Shown(options.stub) + ": its resources cannot be read: " + problem);
    if (!setupInfoPath.empty())
        SetRcData(tree, "_PLN_SETUPINFO", setupInfoPath);
    for (const auto& [name, text] : options.values)
        SetRcData(tree, name, text);
    if (!options.branding.icon.empty())
    {
        CIconFile icon;
        std::string problem = icon.Load(options.branding.icon);
        if (problem.empty())
            problem = ApplyIcon(tree, icon);
        if (!problem.empty())
            throw CPackError("icon " + Shown(options.branding.icon) + ": " + problem);
    }
    if (const std::string problem = ApplyVersionInfo(tree, options.branding, options.culture);
        !problem.empty())
        throw CPackError(Shown(options.stub) + ": " + problem);
    std::vector<uint8_t> built;
    if (const std::string problem = ReplaceResourceSection(image, pe, tree, built);
        !problem.empty())
        throw CPackError(Shown(options.stub) + " cannot take new resources: " + problem);
    return built;
}

// What is wrong with a payload name, said after the name; empty when nothing is.
std::string NameProblem(const std::string& name)
{
    // The checks run in order: encoding, length, placement, creatability. Only the first failure
    // is reported.
    const std::string refused = "would be refused by the stub: ";
    std::u16string wide;
    if (!plcore::DecodeUtf8(name, wide))
        return refused + "it is not valid UTF-8";
    if (name.size() > plcore::kMaxEntryNameBytes)
        return refused + "it is longer than " + std::to_string(plcore::kMaxEntryNameBytes) +
               " bytes";
    if (!plcore::IsSafeEntryName(wide))
        return refused + "it would be written outside the extraction folder or under another "
                         "name (absolute, drive, \":\", \"..\", device name, or a trailing dot "
                         "or blank)";
    const std::string reason = plcore::UncreatableNameReason(wide);
    if (!reason.empty())
        return "cannot be created on Windows: " + reason;
    return {};
}

std::u16string Wide(const std::string& utf8)
{
    std::u16string wide;
    plcore::DecodeUtf8(utf8, wide); // checked by NameProblem
    return wide;
}

// Refuses two entries that Windows would write to one file: the same name but for letter case,
// a file where another entry needs a folder, or a name spelled like the short name that Windows
// may give another entry of its folder.
void RequireOneFilePerName(const std::vector<PayloadItem>& items)
{
    plcore::CFileNameSet names;
    // Each folder's entries, by the folder's key, for the short names.
    std::map<std::u16string, std::vector<std::pair<std::u16string, const PayloadItem*>>> folders;
    for (const PayloadItem& item : items)
    {
        const std::u16string wide = Wide(item.name);
        // Add returns the index of an earlier clashing entry, or npos. Entries are added in the
        // order of items, so the index is a position in items.
        const size_t earlier = names.Add(wide, item.folder);
        if (earlier != plcore::CFileNameSet::npos)
        {
            const PayloadItem& other = items[earlier];
            // Otherwise one of them is a file where the other needs a folder.
            const bool oneFile =
                !other.folder && !item.folder && plcore::SameFileName(Wide(other.name), wide);
            throw CPackError("payload entries \"" + other.name + "\" and \"" + item.name +
                             "\" differ only in letter case: Windows would " +
                             (oneFile ? "extract them as one file"
                                      : "need a file and a folder of the same name"));
        }
        // A folder name ends in '/', which is stripped before splitting. For example, "a/b/" gives
        // parent "a" and own "b", while "x.txt" gives an empty parent.
        const std::u16string_view path =
            item.folder ? std::u16string_view(wide).substr(0, wide.size() - 1) : wide;
        const size_t slash = path.rfind(u'/');
        const std::u16string_view parent =
            slash == path.npos ? std::u16string_view() : path.substr(0, slash);
        const std::u16string_view own = slash == path.npos ? path : path.substr(slash + 1);
        // Entries are grouped by the key of their parent folder, so short-name clashes are only
        // checked among siblings.
        folders[plcore::FileNameKey(parent)].emplace_back(own, &item);
    }
    for (const auto& [folder, entries] : folders)
    {
        for (const auto& [name, item] : entries)
        {
            // Each pair of siblings is considered, but only a name shaped like a short name can
            // alias another.
            if (!plcore::HasShortNameShape(name))
                continue;
            for (const auto& [longName, other] : entries)
            {
                if (plcore::IsShortNameAliasOf(name, longName))
                    throw CPackError("payload entry \"" + item->name +
                                     "\" is spelled like the short name that Windows may give \"" +
                                     other->name + "\": one would be written over the other");
            }
        }
    }
}

std::vector<PayloadItem> CollectPayload(const fs::path& root)
{
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw CPackError("payload " + Shown(root) + " is not a readable folder");
    std::vector<PayloadItem> items;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec)
        throw CPackError("cannot read payload " + Shown(root) + ": " + ec.message());
    // An error from increment or from any per-entry query breaks out of the loop and is reported
    // after it.
    for (; it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        if (ec)
            break;
        PayloadItem item;
        item.source = it->path();
        const std::u8string utf8 = fs::relative(it->path(), root, ec).generic_u8string();
        item.name.assign(utf8.begin(), utf8.end());
        if (ec)
            break;
        item.folder = it->is_directory(ec);
        if (item.folder)
        {
            item.name += '/';
        }
        else if (it->is_regular_file(ec))
        {
            item.size = it->file_size(ec);
        }
        else
        {
            throw CPackError("payload entry " + item.name + " is not a file or folder");
        }
        if (ec)
            break;
        const std::string problem = NameProblem(item.name);
        if (!problem.empty())
            throw CPackError("payload entry \"" + item.name + "\" " + problem);
        items.push_back(std::move(item));
    }
    if (ec)
        throw CPackError("cannot read payload " + Shown(root) + ": " + ec.message());
    // Sorting by byte value gives an order independent of directory iteration. A folder "a/" sorts
    // before its contents, such as "a/x".
    std::sort(items.begin(), items.end(),
              [](const PayloadItem& a, const PayloadItem& b) { return a.name < b.name; });
    RequireOneFilePerName(items);
    return items;
}

// Compares ASCII letters without case and treats '\\' and '/' as equal. For example,
// "Setup\\Info.ini" equals "setup/info.ini".
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          auto up = [](char c)
                          { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
                          auto sep = [](char c) { return c == '\\' ? '/' : c; };
                          return up(sep(x)) == up(sep(y));
                      });
}

// The PE image checksum of the whole file: 16-bit words summed with end-around carry, the
// checksum field itself read as zero, plus the file's length.
uint32_t PeChecksum(std::FILE* file, uint64_t checksumField, uint64_t size)
{
    if (Seek(file, 0) != 0)
        throw CPackError("cannot read back the setup file: " + std::string(std::strerror(errno)));
    // The 1 MiB chunk has an even size, so a 16-bit word never spans two chunks; only a final odd
    // byte stands alone.
    std::vector<uint8_t> chunk(1 << 20);
    uint64_t sum = 0;
    uint64_t at = 0;
    while (at < size)
    {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - at));
        if (std::fread(chunk.data(), 1, n, file) != n)
            throw CPackError("cannot read back the setup file");
        for (size_t i = 0; i < n; i += 2)
        {
            const uint64_t offset = at + i;
            // The four checksum bytes are skipped, so they count as zero.
            if (offset >= checksumField && offset < checksumField + 4)
                continue;
            // Words are little-endian. An odd last byte forms a word with a zero high byte.
            sum += chunk[i] | (i + 1 < n ? chunk[i + 1] << 8 : 0);
            // Folding the carry back after each word keeps sum below 0x20000.
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        at += n;
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The final value is the 16-bit folded sum plus the file length. For example, a sum of 0x1234
    // for a 0x10000-byte file gives 0x11234.
    return static_cast<uint32_t>(sum + size);
}

} // namespace

uint64_t Pack(const PackOptions& options)
{
    uint64_t stubSize = 0;
    // The whole stub is read, so any data after the last section is present until it is cut off at
    // imageEnd below.
    std::vector<uint8_t> image = ReadHead(options.stub, UINT64_MAX, stubSize);
    CPeImage pe;
    if (pe.Parse(image) != plcore::PeError::None || pe.Machine() != kMachineI386)
        throw CPackError(Shown(options.stub) + " is not a PE32 i386 image");
    // A signed stub is refused, because rebuilding its resources and appending data would change
    // the signed bytes.
    if (pe.DataDirectory(CPeImage::kDirectorySecurity).address != 0)
        throw CPackError(Shown(options.stub) +
                         " is signed: pack the unsigned stub and sign the finished setup file");
    const auto setupInfo = RequireRcData(pe, "_PLN_SETUPINFO", options.stub);
    // _PLN_VERIFY must hold exactly 8 bytes, the size of the little-endian 64-bit file size
    // written into it at the end.
    if (RequireRcData(pe, "_PLN_VERIFY", options.stub).size != 8)
        throw CPackError(Shown(options.stub) + ": _PLN_VERIFY is not 8 bytes long");

    // The archive starts where the image's last section ends: anything after it (a symbol
    // table, an earlier payload) is dropped.
    const uint64_t imageEnd = pe.ImageEnd();
    if (imageEnd > image.size())
        throw CPackError(Shown(options.stub) + " is truncated: its sections end beyond it");
    // This is the file header's symbol table pointer. It and the symbol count after it are cleared
    // when the pointer reaches past the kept image.
    const uint32_t symbols = plcore::ReadLe32(image.data() + pe.PeOffset() + 4 + 8);
    if (symbols >= imageEnd)
        std::fill_n(image.begin() + pe.PeOffset() + 4 + 8, 8, 0);

    std::string setupInfoPath = options.setupInfo;
    // The stored path uses backslashes. The size check reserves one byte for a terminating zero,
    // which SetRcData's zero fill supplies; for example, a 64-byte resource allows 63 characters.
    std::replace(setupInfoPath.begin(), setupInfoPath.end(), '/', '\\');
    if (!setupInfoPath.empty() &&
        (!IsAscii(setupInfoPath) || setupInfoPath.size() + 1 > setupInfo.size))
        throw CPackError("setup-information path \"" + options.setupInfo +
                         "\" must be ASCII text of at most " + std::to_string(setupInfo.size - 1) +
                         " characters");
    if (!options.culture.empty() && !IsAscii(options.culture))
        throw CPackError("culture \"" + options.culture + "\" must be ASCII");
    for (const auto& [name, text] : options.values)
    {
        // Only names starting with PLN can be set. Each must already exist in the stub and have
        // room for its text.
        if (!name.starts_with("PLN"))
            throw CPackError("--value " + name + ": only resources named PLN... are forwarded");
        const auto names = pe.ResourceNames({CPeImage::kTypeRcData, {}});
        const bool exists =
            std::any_of(names.begin(), names.end(),
                        [&](const PeResourceKey& k) { return Narrow(k.name) == name; });
        if (!exists)
            throw CPackError("--value " + name + ": the stub has no resource of that name");
        const auto where = RequireRcData(pe, name, options.stub);
        if (text.size() > where.size)
            throw CPackError("--value " + name + ": the text does not fit into its " +
                             std::to_string(where.size) + " bytes");
    }
    // Only the first imageEnd bytes go into the rebuild, and the result replaces image.
    image = BuildImage(std::span<const uint8_t>(image).first(static_cast<size_t>(imageEnd)), pe,
                       options, setupInfoPath);
    // The size record is written last, where the new resource section holds it.
    if (pe.Parse(image) != plcore::PeError::None)
        throw CPackError(Shown(options.stub) + " cannot take new resources");
    // The _PLN_VERIFY offset is looked up again in the reparsed image, because the rebuilt section
    // may place it elsewhere.
    const auto verify = RequireRcData(pe, "_PLN_VERIFY", options.stub);

    std::vector<PayloadItem> items = CollectPayload(options.payload);
    const std::string wanted = setupInfoPath.empty() ? kDefaultSetupInfo : setupInfoPath;
    // The setup-information file, matched without regard to case or slash direction, moves to the
    // front of the payload. rotate keeps the other items in their sorted order.
    auto first = std::find_if(items.begin(), items.end(),
                              [&](const PayloadItem& i)
                              { return !i.folder && EqualsIgnoringCase(i.name, wanted); });
    // A missing default file is allowed, but a file named explicitly must be present.
    if (first == items.end() && !setupInfoPath.empty())
        throw CPackError("setup-information file \"" + options.setupInfo +
                         "\" is not in the payload");
    if (first != items.end())
        std::rotate(items.begin(), first, first + 1);

    // Written beside the target and renamed at the end, so a failure leaves no broken file.
    fs::path temporary = options.output;
    temporary += ".part";
    FilePtr out = OpenFile(temporary, "wb+");
    if (!out)
        throw CPackError("cannot create " + Shown(temporary) + ": " + std::strerror(errno));
    uint64_t size = 0;
    try
    {
        if (std::fwrite(image.data(), 1, image.size(), out.get()) != image.size())
            throw CPackError("cannot write the setup file: " + std::string(std::strerror(errno)));
        WritePayload(out.get(), items, options);
        // The position after the payload is the full file size, which VerifyFile later compares
        // with the actual size.
        size = Tell(out.get());
        uint8_t recorded[8];
        plcore::WriteLe64(recorded, size);
        if (Seek(out.get(), verify.fileOffset) != 0 ||
            std::fwrite(recorded, 1, 8, out.get()) != 8 || std::fflush(out.get()) != 0)
            throw CPackError("cannot write the setup file: " + std::string(std::strerror(errno)));
        // The image's checksum covers the whole file, so it is made last.
        const uint64_t checksumField = uint64_t{pe.PeOffset()} + CPeImage::kCheckSumField;
        uint8_t checksum[4];
        // The checksum is computed after the size record is written, so it covers those bytes too.
        plcore::WriteLe32(checksum, PeChecksum(out.get(), checksumField, size));
        if (Seek(out.get(), checksumField) != 0 || std::fwrite(checksum, 1, 4, out.get()) != 4 ||
            std::fflush(out.get()) != 0)
            throw CPackError("cannot write the setup file: " + std::string(std::strerror(errno)));
        // The file is closed before renaming.
        out.reset();
        std::error_code ec;
        fs::rename(temporary, options.output, ec);
        if (ec)
            throw CPackError("cannot create " + Shown(options.output) + ": " + ec.message());
    }
    catch (...)
    {
        // On any failure, the handle is closed and the partial file removed before the exception
        // is rethrown.
        out.reset();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    return size;
}

VerifyReport VerifyFile(const fs::path& file)
{
    VerifyReport report;
    uint64_t fileSize = 0;
    std::vector<uint8_t> head;
    try
    {
        // Only the first kSetupHeadBytes are read at first. A read failure is reported with the
        // stub's own text and errno.
        head = ReadHead(file, plcore::kSetupHeadBytes, fileSize);
    }
    catch (const CPackError&)
    {
        report.message = std::string(kTextCannotRead) + " (" + std::to_string(errno) + ")";
        return report;
    }
    report.actualSize = fileSize;
    const plcore::SetupHeaders headers = plcore::ReadSetupHeaders(head);
    if (const char* fault = plcore::SetupHeaderErrorText(headers.error))
    {
        report.message = fault;
        return report;
    }
    uint64_t expected = 0;
    // A signed file takes its expected size from its headers, and an unsigned one from the
    // _PLN_VERIFY resource.
    if (headers.IsSigned())
    {
        expected = headers.SignedFileSize();
    }
    else
    {
        // The resource is looked up in the whole image, as the system's loader would.
        CPeImage pe;
        std::optional<plcore::PeResourceData> verify;
        // When the sections reach past the bytes read so far, the file is read again up to the
        // image end so the resource lookup can reach them.
        if (pe.Parse(head) == plcore::PeError::None && pe.ImageEnd() > head.size())
        {
            head = ReadHead(file, pe.ImageEnd(), fileSize);
            pe.Parse(head);
        }
        verify = pe.FindResourceData({CPeImage::kTypeRcData, {}}, {0, u"_PLN_VERIFY"});
        if (!verify || verify->size != 8)
        {
            report.message = plcore::kTextNoVerifyResource;
            return report;
        }
        // expected is the little-endian 64-bit value that Pack wrote at the resource's file
        // offset.
        expected = plcore::ReadLe64(head.data() + verify->fileOffset);
    }
    report.expectedSize = expected;
    if (expected != fileSize)
        report.message =
            std::string(kTextCorrupted) +
            "\n\nExpected file size: " + std::to_string(static_cast<int64_t>(expected)) +
            "\nActual file size: " + std::to_string(static_cast<int64_t>(fileSize)) + ".";
    return report;
}

std::string Verify(const fs::path& file)
{
    return VerifyFile(file).message;
}

namespace
{

// Takes the 64-bit sizes from an entry's Zip64 extra field where its 32-bit slots are saturated.
// Debian's minizip 1.1 compares those slots with an all-ones unsigned long, which on 64-bit Linux
// never matches, and so reports 4294967295 for every entry of 4 GiB or more.
void ApplyZip64Sizes(std::span<const uint8_t> extra, unz_file_info64& info)
{
    constexpr uint64_t kSaturated = 0xFFFFFFFFu;
    // Walks the extra field's records; each is a 16-bit id and a 16-bit size followed by its data.
    // A size beyond the remaining bytes is clamped, and the walk ends at the first Zip64 record
    // (id 1).
    while (extra.size() >= 4)
    {
        const uint16_t id = plcore::ReadLe16(extra.data());
        const size_t size = std::min<size_t>(plcore::ReadLe16(extra.data() + 2), extra.size() - 4);
        std::span<const uint8_t> field = extra.subspan(4, size);
        extra = extra.subspan(4 + size);
        if (id != 0x0001)
            continue;
        // The values stand in this order, each only when its slot is saturated.
        for (ZPOS64_T* slot : {&info.uncompressed_size, &info.compressed_size})
        {
            // A value is consumed only for a saturated slot. For example, when only the compressed
            // size is saturated, the first 8 bytes hold it.
            if (*slot != kSaturated || field.size() < 8)
                continue;
            *slot = plcore::ReadLe64(field.data());
            field = field.subspan(8);
        }
        return;
    }
}

} // namespace

std::vector<ListedEntry> List(const fs::path& file)
{
#ifdef _WIN32
    zlib_filefunc64_def functions;
    // On Windows, the wide-character path is opened through minizip's Win32 file functions.
    fill_win32_filefunc64W(&functions);
    unzFile zip = unzOpen2_64(file.c_str(), &functions);
#else
    unzFile zip = unzOpen64(file.c_str());
#endif
    if (zip == nullptr)
        throw CPackError(Shown(file) + " holds no readable archive");
    std::vector<ListedEntry> entries;
    // minizip does not answer "end of list" for an archive without entries.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) == UNZ_OK && global.number_entry == 0)
    {
        unzClose(zip);
        return entries;
    }
    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK)
    {
        unz_file_info64 info{};
        // A ZIP name or extra field length is a 16-bit field, so 64 KiB buffers hold either one.
        char name[65536];
        std::vector<uint8_t> extra(65536);
        rc = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, extra.data(),
                                     static_cast<uLong>(extra.size()), nullptr, 0);
        if (rc != UNZ_OK)
            break;
        // Only the extra bytes actually present are passed on to ApplyZip64Sizes.
        extra.resize(std::min<size_t>(info.size_file_extra, extra.size()));
        ApplyZip64Sizes(extra, info);
        entries.push_back(
            {name, info.compressed_size, info.uncompressed_size, static_cast<uint32_t>(info.flag),
             static_cast<uint32_t>(info.compression_method), static_cast<uint32_t>(info.crc)});
        rc = unzGoToNextFile(zip);
    }
    unzClose(zip);
    // Reaching the end of the list is the only successful end; any other code is reported as a
    // damaged archive.
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        throw CPackError(Shown(file) + ": damaged archive (" + std::to_string(rc) + ")");
    return entries;
}

} // namespace sfxpack

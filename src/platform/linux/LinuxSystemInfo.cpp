/*
 * Fills the machine report from kernel text files, CPUID, the C library and the X server.
 * gatherReport runs the parts one after another and then prints a summary, so the printing relies
 * on the fields the parts have just set. No part reads what another has stored, so each can also
 * run alone. A source that cannot be read is no error: its fields keep their earlier value or take
 * a fallback. Drives are appended and sound cards counted without a reset, so these two parts are
 * meant to run once per object.
 */
#include "platform/linux/LinuxSystemInfo.h"

#include <langinfo.h>
#include <locale.h>
#include <mntent.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"

namespace {
// A file that cannot be opened gives the same empty string as an empty one, so callers need only
// one test. The stream is read to its end rather than by file size, since files under /proc report
// a size of 0.
std::string readTextFile(const char* path) {
    std::ifstream in(path);
    if (!in) return std::string();
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Text of nothing but blanks gives an empty string. For " a b\n" the first kept index is 1 and the
// last 3, so three characters, "a b", remain.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Strips one matching pair of quotes. The length test keeps a lone quote from counting as both its
// own start and end.
std::string unquote(std::string value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}
}  // namespace

std::string osReleasePrettyName(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the line's start, so a key that
        // merely contains this text is passed over. The 12 skips the key and its equals sign; the
        // first such line decides, even when its value is empty.
        if (line.rfind("PRETTY_NAME=", 0) == 0) return unquote(line.substr(12));
    }
    return std::string();
}

void LinuxSystemInfo::gatherOs() {
    struct utsname u {};
    std::string pretty = osReleasePrettyName(readTextFile("/etc/os-release"));
    // The second path is tried when the first file is missing and also when it holds no usable
    // name.
    if (pretty.empty()) pretty = osReleasePrettyName(readTextFile("/usr/lib/os-release"));
    if (uname(&u) == 0) {
        osName = formatString("%s %s %s", u.sysname, u.release, u.machine);
        // Gives the form "Pretty name (Linux release machine)"; without a pretty name only the
        // inner part is used.
        if (!pretty.empty()) osName = pretty + " (" + osName + ")";
    } else {
        osName = pretty.empty() ? "Unknown" : pretty;
    }
}

void LinuxSystemInfo::gatherProcessor() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which is stored as 0 here. The count is of processors online
    // now, not of those installed.
    processor.processorCount = count > 0 ? int32_t(count) : 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        char vendor[13];
        // The twelve vendor letters lie in the order EBX, EDX, ECX, not in register order: "Genu",
        // "ineI", "ntel". CPUID gives no terminator, hence the thirteenth byte.
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        vendor[12] = 0;
        processor.typeText = vendor;
    }
    const bool intel = processor.typeText == "GenuineIntel";
    const bool amd = processor.typeText == "AuthenticAMD";
    // __get_cpuid returns 0 when the processor does not have the leaf, so the registers are read
    // only after a success. The numbers in the tables below are bit positions in EDX.
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        struct Bit {
            int feature;
            int bit;
        };
        static const Bit basic[] = {{FeatureFPU, 0},    {FeatureVME, 1},  {FeatureDE, 2},    {FeaturePSE, 3},
                                    {FeatureTSC, 4},    {FeatureMSR, 5},  {FeaturePAE, 6},   {FeatureMCE, 7},
                                    {FeatureCX8, 8},    {FeatureAPIC, 9}, {FeatureSEP, 11},  {FeatureMTRR, 12},
                                    {FeaturePGE, 13},   {FeatureMCA, 14}, {FeatureCMOV, 15}, {FeaturePAT, 16},
                                    {FeaturePSE36, 17}, {FeatureMMX, 23}, {FeatureFXSR, 24}, {FeatureSSE, 25},
                                    {FeatureSSE2, 26}};
        for (const Bit& f : basic)
            if ((d >> f.bit) & 1u) setFeature(f.feature);
        if (c & 1u) setFeature(FeatureSSE3);
        if (intel) {
            static const Bit intelOnly[] = {
                {FeatureCLFL, 19}, {FeatureDTES, 21}, {FeatureSS, 27}, {FeatureHTT, 28}, {FeatureTM1, 29}};
            for (const Bit& f : intelOnly)
                if ((d >> f.bit) & 1u) setFeature(f.feature);
        }
        if (amd && ((d >> 19) & 1u)) setFeature(FeatureMP);
    }
    // Leaf 0x80000000 answers with the highest extended leaf in EAX. The name is spread over
    // 0x80000002 to 0x80000004, so all three must exist before any is read.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
        unsigned words[12];
        // Three leaves of four 4-byte registers make 48 bytes, which go in register order this
        // time. The 49th byte of brand ends the text, and trim removes the padding some processors
        // put around it.
        for (unsigned leaf = 0; leaf < 3; ++leaf)
            __get_cpuid(0x80000002u + leaf, &words[leaf * 4], &words[leaf * 4 + 1], &words[leaf * 4 + 2],
                        &words[leaf * 4 + 3]);
        char brand[49];
        std::memcpy(brand, words, 48);
        brand[48] = 0;
        processor.nameText = trim(brand);
        if (amd && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
            if ((d >> 22) & 1u) setFeature(FeatureMMX);
            if ((d >> 31) & 1u) setFeature(Feature3DNOW);
            if ((d >> 30) & 1u) setFeature(Feature3DNOWPlus);
        }
    }
#endif
    // Without a brand string the vendor text stands in. On other processor families the CPUID
    // block is not built, so both may stay empty.
    if (processor.nameText.empty()) processor.nameText = processor.typeText;
    // The clock speed as the kernel reports it; 0 (unknown) when it does not.
    std::istringstream cpuinfo(readTextFile("/proc/cpuinfo"));
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // Only the first such line is used, so the speed is that of the first processor listed.
        // From "cpu MHz : 2400.5" the text after the colon is parsed and cut to 2400.
        if (line.rfind("cpu MHz", 0) == 0) {
            size_t colon = line.find(':');
            if (colon != std::string::npos) processor.speedMhz = int32_t(std::atof(line.c_str() + colon + 1));
            break;
        }
    }
    // Many kernels list no MHz line, so the frequency driver's maximum is the second source. It is
    // in kHz: 3600000 becomes 3600.
    if (processor.speedMhz == 0) {
        std::string khz = trim(readTextFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
        if (!khz.empty()) processor.speedMhz = stringToInt(khz) / 1000;
    }
    // Must stay after the last setFeature call, or the text would lack features found later.
    processor.featuresText = featureListText();
}

void LinuxSystemInfo::gatherMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    // Widened to 64 bits before multiplying, as the byte count can exceed 32 bits. For 4194304
    // pages of 4096 bytes the shift by 20 gives 16384 megabytes.
    if (pages > 0 && pageSize > 0) ramMegabytes = int32_t((uint64_t(pages) * uint64_t(pageSize)) >> 20);
}

void LinuxSystemInfo::gatherSound() {
    // /proc/asound/cards: " 0 [Id ]: driver - Long name" lines per card.
    std::istringstream cards(readTextFile("/proc/asound/cards"));
    std::string line;
    while (std::getline(cards, line)) {
        size_t bracket = line.find('[');
        size_t dash = line.find(" - ");
        // Lines lacking either mark, such as the second line of a card's entry, do not count as
        // cards.
        if (bracket == std::string::npos || dash == std::string::npos) continue;
        // The old count is tested, so every card is counted but only the first gives the name.
        if (sound.deviceCount++ == 0) sound.deviceName = trim(line.substr(dash + 3));
    }
}

void LinuxSystemInfo::gatherLocale() {
    // A null second argument only asks for the locale and changes nothing. "C" is what a program
    // has until it sets a locale, so the environment is asked then, LC_ALL first because it
    // overrides LANG.
    const char* name = setlocale(LC_CTYPE, nullptr);
    std::string value = name ? name : "";
    if (value.empty() || value == "C") {
        const char* lang = std::getenv("LC_ALL");
        if (!lang || !*lang) lang = std::getenv("LANG");
        if (lang && *lang) value = lang;
    }
    // "de_AT.UTF-8": language "de", country "AT".
    std::string tag = value.substr(0, value.find_first_of(".@"));
    size_t underscore = tag.find('_');
    // Without an underscore the whole tag is the language and the country is left alone.
    locale.languageName = tag.substr(0, underscore);
    locale.systemLanguageName = locale.languageName;
    if (underscore != std::string::npos) locale.countryName = tag.substr(underscore + 1);
    // These queries answer for the process's active locale, not for the tag worked out above.
    locale.timeFormat = nl_langinfo(T_FMT);
    locale.longDateFormat = nl_langinfo(D_FMT);
    locale.currencySymbol = nl_langinfo(CRNCYSTR);
    locale.twelveHourClock =
        locale.timeFormat.find("%r") != std::string::npos || locale.timeFormat.find("%I") != std::string::npos;
}

void LinuxSystemInfo::gatherDrives() {
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (!mounts) return;
    // getmntent reuses one static buffer, so the entry is good only until the next call.
    while (struct mntent* m = getmntent(mounts)) {
        // Only file systems backed by a device are of interest.
        if (std::strncmp(m->mnt_fsname, "/dev/", 5) != 0) continue;
        DriveInfo drive;
        drive.rootPath = m->mnt_dir;
        drive.volumeName = m->mnt_fsname;
        drive.fileSystemName = m->mnt_type;
        struct statvfs vfs {};
        // When the query fails the drive is still listed, just without sizes.
        if (statvfs(m->mnt_dir, &vfs) == 0) {
            // f_bavail counts the blocks an ordinary user may take, leaving out those reserved for
            // root. Both counts are in units of f_frsize: 1000 blocks of 4096 bytes are 4096000
            // bytes.
            drive.freeBytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
            drive.totalBytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
            drive.maxNameLength = uint32_t(vfs.f_namemax);
            drive.fileSystemFlags = uint32_t(vfs.f_flag);
            drive.serialNumber = uint32_t(vfs.f_fsid);
        }
        drives.push_back(drive);
    }
    endmntent(mounts);
}

void LinuxSystemInfo::gatherIdentity() {
    char host[256] = {0};
    // One byte less is offered because a cut-off host name need not be terminated; the last zero
    // of the array then ends it.
    if (gethostname(host, sizeof host - 1) == 0) computerName = host;
    // Looks up the real user id; an id without a passwd entry leaves the name unchanged.
    if (struct passwd* pw = getpwuid(getuid())) userName = pw->pw_name;
}

LinuxSystemInfo::LinuxSystemInfo() {
    keyRepeatDelay = 0.25f;
    keyRepeatInterval = 1.0f / 30.0f;
}

// Opens a display connection of its own and closes it again. Each early return leaves the
// constructor's values standing.
void LinuxSystemInfo::gatherKeyboardRepeat() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    Display* connection = XOpenDisplay(nullptr);
    if (!connection) return;
    unsigned int delayMs = 0, intervalMs = 0;
    // Both times must be above 0 to replace the defaults, so the pair changes together or not at
    // all. 500 ms is stored as 0.5 seconds.
    if (XkbGetAutoRepeatRate(connection, XkbUseCoreKbd, &delayMs, &intervalMs) && delayMs > 0 && intervalMs > 0) {
        keyRepeatDelay = float(delayMs) / 1000.0f;
        keyRepeatInterval = float(intervalMs) / 1000.0f;
    }
    XCloseDisplay(connection);
}

void LinuxSystemInfo::gatherReport() {
    gatherOs();
    gatherProcessor();
    gatherMemory();
    gatherSound();
    gatherLocale();
    gatherDrives();
    gatherIdentity();
    gatherKeyboardRepeat();
    printDeveloper("OS: %s\n", osName.c_str());
    printDeveloper("CPU Type: %s\n", processor.typeText.c_str());
    printDeveloper("CPU Name: %s\n", processor.nameText.c_str());
    printDeveloper("CPU Features: %s\n", processor.featuresText.c_str());
    printDeveloper("Sound card: %s\n", sound.deviceName.c_str());
    printDeveloper("RAM: %d MByte!\n", ramMegabytes);
}

/*
 * Holds the machine's data in public fields with neutral defaults. A derived class supplies the
 * values by implementing gatherReport; the feature methods here work on processor.features alone,
 * and other code reaches the object through gSystemInfo.
 */
#pragma once
// A description of the machine, gathered once at start-up and written to the log.
#include <cstdint>
#include <string>
#include <vector>

// The values are bit positions, not masks: FeatureSSE is 2 and stands for the mask value 4.
enum ProcessorFeature {
    FeatureFPU,
    FeatureMMX,
    FeatureSSE,
    FeatureSSE2,
    FeatureCLFL,
    Feature3DNOW,
    Feature3DNOWPlus,
    FeatureTSC,
    FeatureCX8,
    FeatureCMOV,
    FeatureVME,
    FeatureDE,
    FeaturePSE,
    FeatureMSR,
    FeaturePAE,
    FeatureMCE,
    FeatureAPIC,
    FeatureSEP,
    FeatureMTRR,
    FeaturePGE,
    FeatureMCA,
    FeaturePAT,
    FeaturePSE36,
    FeatureFXSR,
    FeatureDTES,
    FeatureSS,
    FeatureHTT,
    FeatureTM1,
    FeatureMP,
    FeatureSSE3,
    // Must stay last, as it sizes the name table and bounds the bit checks. A new feature goes
    // before it, with its name at the same index, and the mask has room for 32.
    ProcessorFeatureCount
};

extern const char* const kProcessorFeatureNames[ProcessorFeatureCount];

struct DriveInfo {
    std::string rootPath;
    int32_t driveType = 0;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    uint32_t serialNumber = 0;
    uint32_t maxNameLength = 0;
    std::string volumeName;
    std::string fileSystemName;
    uint32_t fileSystemFlags = 0;
};

class SystemInfo {
public:
    struct Processor {
        std::string typeText;
        std::string nameText;
        std::string featuresText;
        int32_t processorCount = 0;
        int32_t speedMhz = 0;
        // One bit per ProcessorFeature, changed by setFeature, which can add bits but not clear
        // them.
        uint32_t features = 0;
    };
    struct Sound {
        int32_t deviceCount = 0;
        std::string deviceName;
        bool stereo = false;
    };
    struct Mouse {
        bool present = false;
        bool hasWheel = false;
        int32_t buttonCount = 0;
        int32_t threshold1 = 0;
        int32_t threshold2 = 0;
        int32_t acceleration = 0;
    };
    struct Locale {
        std::string countryName;
        std::string languageName;
        std::string systemLanguageName;
        std::string timeFormat;
        std::string longDateFormat;
        std::string currencySymbol;
        bool twelveHourClock = false;
    };

    // Virtual so that a derived object can be deleted through a SystemInfo pointer.
    virtual ~SystemInfo() = default;
    // Fills the fields and prints the main lines as developer messages.
    virtual void gatherReport() = 0;

    void setFeature(int bit);
    bool hasFeature(int bit) const;
    // Built anew from the mask on each call; processor.featuresText is a separate field that this
    // leaves alone.
    std::string featureListText() const;

    std::string osName;
    Processor processor;
    int32_t ramMegabytes = 0;
    Sound sound;
    Mouse mouse;
    Locale locale;
    float keyRepeatDelay = 0.0f;
    float keyRepeatInterval = 0.0f;
    std::vector<DriveInfo> drives;
    std::string computerName;
    std::string userName;
    std::string osFolder;
    std::string systemFolder;
    bool windowActive = true;
    bool windowMinimised = false;
};

// Starts null, so it must be set before use.
extern SystemInfo* gSystemInfo;

/*
 * Keeps processor features as bits of one mask and lists the set ones by name in bit order, so
 * bits 0 and 3 give "FPU, SSE2".
 */
#include "engine/core/SystemInfo.h"

SystemInfo* gSystemInfo = nullptr;

// Indexed by ProcessorFeature; the order must match the enum.
const char* const kProcessorFeatureNames[ProcessorFeatureCount] = {
    "FPU", "MMX", "SSE",   "SSE2", "CLFL", "3DNOW", "3DNOW+", "TSC", "CX8",  "CMOV",
    "VME", "DE",  "PSE",   "MSR",  "PAE",  "MCE",   "APIC",   "SEP", "MTRR", "PGE",
    "MCA", "PAT", "PSE36", "FXSR", "DTES", "SS",    "HTT",    "TM1", "MP",   "SSE3"};

void SystemInfo::setFeature(int bit) {
    // The range check also keeps the shift below the mask's 32 bits.
    if (bit >= 0 && bit < ProcessorFeatureCount) processor.features |= 1u << bit;
}

bool SystemInfo::hasFeature(int bit) const {
    return bit >= 0 && bit < ProcessorFeatureCount && (processor.features >> bit) & 1u;
}

std::string SystemInfo::featureListText() const {
    std::string text;
    for (int bit = 0; bit < ProcessorFeatureCount; ++bit) {
        if (!hasFeature(bit)) continue;
        if (!text.empty()) text += ", ";
        text += kProcessorFeatureNames[bit];
    }
    return text;
}

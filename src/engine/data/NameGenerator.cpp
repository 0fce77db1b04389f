/*
 * Learns which characters follow which short contexts in a list of example names and draws new
 * names from those counts; a second way joins entries of two word lists. loadSeedNames has each
 * name counted by addSample, and drawName then repeats computeContext and drawNextCharacter until
 * an end is drawn or a length rule stops it. context_ is shared scratch state: drawNextCharacter
 * and canEndHere read what computeContext left there. The generate methods seed the RandomNames
 * stream before drawing, so the number and order of draws shape the result.
 */
#include "engine/data/NameGenerator.h"

#include <algorithm>

#include "engine/console/CommandSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"

NameGenerator* gNameGenerator = nullptr;

namespace {
// A console command prints at most this many names at once.
constexpr int32_t kMaxNamesPerCommand = 1000;

void capitalise(std::string& name) {
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
}

// A token in the language's code page, lower case.
std::string lowerCodePageToken(const std::u16string& token) {
    std::string text;
    if (gLocalizationSystem) {
        text = gLocalizationSystem->toCodePageText(token);
    } else {
        for (char16_t c : token) text += TextParser::narrowUnit(c);
    }
    toLowerInPlace(text);
    return text;
}

// One uniform pick: (int)(d x count) with d from the stream, count - 1 for count.
int32_t pickIndex(int32_t stream, size_t count) {
    // -1 stands for no pick; callers must test for it or rule out both causes before using it as
    // an index.
    if (count == 0 || !gRandomSystem) return -1;
    return randomInt(stream, int32_t(count));
}

int32_t argOr(const CommandArgs& args, size_t index, int32_t fallback) {
    return args.size() > index && !args[index].empty() ? stringToInt(args[index]) : fallback;
}

std::string argOr(const CommandArgs& args, size_t index, const char* fallback) {
    return args.size() > index && !args[index].empty() ? args[index] : std::string(fallback);
}
}  // namespace

void NameGenerator::clearModel() {
    model_.clear();
    modelBuilt_ = false;
}

// Contexts already in the model keep their old length and would no longer be found, so the order
// has to be set before samples are added.
void NameGenerator::setOrder(int32_t order) { order_ = std::clamp(order, 0, kMaxOrder); }

// With order 3 and "anna", position 1 gives two blanks and "a", position 4 gives "nna". The
// leading blanks let the model learn how names begin.
void NameGenerator::computeContext(const std::string& text, size_t position) {
    context_.assign(size_t(order_), ' ');
    for (int32_t k = 0; k < order_; ++k) {
        const int64_t at = int64_t(position) - order_ + k;
        if (at >= 0 && at < int64_t(text.size())) context_[size_t(k)] = text[size_t(at)];
    }
}

void NameGenerator::addSample(const std::string& name, size_t position) {
    computeContext(name, position);
    std::unique_ptr<CountTable>& table = model_[context_];
    if (!table) {
        table = std::make_unique<CountTable>();
        table->fill(0);
        modelBuilt_ = true;
    }
    // A position at the end of the name counts as an ending. The cast keeps code page bytes above
    // 127 from becoming negative indices where char is signed.
    if (position < name.size())
        ++(*table)[static_cast<unsigned char>(name[position])];
    else
        ++(*table)[kEndCount];
    ++(*table)[kTotalCount];
}

// Looks up with find, since operator[] would add an empty entry for an unseen context.
const NameGenerator::CountTable* NameGenerator::counts(const std::string& context) const {
    auto it = model_.find(context);
    return it == model_.end() ? nullptr : it->second.get();
}

// Picks in proportion to the counts. With "a" counted 3 times, "e" once and one ending, the total
// is 5: g of 0 to 2 gives "a", 3 gives "e", and 4 passes every character and gives the end marker.
char NameGenerator::drawNextCharacter() {
    const CountTable* table = counts(context_);
    if (!table || !gRandomSystem) return kEndMarker;
    const int32_t total = (*table)[kTotalCount];
    int32_t g = int32_t(gRandomSystem->randomFloat(RandomNames) * float(total));
    // Float rounding can lift the product to total, which would wrongly read as an ending.
    if (g >= total) g = total - 1;
    int32_t sum = 0;
    for (int32_t c = 0; c < 256; ++c) {
        sum += (*table)[size_t(c)];
        if (g < sum) return char(c);
    }
    return kEndMarker;
}

bool NameGenerator::canEndHere() const {
    const CountTable* table = counts(context_);
    return !table || (*table)[kEndCount] > 0;
}

std::string NameGenerator::drawName(int32_t minLength, int32_t softMaxLength, float stopChance) {
    if (!modelBuilt_ || !gRandomSystem) return std::string();
    std::string name;
    int32_t earlyEnds = 0;
    while (name.size() < kMaxNameLength) {
        const int32_t i = int32_t(name.size());
        computeContext(name, name.size());
        const char c = drawNextCharacter();
        if (c == kEndMarker) {
            // An ending drawn too early is drawn again from the same context, up to ten times per
            // name; the eleventh is accepted, so a model with only short names cannot loop
            // forever.
            if (i >= minLength || earlyEnds >= 10) break;
            ++earlyEnds;
            continue;
        }
        name += c;
        // i + 1 is the new length, so a soft maximum of 8 starts the stop test at the eighth
        // character. The random number is drawn before canEndHere is asked; swapping the two would
        // shift the stream and change the names of stored seeds.
        if (i + 1 < softMaxLength) continue;
        // The context is still the one before the character just added.
        if (gRandomSystem->randomFloat(RandomNames) < stopChance && canEndHere()) break;
    }
    return name;
}

void NameGenerator::learnSeedNames(const std::vector<char>& bytes) {
    TextParser parser(bytes.data(), bytes.size());
    parser.skipByteOrderMark();
    std::u16string token;
    while (parser.nextToken(token, true)) {
        const std::string name = lowerCodePageToken(token);
        // The bound includes name.size(), the step that records the ending.
        for (size_t i = 0; i <= name.size(); ++i) addSample(name, i);
    }
}

void NameGenerator::loadSeedNames(const std::string& seedFile, int32_t order) {
    // Clamped before the comparison, so orders 16 and 99 count as the same model.
    order = std::clamp(order, 0, kMaxOrder);
    if (seedFileLoaded_ && seedFile == seedFile_ && order == order_) return;
    clearModel();
    seedFile_ = seedFile;
    order_ = order;
    // File and order are noted before reading, so a file that fails to load is not tried again
    // until one of them differs; until then the model stays empty and drawName returns "".
    seedFileLoaded_ = true;
    const std::string path = ensureExtension(FileSystem::prependFolder("Names", seedFile), "txt");
    std::vector<char> bytes;
    if (!isSafeRelativePath(path) || !gFileSystem || !gFileSystem->loadFile(path, Asset, bytes)) {
        printError("Couldn't find name seed file %s!\n", path.c_str());
        return;
    }
    learnSeedNames(bytes);
}

std::string NameGenerator::generateName(const std::string& seedFile, uint32_t seed) {
    if (!gRandomSystem) return std::string();
    // Loading draws no random numbers, so the name is the same whether the model was cached or
    // just built.
    gRandomSystem->seed(RandomNames, seed);
    loadSeedNames(seedFile, 3);
    std::string name = drawName(3, 8, 0.5f);
    capitalise(name);
    return name;
}

// Appends to out, so the caller clears it first. An empty list name is skipped without an error.
void NameGenerator::loadNameList(const std::string& listName, std::vector<std::string>& out, bool localised) {
    if (listName.empty()) return;
    const std::string path = localised ? formatString("$$lang$$/Names/%s.txt", listName.c_str())
                                       : formatString("Names/%s.txt", listName.c_str());
    std::vector<char> bytes;
    if (!isSafeRelativePath(listName) || !gFileSystem || !gFileSystem->loadFile(path, Asset, bytes)) {
        printError("Couldn't find seed file %s!\n", listName.c_str());
        return;
    }
    TextParser parser(bytes.data(), bytes.size());
    parser.skipByteOrderMark();
    std::u16string token;
    while (parser.nextToken(token, true)) out.push_back(lowerCodePageToken(token));
}

void NameGenerator::loadPrefixSuffixLists(const std::string& prefixList, const std::string& suffixList,
                                          bool localised) {
    if (prefixList == prefixFile_ && suffixList == suffixFile_) return;
    prefixFile_ = prefixList;
    suffixFile_ = suffixList;
    prefixes_.clear();
    suffixes_.clear();
    loadNameList(prefixList, prefixes_, localised);
    loadNameList(suffixList, suffixes_, localised);
}

std::string NameGenerator::generatePrefixSuffixName(const std::string& prefixList, const std::string& suffixList,
                                                    uint32_t seed, bool localised) {
    if (!gRandomSystem) return std::string();
    gRandomSystem->seed(RandomNames, seed);
    loadPrefixSuffixLists(prefixList, suffixList, localised);
    std::string name;
    // Prefix before suffix is a fixed order for a given seed. An empty list adds nothing and takes
    // no number from the stream.
    const int32_t prefix = pickIndex(RandomNames, prefixes_.size());
    if (prefix >= 0) name += prefixes_[size_t(prefix)];
    const int32_t suffix = pickIndex(RandomNames, suffixes_.size());
    if (suffix >= 0) name += suffixes_[size_t(suffix)];
    toLowerInPlace(name);
    capitalise(name);
    return name;
}

// The handlers look the generator up when they run: the registry outlives it.
void NameGenerator::registerCommands() {
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            NameGenerator* self = gNameGenerator;
            if (!self || !gRandomSystem || args.empty()) return;
            const int32_t count = std::clamp(argOr(args, 1, 1), 0, kMaxNamesPerCommand);
            const int32_t order = argOr(args, 2, 3);
            // drawName reads the RandomNames stream, so it is reseeded from the general one;
            // otherwise a run could repeat the names of the last fixed seed.
            gRandomSystem->seed(RandomNames, gRandomSystem->step(RandomGeneral));
            self->loadSeedNames(args[0], order);
            // With no minimum and a stop chance of zero, the learnt endings and kMaxNameLength
            // alone set the length.
            for (int32_t i = 0; i < count; ++i) printMessage("%s\n", self->drawName(0, 0, 0.0f).c_str());
        },
        "sII", "generateNames", "seedFile numNames order", "Generates random names");
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            NameGenerator* self = gNameGenerator;
            if (!self || !gRandomSystem) return;
            const int32_t count = std::clamp(argOr(args, 2, 1), 0, kMaxNamesPerCommand);
            self->loadPrefixSuffixLists(argOr(args, 0, "prefix"), argOr(args, 1, "suffix"), false);
            // With both lists filled and gRandomSystem present, pickIndex cannot return -1, which
            // the casts below would turn into a huge index.
            if (self->prefixes_.empty() || self->suffixes_.empty()) return;
            for (int32_t i = 0; i < count; ++i) {
                const std::string& prefix = self->prefixes_[size_t(pickIndex(RandomGeneral, self->prefixes_.size()))];
                const std::string& suffix = self->suffixes_[size_t(pickIndex(RandomGeneral, self->suffixes_.size()))];
                printMessage("%s%s\n", prefix.c_str(), suffix.c_str());
            }
        },
        "SSI", "monsterNames", "prefixFile suffixFile numNames", "Generates random monster names");
}

#pragma once
// Pronounceable random names. Names of people come from a letter-sequence
// model learnt from a seed file of example names (each character counted
// under the `order` characters before it); other names join a random prefix
// and a random suffix from two lists. Both draw from random stream 4, seeded
// by the caller, so a stored seed always gives the same name again.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class NameGenerator {
public:
    // Counts of one context: entries 0-255 the characters that followed it,
    // 256 the names that ended after it, 257 the total.
    using CountTable = std::array<int32_t, 258>;
    static constexpr int32_t kEndCount = 256;
    static constexpr int32_t kTotalCount = 257;
    static constexpr char kEndMarker = '\n';
    // A model's order is kept within this, so the context stays small.
    static constexpr int32_t kMaxOrder = 16;
    // A safety stop for a drawn name; real models end names long before.
    static constexpr size_t kMaxNameLength = 256;

    NameGenerator() = default;

    // Registers generateNames and monsterNames.
    void registerCommands();

    // A name from the seed file's order-3 model; "" when none can be drawn.
    std::string generateName(const std::string& seedFile, uint32_t seed);
    // A random prefix and suffix from the two lists, capitalised.
    std::string generatePrefixSuffixName(const std::string& prefixList, const std::string& suffixList, uint32_t seed,
                                         bool localised);

    // Rebuilds the model when the file or the order differs from the last.
    void loadSeedNames(const std::string& seedFile, int32_t order);
    // Learns the names of a seed file's bytes (8-bit, or UTF-16 after FF FE).
    void learnSeedNames(const std::vector<char>& bytes);
    void addSample(const std::string& name, size_t position);
    char drawNextCharacter();
    bool canEndHere() const;
    std::string drawName(int32_t minLength, int32_t softMaxLength, float stopChance);

    void loadPrefixSuffixLists(const std::string& prefixList, const std::string& suffixList, bool localised);
    void loadNameList(const std::string& listName, std::vector<std::string>& out, bool localised);

    // Empties the model (a new file or order is then learnt on the next load).
    void clearModel();
    void setOrder(int32_t order);

    int32_t order() const { return order_; }
    bool modelBuilt() const { return modelBuilt_; }
    // The counts of a context, null when it was never seen.
    const CountTable* counts(const std::string& context) const;
    size_t contextCount() const { return model_.size(); }
    const std::vector<std::string>& prefixes() const { return prefixes_; }
    const std::vector<std::string>& suffixes() const { return suffixes_; }

private:
    // The `order` characters before position, blanks outside the text.
    void computeContext(const std::string& text, size_t position);

    std::string seedFile_;
    int32_t order_ = 0;
    std::map<std::string, std::unique_ptr<CountTable>> model_;
    std::string context_;
    std::string prefixFile_;
    std::string suffixFile_;
    std::vector<std::string> prefixes_;
    std::vector<std::string> suffixes_;
    bool modelBuilt_ = false;
    bool seedFileLoaded_ = false;
};

extern NameGenerator* gNameGenerator;

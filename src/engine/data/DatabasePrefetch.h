#pragma once
// Database files read and cut into tokens ahead of the load on helper
// threads, while the loading thread builds the entries of earlier files.
// What a helper prints while reading is kept and printed when the load
// reaches the file, so the log reads as if the load had done it all in
// order. A file whose tokens could not be taken ahead unchanged (the
// tokenizer warned about it) is left to the load to read itself.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Print.h"
#include "engine/files/FileSystem.h"

// One token call of the load, as it answered: where the token lies in the
// file's bytes, or that the call found none, and whether the call crossed
// lines.
struct RecordedToken {
    static constexpr uint32_t kCrossLines = 0x80000000u;
    static constexpr uint32_t kNone = 0x7FFFFFFFu;
    uint32_t offset;
    uint32_t info;  // the token's size, or kNone; kCrossLines for a call that crossed lines
    uint32_t hash;  // mixedHashNoCase of a name, a key or a base's name; else 0
};

// The recorded calls answered again, in the same order, as the parser's
// nextTokenView would answer them.
class RecordedTokens {
public:
    RecordedTokens(const char* text, const std::vector<RecordedToken>& tokens)
        : text_(text), next_(tokens.data()), end_(tokens.data() + tokens.size()) {}
    bool nextTokenView(std::string_view& out, bool crossLines);
    // The hash recorded with the token just read.
    uint32_t lastHash() const { return next_[-1].hash; }

private:
    const char* text_;
    const RecordedToken* next_;
    const RecordedToken* end_;
};

struct PrefetchedFile {
    std::string fileName;  // as listed, under "Database/"
    bool loaded = false;   // what FileSystem::loadFile answered
    bool exists = false;   // what fileExists answered, asked only when not loaded
    FileBytes bytes;
    std::vector<HeldPrints::Message> messages;  // printed while reading
    std::vector<RecordedToken> tokens;
};

class DatabasePrefetch {
public:
    // No thread at all for 0 workers: every file is then the load's own.
    explicit DatabasePrefetch(int workers);
    // Waits for the files being read; the rest are dropped.
    ~DatabasePrefetch();
    DatabasePrefetch(const DatabasePrefetch&) = delete;
    DatabasePrefetch& operator=(const DatabasePrefetch&) = delete;

    // Queues the file; files are read in the order they are added.
    void add(const std::string& fileName);
    // The oldest queued file of that name that was not taken, once it is
    // read; null when none was queued, when no helper has begun it (the load
    // reads it itself then) or when its tokens could not be recorded.
    std::unique_ptr<PrefetchedFile> take(const std::string& fileName);

    // Helpers for a load on this machine: a few, as one helper already reads
    // faster than the loading thread builds.
    static int defaultWorkers();

private:
    // The call sequence of Database::parseEntryTokens over a whole file,
    // recorded; false when a token fell outside the bytes (the load must
    // then read the file itself).
    static bool recordFile(PrefetchedFile& file);

    struct Job {
        std::unique_ptr<PrefetchedFile> file;
        bool started = false;
        bool done = false;
        bool taken = false;
        bool usable = false;
    };
    void work();
    void read(Job& job);

    // Files a helper began that the load has not taken: a bound on what
    // the tokens hold.
    static constexpr size_t kAhead = 4;
    size_t ahead_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    size_t nextJob_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

#include "engine/data/DatabasePrefetch.h"

#include <algorithm>
#include <cassert>
#include <system_error>

#include "engine/core/TextParser.h"
#include "engine/data/DatabaseHash.h"

bool RecordedTokens::nextTokenView(std::string_view& out, bool crossLines) {
    if (next_ == end_) return false;
    const RecordedToken& token = *next_++;
    // The recording follows the load's own calls; a call of another kind
    // means the two sequences have parted.
    assert(((token.info & RecordedToken::kCrossLines) != 0) == crossLines);
    (void)crossLines;
    const uint32_t size = token.info & ~RecordedToken::kCrossLines;
    if (size == RecordedToken::kNone) return false;
    out = std::string_view(text_ + token.offset, size);
    return true;
}

DatabasePrefetch::DatabasePrefetch(int workers) {
    try {
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // No more threads: the load reads what the helpers it has do not.
    }
}

DatabasePrefetch::~DatabasePrefetch() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

int DatabasePrefetch::defaultWorkers() {
    const int hardware = int(std::thread::hardware_concurrency());
    return std::clamp(hardware - 1, 0, 2);
}

void DatabasePrefetch::add(const std::string& fileName) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        Job& job = jobs_.emplace_back();
        job.file = std::make_unique<PrefetchedFile>();
        job.file->fileName = fileName;
    }
    changed_.notify_one();
}

std::unique_ptr<PrefetchedFile> DatabasePrefetch::take(const std::string& fileName) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto found = std::find_if(jobs_.begin(), jobs_.end(),
                              [&](const Job& job) { return !job.taken && job.file->fileName == fileName; });
    if (found == jobs_.end()) return nullptr;
    Job& job = *found;
    job.taken = true;
    if (!job.started) {
        job.started = true;  // the load reads it: no helper may begin it now
        return nullptr;
    }
    --ahead_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return job.done; });
    if (!job.usable) return nullptr;
    return std::move(job.file);
}

void DatabasePrefetch::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (nextJob_ < jobs_.size() && jobs_[nextJob_].started) ++nextJob_;
        if (stopping_) return;
        if (nextJob_ == jobs_.size() || ahead_ >= kAhead) {
            changed_.wait(lock);
            continue;
        }
        Job& job = jobs_[nextJob_++];
        job.started = true;
        ++ahead_;
        lock.unlock();
        read(job);
        lock.lock();
        job.done = true;
        changed_.notify_all();
    }
}

void DatabasePrefetch::read(Job& job) {
    PrefetchedFile& file = *job.file;
    HeldPrints capture;
    const std::string path = "Database/" + file.fileName;
    file.loaded = gFileSystem->loadFile(path, Asset, file.bytes);
    if (!file.loaded) {
        file.exists = gFileSystem->fileExists(Asset, path);
        capture.stop();
        file.messages = std::move(capture.messages);
        job.usable = true;
        return;
    }
    const size_t printed = capture.messages.size();
    job.usable = recordFile(file) && capture.messages.size() == printed;
    capture.stop();
    file.messages = std::move(capture.messages);
    if (!job.usable) {
        // The tokenizer may have rewritten the bytes in place: the load
        // reads the file again.
        file.bytes = FileBytes();
        file.tokens = std::vector<RecordedToken>();
    }
}

bool DatabasePrefetch::recordFile(PrefetchedFile& file) {
    char* const text = file.bytes.data.get();
    const size_t size = file.bytes.size;
    TextParser parser(text, size);
    parser.skipByteOrderMark();
    parser.source = file.fileName;
    file.tokens.reserve(size / 12);
    bool inBytes = true;
    // hashed: the load wants the token's hash (names, keys, bases).
    auto next = [&](std::string_view& token, bool crossLines, bool hashed = false) {
        const uint32_t cross = crossLines ? RecordedToken::kCrossLines : 0;
        if (!parser.nextTokenView(token, crossLines)) {
            file.tokens.push_back({0, RecordedToken::kNone | cross, 0});
            return false;
        }
        if (token.data() < text || token.data() + token.size() > text + size) inBytes = false;
        file.tokens.push_back(
            {uint32_t(token.data() - text), uint32_t(token.size()) | cross, hashed ? mixedHashNoCase(token) : 0});
        return true;
    };
    // The calls Database::parseOwnedText and parseEntryTokens make, in
    // their order: the entry's name, the word after it (a link and its
    // target, then the brace), then keys and their values on the key's
    // line up to the closing brace.
    std::string_view token;
    while (next(token, true, true)) {
        if (next(token, true) && (equalsNoCase(token, "overrides") || equalsNoCase(token, "addsTo"))) {
            next(token, false);
            next(token, true);
        }
        while (next(token, true, true) && token != "}")
            if (!next(token, false, token == "Base")) break;
    }
    return inBytes;
}

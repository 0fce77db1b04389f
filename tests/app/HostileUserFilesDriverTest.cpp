// Hostile things where the game expects its own files, each row one run of
// the real program on the sample content: FIFOs under a hero's or a name
// list's name, a folder under a hero's name, a damaged world map. Nothing
// waits on a FIFO, what cannot be read is refused with a line naming it,
// and no save writes over a file that was not read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "support/TestSupport.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Opens each FIFO's writing end without waiting while the run goes on: the
// open succeeds only when a reader holds the FIFO open (before this the
// reader's open waited for good), and closing it again lets such a reader
// go on at the end of the file.
class FifoWatch {
public:
    explicit FifoWatch(std::vector<std::string> paths) : paths_(std::move(paths)), thread_([this] { run(); }) {}
    ~FifoWatch() {
        stop_ = true;
        thread_.join();
    }
    bool readerSeen() const { return seen_; }

private:
    void run() {
        while (!stop_) {
            for (const std::string& path : paths_) {
                const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue;
                seen_ = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::vector<std::string> paths_;
    std::atomic<bool> stop_{false}, seen_{false};
    std::thread thread_;
};

bool isFifo(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A new hero and a new world from the front end's lines, frame by frame.
const std::vector<std::string> kNewGame = {"setUserVar NewUserName Tester",   "newUser",
                                           "setUserVar PlayerName Ann",       "setUserVar CovenantName Thorns",
                                           "updateNewCharacterClass Warrior", "start both 0 0"};
const std::vector<std::string> kContinue = {"setUserVar resumeGameChar Ann", "resumeGame"};
}  // namespace

TEST(HostileUserFilesDriver, NothingWaitsOnAFifoAndNoSaveWritesOverWhatWasNotRead) {
    struct Row {
        const char* what;
        std::vector<std::string> fifos;                  // under the data home
        std::vector<std::string> folders;                // under the data home
        std::map<std::string, std::string> files;        // under the data home, with their bytes
        std::map<int, std::vector<std::string>> script;  // lines by frame; "=write PATH BYTES" writes a file
        int frames;
        std::vector<std::string> said;            // lines of log.txt; "..." stands for any text
        bool playing;                             // a hero in the game at the end
        std::map<std::string, std::string> kept;  // files that end as they are given here
    };
    const std::string user = "Thornvale/User/chars/";
    std::vector<std::string> nameLists;
    for (const char* list : {"areaPrefix", "areaSuffix", "heathPrefix", "heathSuffix", "npcsFemale", "npcsMale",
                             "prefix", "suffix", "villages"})
        nameLists.push_back(std::string("Thornvale/Assets/Names/") + list + ".txt");
    std::map<int, std::vector<std::string>> newGame;
    for (size_t i = 0; i < kNewGame.size(); ++i) newGame[int(i)] = {kNewGame[i]};
    std::map<int, std::vector<std::string>> damagedMap = newGame;
    damagedMap[80] = {"saveAndExit"};
    damagedMap[82] = {"=write " + user + "Ann.map damaged"};
    damagedMap[83] = {kContinue[0]};
    damagedMap[84] = {kContinue[1]};
    damagedMap[150] = {"saveAndExit"};
    const std::vector<Row> rows = {
        {"a FIFO as the hero's file, on Continue",
         {user + "Ann.chr"},
         {},
         {},
         {{0, {"setUserVar PlayerName Ann", "parseCharacter"}}, {1, {kContinue[0]}}, {2, {kContinue[1]}}},
         20,
         {"chars/Ann.chr is not a regular file; it is not opened", "corrupt or from a newer version"},
         false,
         {}},
        {"FIFOs as the name lists, at a new world",
         nameLists,
         {},
         {},
         newGame,
         90,
         {"/Thornvale/Assets/Names/...is not a regular file; it is not opened"},
         true,
         {}},
        {"a folder as the hero's file, on Continue",
         {},
         {user + "Ann.chr"},
         {{user + "Ann.wld", "old world"}, {user + "Ann.map", "old map"}},
         {{0, {kContinue[0]}}, {1, {kContinue[1]}}, {80, {"saveAndExit"}}},
         90,
         {"corrupt or from a newer version than the game: chars/Ann.chr"},
         false,
         {{user + "Ann.wld", "old world"}, {user + "Ann.map", "old map"}}},
        {"a damaged world map, on Continue and the next save",
         {},
         {},
         {},
         damagedMap,
         160,
         {"World map file chars/Ann.map is damaged", "chars/Ann.map was not read in this run: not written over"},
         false,
         {{user + "Ann.map", "damaged"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TempFolder home("thornvale-hostile-");
        for (const std::string& fifo : row.fifos) {
            ASSERT_TRUE(writeWholeFile(home.path + "/" + fifo, ""));
            std::remove((home.path + "/" + fifo).c_str());
            ASSERT_EQ(mkfifo((home.path + "/" + fifo).c_str(), 0600), 0) << fifo;
        }
        for (const std::string& folder : row.folders)
            ASSERT_TRUE(writeWholeFile(home.path + "/" + folder + "/inside", "x"));
        for (const auto& [file, bytes] : row.files) ASSERT_TRUE(writeWholeFile(home.path + "/" + file, bytes));

        DriverOptions options;
        options.baseFolder = kContent;
        options.dataHome = home.path;
        options.frames = row.frames;
        bool playing = false;
        options.afterFrame = [&](int frame) {
            if (auto lines = row.script.find(frame); lines != row.script.end()) {
                for (const std::string& line : lines->second) {
                    if (line.rfind("=write ", 0) != 0) {
                        gCommandSystem->executeLine(line, true);
                        continue;
                    }
                    const size_t space = line.find(' ', 7);
                    writeWholeFile(home.path + "/" + line.substr(7, space - 7), line.substr(space + 1));
                }
            }
            if (frame == row.frames - 1)
                playing = gClientSystem && gClientSystem->inGame && gClientSystem->hero &&
                          gClientSystem->hero->position().level >= 0;
        };
        DriverResult result;
        bool readerSeen = false;
        {
            FifoWatch watch([&] {
                std::vector<std::string> paths;
                for (const std::string& fifo : row.fifos) paths.push_back(home.path + "/" + fifo);
                return paths;
            }());
            result = runDriver(options);
            readerSeen = watch.readerSeen();
        }
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_FALSE(readerSeen) << "a FIFO was opened to be read";
        const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
        for (const std::string& text : row.said) {
            const size_t gap = text.find("...");
            const std::string head = text.substr(0, gap), tail = gap == std::string::npos ? "" : text.substr(gap + 3);
            bool found = false;
            for (size_t at = log.find(head); at != std::string::npos && !found; at = log.find(head, at + 1))
                found = log.substr(at, log.find('\n', at) - at).find(tail, head.size()) != std::string::npos;
            EXPECT_TRUE(found) << text << "\n" << log;
        }
        EXPECT_EQ(playing, row.playing);
        for (const std::string& fifo : row.fifos) EXPECT_TRUE(isFifo(home.path + "/" + fifo)) << fifo;
        for (const auto& [file, bytes] : row.kept) EXPECT_EQ(readWholeFile(home.path + "/" + file), bytes) << file;
    }
}

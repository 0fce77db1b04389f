#pragma once
#include <string>

#include "engine/core/PlatformSystem.h"

class LinuxPlatformSystem : public PlatformSystem {
public:
    LinuxPlatformSystem();
    ~LinuxPlatformSystem() override;

    // Single-instance check: an exclusive lock on a file in the writable user
    // folder. When another copy holds it, the user is asked whether to go on.
    void init() override;
    void sleep(uint32_t milliseconds) override;
    [[noreturn]] void fatalError(const std::string& text) override;
    bool pumpMessages() override;

    bool startThread(ThreadFunction function, void* argument) override;
    void endThread() override;
    uint32_t currentThreadId() override;
    int32_t getProcessPriority() override;
    void setProcessPriority(int32_t priority) override;

    bool copyToClipboard(const std::string& text, bool asHtml) override;
    std::string pasteFromClipboard() override;

    // True when a display is there to show message boxes on. Off under the
    // test driver and when THORNVALE_HEADLESS is set.
    bool dialogsAvailable() const;
    void setDialogsEnabled(bool enabled) { dialogsEnabled_ = enabled; }

    // Takes the single-instance lock in `folder`; false when another process
    // (or another open of the file) holds it.
    bool acquireInstanceLock(const std::string& folder);
    void releaseInstanceLock();

    // Shows an OK/Cancel question; true for OK. Without a display the question
    // goes to stderr and the answer is OK.
    bool askOkCancel(const std::string& title, const std::string& text);

    // Asked by SIGINT/SIGTERM, or by code, to close like a closed window.
    static void requestClose();
    static bool closeRequested();
    static void clearCloseRequest();

private:
    int lockFd_ = -1;
    bool dialogsEnabled_ = true;
};

// Web page and mail message through the desktop's handlers, started directly
// (never through a shell).
bool openUrl(const std::string& address);
bool composeMail(const std::string& recipient, const std::string& subject, const std::string& body, bool useClipboard);
// The texts those two hand over, for inspection.
std::string buildUrl(const std::string& address);
std::string buildMailLink(const std::string& recipient, const std::string& subject, const std::string& body,
                          bool useClipboard);

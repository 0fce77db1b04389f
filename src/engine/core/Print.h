#pragma once
// The printing every layer uses. Messages go to the sink the debug console
// installs while it lives (its print); before that and after it, they go
// nowhere.
#include <string>
#include <vector>

enum MessageKind : int { MessageNormal = 0, MessageDeveloper = 1, MessageWarning = 2, MessageError = 3 };

using PrintSink = void (*)(int kind, const std::string& text);
void setPrintSink(PrintSink sink);
PrintSink printSink();

// Sends one message of a kind to the sink.
void printText(int kind, const std::string& text);

// While one lives, the messages this thread prints are kept in it instead
// of sent: work done ahead on a helper thread prints them later, where the
// program would have printed them had it done the work then.
class HeldPrints {
public:
    struct Message {
        int kind;
        std::string text;
    };
    HeldPrints();
    ~HeldPrints();
    HeldPrints(const HeldPrints&) = delete;
    HeldPrints& operator=(const HeldPrints&) = delete;
    // Stops holding before the end of its life; what it holds stays.
    void stop();
    std::vector<Message> messages;

private:
    HeldPrints* outer_ = nullptr;
    bool active_ = true;
};
// Prints kept messages, in their order.
void printHeld(const std::vector<HeldPrints::Message>& messages);

// printf-style helpers. Outside text must go through "%s", never as format.
void printMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printDeveloper(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));

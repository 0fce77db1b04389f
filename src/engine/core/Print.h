#pragma once
// The printing every layer uses. Messages go to the sink the debug console
// installs while it lives (its print); before that and after it, they go
// nowhere.
#include <string>

enum MessageKind : int { MessageNormal = 0, MessageDeveloper = 1, MessageWarning = 2, MessageError = 3 };

using PrintSink = void (*)(int kind, const std::string& text);
void setPrintSink(PrintSink sink);
PrintSink printSink();

// Sends one message of a kind to the sink.
void printText(int kind, const std::string& text);

// printf-style helpers. Outside text must go through "%s", never as format.
void printMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printDeveloper(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));

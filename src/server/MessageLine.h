#pragma once
// The message line that puts a message into a client's message queue.
#include <cstdint>
#include <string>

// "msg <kind> \"<text>\" <log>". A quote in the text is written \" and line
// breaks are dropped, so that no text can end the argument or the line.
std::string buildMessageLine(int32_t kind, const std::string& text, bool log);

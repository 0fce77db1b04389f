#pragma once
// The character exports the console commands ask for: the web page and the
// forum text written to the user folder, the page as text for a mail, and
// the mail itself. Each writer stays unset until the exports are built; an
// unset or failing writer is told as nothing written.
#include <string>

struct CharacterExports {
    // One project name everywhere, the mail's too.
    static constexpr const char* kMailSubject = "My Thornvale character";
    static constexpr const char* kMailBody = "Highlight this sentence and hit Ctrl-V to add character";

    // Each true when it wrote its file.
    static bool (*writeHtml)();
    static bool (*writeForumText)();
    // The web page as text; false when there is none.
    static bool (*htmlText)(std::string& out);
    // Puts the page on the clipboard as HTML and opens a mail to nobody
    // with the subject and the body.
    static void (*mailHtml)(const std::string& html, const std::string& subject, const std::string& body);
};

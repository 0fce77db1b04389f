#pragma once
// What the hero asks of the interface's list of help topics: the topics by
// name and index, the chains they form and the buttons that show them. The
// interface installs its list; while none is installed the hero shows none.
#include <cstdint>
#include <string>

class HelpTopicList {
public:
    virtual ~HelpTopicList() = default;
    // The index of a topic by name; -1 when the name is no topic.
    virtual int32_t indexOf(const std::string& name) const = 0;
    // The topic after this one in its chain; -1 at a chain's end.
    virtual int32_t nextInChain(int32_t topic) const = 0;
    virtual int32_t count() const = 0;
    virtual std::string nameOf(int32_t topic) const = 0;
    // The topic a new game offers first; empty when none.
    virtual std::string startTopic() const = 0;
    // Adds the topic's button to the interface.
    virtual void addButton(int32_t topic) = 0;

    static HelpTopicList* installed;
};

#pragma once
// A small real environment for database tests: the Linux platform and file
// system on a base folder (a fixture or a fresh temporary one), the debug
// system writing log.txt into a temporary user folder, and an empty Database.
#include <string>

class DataTestEnvironment {
public:
    // An empty baseFolder makes a fresh temporary one.
    explicit DataTestEnvironment(const std::string& baseFolder = std::string());
    ~DataTestEnvironment();

    // Writes a file under the base folder, making its folders.
    void writeFile(const std::string& relativePath, const std::string& text) const;
    // Everything logged so far.
    std::string log() const;

    std::string base;
    std::string dataHome;

private:
    std::string previousFolder_;
};

std::string makeTestFolder(const std::string& prefix);
std::string fixturePath(const std::string& relative);

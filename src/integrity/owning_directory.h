// A directory whose files the data names by name (the control directory and its control
// files, the installation directory and "NLS.txt", the skip list's directory), held open:
// each file is opened beneath it, so that a link or a name that leads elsewhere is told and
// nothing outside is opened for reading.
#pragma once

#include <string>
#include <string_view>

#include "platform/beneath.h"
#include "platform/regular_file.h"

namespace zel::integrity {

class OwningDirectory {
  public:
    // shown: the directory as findings name it, with or without a trailing separator; it is
    // opened as the file system resolves it. An empty one is the current directory.
    explicit OwningDirectory(std::string shown);

    // The path of name in the directory, as findings name it.
    std::string PathOf(std::string_view name) const;
    // Opens name beneath the directory, for reading (regular files only) or as a mere handle
    // that tells the file is there.
    zel::Beneath::Result Open(std::string_view name, bool forReading, zel::UniqueFd& fd) const;

  private:
    std::string shown_;
    zel::Beneath beneath_;
};

// A file of an owning directory.
struct OwnedFile {
    const OwningDirectory* directory = nullptr;
    std::string name;

    std::string Path() const { return directory->PathOf(name); }
    zel::Beneath::Result Open(bool forReading, zel::UniqueFd& fd) const {
        return directory->Open(name, forReading, fd);
    }
};

} // namespace zel::integrity

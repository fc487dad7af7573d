/// @file
/// What the control files of an installation list: the files of one unit, with their paths
/// resolved as the integrity check resolves them, and the owners of files, looked up in an
/// index that reads each control file once for any number of paths.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zeltoc/check_result.h"
#include "zeltoc/export.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/result.h"

/// Where a listed file stands, as the check finds it, never opening anything for reading.
typedef enum ZELListedFileState {
    ZELLISTED_PRESENT = 0,     ///< there, beneath the unit's base directory
    ZELLISTED_MISSING = 1,     ///< not there
    ZELLISTED_OUTSIDE = 2,     ///< its path leads out of the base directory: not looked at
    ZELLISTED_NOT_REGULAR = 3, ///< there, but the open that tells it refused it
    ZELLISTED_UNREADABLE = 4,  ///< the system refused to look it up (a directory on its way
                               ///< cannot be searched, a loop of links): there or not, unknown
} ZELListedFileState;

/// One line of a unit's control text.
struct ZELListedFile {
    /// The path as the control text writes it (".\linux64\code\bin\libGEOM.so").
    std::string listed;
    /// The checksum recorded after it; none on a line without one.
    std::optional<std::string> checkSum;
    /// The file's path as the check names it, beneath the unit's base directory.
    std::string path;
    /// Where it stands.
    ZELListedFileState state = ZELLISTED_MISSING;

    /// Equal when every field is.
    ZEL_EXPORT bool operator==(const ZELListedFile&) const;
};

/// The files a unit's control text lists, as ZELListUnitFiles finds them.
struct ZELUnitFiles {
    /// Whether the inventory holds the unit; when not, nothing else is set.
    bool installed = false;
    /// 1 when its control text was read; 0 when it could not be (findings tell why).
    int status = 0;
    /// The control files read, in the order merged: the highest service pack's first, then
    /// its base unit's, or the unit's own alone.
    std::vector<std::string> controlFiles;
    /// The lines of the control text, in order, empty lines left out.
    std::vector<ZELListedFile> files;
    /// Why the control text could not be read, or its root placed, as the check tells it.
    std::vector<ZELCheckFindingValue> findings;

    /// Equal when every field is.
    ZEL_EXPORT bool operator==(const ZELUnitFiles&) const;
};

/// The files of the first entry named unit, from the control text the check examines for it
/// (a service pack's control file merged with its base unit's), against the installation
/// directory installDir. A control text that cannot be read is a value (status 0, its
/// findings); an error when the list could not be made (OutOfMemory) or an argument is null
/// (InvalidArgument). Nothing is thrown. Threads: any thread, on an inventory that no thread
/// changes meanwhile; an observer installed with ZELCheckSetObserver hears of its findings,
/// on the calling thread.
ZEL_EXPORT ZELResult<ZELUnitFiles> ZELListUnitFiles(const ZELINSInstToc& toc,
                                                    const char* installDir, const char* unit);

/// A unit whose control file lists a path.
struct ZELFileOwner {
    /// The unit's name.
    std::string unit;
    /// The ZELINSType value of the unit.
    int type = 0;
    /// The line's path as that control file writes it.
    std::string listed;
    /// The line's path as the check resolves it; empty when the unit's root cannot be placed.
    std::string path;

    /// Equal when every field is.
    ZEL_EXPORT bool operator==(const ZELFileOwner&) const;
};

/// The owners of files among the units of an inventory: the control file of every entry is
/// read once, when the index is made. A service pack's control file names its own lines
/// only, so a file that a service pack changed has both the service pack and its base unit
/// as owners.
///
/// Threads: different indexes may be made and used on several threads at once; one index
/// may be read (its const operations) on several at once.
class ZEL_EXPORT ZELOwnerIndex {
  public:
    /// Reads the control files of toc's entries in installDir. A control file that cannot be
    /// read is told among the findings; an error when the index could not be made
    /// (OutOfMemory) or installDir is null (InvalidArgument). Nothing is thrown.
    static ZELResult<ZELOwnerIndex> Make(const ZELINSInstToc& toc, const char* installDir);
    ~ZELOwnerIndex();
    /// Takes the other index's contents; the other is left empty.
    ZELOwnerIndex(ZELOwnerIndex&&) noexcept;
    /// Takes the other index's contents; the other is left empty.
    ZELOwnerIndex& operator=(ZELOwnerIndex&&) noexcept;
    ZELOwnerIndex(const ZELOwnerIndex&) = delete;
    ZELOwnerIndex& operator=(const ZELOwnerIndex&) = delete;

    /// The owners, in inventory order, of a file-system path: absolute, or relative to the
    /// current directory; its directory is resolved through its links, its last name is not.
    /// An error when the lookup could not be made (OutOfMemory) or path is null
    /// (InvalidArgument): never "no owner" for a lookup that did not happen.
    ZELResult<std::vector<ZELFileOwner>> OwnersOfPath(const char* path) const;
    /// The owners of a path as control files write it (".\linux64\code\bin\libGEOM.so",
    /// either separator, the leading "." optional), compared exactly. An error as
    /// OwnersOfPath's.
    ZELResult<std::vector<ZELFileOwner>> OwnersOfListed(const char* listed) const;
    /// How many control files were read, and why the others could not be (a missing control
    /// file of an entry that needs one, one that cannot be read, a root placed too high).
    int controlFilesRead() const;
    /// The findings of the control files that could not be read, as the check tells them.
    const std::vector<ZELCheckFindingValue>& findings() const;

  private:
    ZELOwnerIndex();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// @file
/// The documentation installer interface: flat functions over one documentation
/// installation held in library-wide state (one at a time per process, one thread).
/// Loaders answer 0 on success and 1 on failure; the other functions answer 0, or -1 for a
/// position out of range. Positions count from 1. Buffers carry no size: a label buffer
/// must hold the longest label, a name buffer 48 bytes.
///
/// Threads: every function here works on that one state of the process (the medium's TOC,
/// the inventories and the lists it loads): call them from one thread only, and not while
/// another thread uses the information message (zeltoc/toc.h).
#pragma once

#include "zeltoc/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Loading and releasing the state.

/// Loads the medium's documentation TOC and lists its PDO; 1 with a message box on failure.
ZEL_EXPORT int SetDocTocFile(const char* path);
/// Loads the medium's documentation TOC and lists its PDO and FWK; 1 on failure.
ZEL_EXPORT int SetDocTocFileFWK(const char* path);
/// Loads the documentation PRESENT, lists its visible PDO and all its FWK; 1 on failure.
ZEL_EXPORT int SetDocPresentFile(const char* path);
/// Loads the code PRESENT and lists its visible PRD; 1 on failure.
ZEL_EXPORT int SetCodePresentFile(const char* path);
/// Loads a PRESENT as the documentation inventory (mode 1) or as the one CheckIntegMsg checks.
ZEL_EXPORT int newInstDocToc(const char* path, int mode);
/// Integrity status of the newInstDocToc inventory (2 when none); at most 1023 characters
/// of its messages and a NUL go into buffer.
ZEL_EXPORT int CheckIntegMsg(const char* installDir, char* buffer);

// The Delete_ functions release one object each when it is held, and may be called again;
// every count keeps its value.

/// Releases the medium's TOC.
ZEL_EXPORT void Delete_MediaDocToc(void);
/// Releases the medium's PDO list.
ZEL_EXPORT void Delete_MediaPDO(void);
/// Releases the medium's FWK list.
ZEL_EXPORT void Delete_MediaFWK(void);
/// Releases the documentation inventory.
ZEL_EXPORT void Delete_InstallDocToc(void);
/// Releases the inventory that CheckIntegMsg checks.
ZEL_EXPORT void Delete_InstallDocTocNew(void);
/// Releases the list of installed PDO.
ZEL_EXPORT void Delete_InstalledPDO(void);
/// Releases the list of installed FWK documentation.
ZEL_EXPORT void Delete_FWKinPRESENT(void);
/// Releases the code inventory.
ZEL_EXPORT void Delete_InstallCodeToc(void);
/// Releases the list of installed PRD.
ZEL_EXPORT void Delete_InstalledPRD(void);
/// Releases the offered PDO.
ZEL_EXPORT void Delete_TabAffPDO(void);
/// Releases the recommended PDO.
ZEL_EXPORT void Delete_TabAffRecPDO(void);
/// Releases the PDO name array made by GenerateMediaPDOList.
ZEL_EXPORT void Delete_TabSelectedPDO(void);
/// Releases the selected PDO labels.
ZEL_EXPORT void Delete_TabSelectedPDOLabel(void);
/// Releases the offered FWK.
ZEL_EXPORT void Delete_TabAffFWK(void);
/// Releases the recommended FWK.
ZEL_EXPORT void Delete_TabAffRecFWK(void);
/// Releases the FWK name array made by GenerateMediaFWKList.
ZEL_EXPORT void Delete_TabSelectedFWK(void);
/// Releases the selected FWK labels.
ZEL_EXPORT void Delete_TabSelectedFWKLabel(void);

// Counts: each writes one count and answers 0.

/// Names of the medium's PDO list.
ZEL_EXPORT int GetNbOfMediaPDO(int* count);
/// Names of the medium's FWK list.
ZEL_EXPORT int GetNbOfMediaFWK(int* count);
/// Names of the installed PDO list.
ZEL_EXPORT int GetNbOfInstalledPDO(int* count);
/// Names of the installed FWK documentation list.
ZEL_EXPORT int GetNbFWKinPRESENT(int* count);
/// The same count as GetNbFWKinPRESENT.
ZEL_EXPORT int GetNbOfInstalledFWK(int* count);
/// Names of the installed PRD list.
ZEL_EXPORT int GetNbOfInstalledPRD(int* count);
/// Offered PDO.
ZEL_EXPORT int GetNbOfAffPDO(int* count);
/// Recommended PDO.
ZEL_EXPORT int GetNbOfAffRecPDO(int* count);
/// Selected PDO labels.
ZEL_EXPORT int GetNbSelectedPDO(int* count);
/// Units to install of the last selected-space computation (low 32 bits).
ZEL_EXPORT int GetNbCAFToInstall(int* count);
/// Frameworks to log of the last selected-space computation (low 32 bits).
ZEL_EXPORT int GetNbFwkToLog(int* count);

// Labels: copy text i with its NUL into buffer; -1 and nothing written out of range.

/// Label i of the medium's PDO.
ZEL_EXPORT int GetiemeMediaPDOLabel(int i, char* buffer);
/// Label i of the installed PDO.
ZEL_EXPORT int GetiemeInstalledPDOLabel(int i, char* buffer);
/// Label i of the installed FWK documentation.
ZEL_EXPORT int GetiemeInstalledFWKLabel(int i, char* buffer);
/// Name i (not the label) of the installed FWK documentation.
ZEL_EXPORT int GetiemeFWKinPRESENT(int i, char* buffer);
/// Label i of the installed PRD.
ZEL_EXPORT int GetiemeInstalledPRDLabel(int i, char* buffer);
/// Label of offered PDO i.
ZEL_EXPORT int GetiemeAffPDOLabel(int i, char* buffer);
/// Label of recommended PDO i.
ZEL_EXPORT int GetiemeAffRecPDOLabel(int i, char* buffer);
/// Label of offered FWK i.
ZEL_EXPORT int GetiemeAffFWKLabel(int i, char* buffer);
/// Label of recommended FWK i.
ZEL_EXPORT int GetiemeAffRecFWKLabel(int i, char* buffer);
/// Selected PDO label i.
ZEL_EXPORT int GetiemeSelectedPDOLabel(int i, char* buffer);

// Lists and selection.

/// Builds the offered and recommended PDO and empties the PDO selection; writes both counts.
ZEL_EXPORT int GenerateMediaPDOList(int* nbOffered, int* nbRecommended);
/// Builds the offered and recommended FWK (after GenerateMediaPDOList); writes both counts.
ZEL_EXPORT int GenerateMediaFWKList(int* nbOffered, int* nbRecommended);
/// Selects the label of every offered PDO.
ZEL_EXPORT int SelectAllAffPDO(void);
/// Selects the label of every recommended PDO.
ZEL_EXPORT int SelectAllAffRecPDO(void);
/// Selects a PDO label (again if already selected).
ZEL_EXPORT int SelectPDOByLabel(const char* label);
/// Selects a FWK label (again if already selected).
ZEL_EXPORT int SelectFWKByLabel(const char* label);
/// Empties the PDO selection.
ZEL_EXPORT int UnselectAllPDO(void);
/// Empties the FWK selection.
ZEL_EXPORT int UnselectAllFWK(void);

// Space, in kilobytes (INT_MAX when more); 0 when nothing is to install or the plan fails.

/// Space of the offered PDO with that label (the last one with it); the second argument is ignored.
ZEL_EXPORT int GetPDORequiredSpace(const char* label, const char* ignored, int* kilobytes);
/// Space of every offered PDO.
ZEL_EXPORT int GetAllPDORequiredSpace(const char* ignored, int* kilobytes);
/// Space of every offered FWK.
ZEL_EXPORT int GetAllFWKRequiredSpace(const char* ignored, int* kilobytes);
/// Space of the recommended PDO.
ZEL_EXPORT int GetRecommendedPDORequiredSpace(const char* ignored, int* kilobytes);
/// Space of the recommended FWK.
ZEL_EXPORT int GetRecommendedFWKRequiredSpace(const char* ignored, int* kilobytes);
/// Space of the selected PDO; sets the units to install and the frameworks to log.
ZEL_EXPORT int GetSelectedPDORequiredSpace(const char* ignored, int* kilobytes);
/// Space of the selected FWK; sets the units to install and the frameworks to log.
ZEL_EXPORT int GetSelectedFWKRequiredSpace(const char* ignored, int* kilobytes);
/// Unit i to install: its name into name (48 bytes) and its medium mark into *mark.
ZEL_EXPORT int GetiemeCAFToInstallLabel(int i, char* name, char* mark);
/// Framework i to log into name (48 bytes); each is read once, the last read ends the list.
ZEL_EXPORT int GetiemeFwkToLogLabel(int i, char* name);

// Recording and product-line texts.

/// Records an installed item of the medium's TOC in PRESENT, holding the lock of PRESENT
/// (zeltoc/present_lock.h) from its read to its replacement. 0 done (a line appended,
/// prerequisites added, or nothing to add); otherwise, with PRESENT unchanged:
///   -10  the TOC file cannot be opened
///   -300 the TOC file has nothing to read, a read fails, or no line of it is the item's
///   -200 PRESENT cannot be opened for appending (or read before the append)
///   -100 PRESENT cannot be opened for reading
///   -101 no line of PRESENT is the product's (package PDO, the item's name)
///   -104 the product's line has fewer than five ":"
///   -105 the status of PRESENT cannot be read
///   -107 PRESENT cannot be read
///   -109 the old line is not found in the content read
///   -110 no memory for the new content
///   -111 PRESENT cannot be opened for writing
///   -112 PRESENT cannot be written whole
///   -113 another writer holds the lock of PRESENT past the wait (ZELSetLockWait)
///   -114 the new content would not load as an inventory (another GA level, another OS
///        for code, a second entry of one name and type, more entries of a type than an
///        inventory holds...): nothing is written
ZEL_EXPORT int UpdatePresentFromToc(const char* tocPath, const char* name, const char* presentPath);
/// The product line's label into buffer; always 0.
ZEL_EXPORT int GetLabelFromProductLine(const char* productLine, char* buffer);
/// The product line's copyright text into buffer; always 0.
ZEL_EXPORT int GetCopyrightFromProductLine(const char* productLine, char* buffer);
/// The product line's documentation home page into buffer; always 0.
ZEL_EXPORT int GetDocHomepageFromProductLine(const char* productLine, char* buffer);
#ifdef __cplusplus
} // extern "C"
#endif

#ifdef __cplusplus
/// Answers 0 and writes nothing (exported with C++ linkage, so C cannot call it).
ZEL_EXPORT int DocGetRequiredSpace(int* kilobytes);
#endif

#pragma once
// Where the window finds the reference charts and the help document: in the
// start-up folder first, where a person may keep their own, and otherwise
// where the build or the installation put them.

#include <string>
#include <vector>

namespace orvalis {

// The name of the help document. A plain HTML page opens on every desktop.
inline constexpr const char* HELPDOCUMENT = "Orvalis.html";

// The folders where the build and the installation put the documents, for a
// program in programFolder: beside the program, and <prefix>/share/orvalis
// for a program in <prefix>/bin (in the build tree the program's folder has
// the same share/orvalis beside it).
std::vector<std::string> InstalledDocumentFolders(const std::string& programFolder);

// The path of the document in the first folder that holds it: startupFolder,
// then each of the installed folders. When none holds it the start-up
// folder's path is returned: opening a document that is not there opens
// nothing, and that is not an error.
std::string FindDocument(const std::string& name, const std::string& startupFolder,
                         const std::vector<std::string>& installedFolders);

}  // namespace orvalis

#pragma once

// A new scan is written to the automatic-save folder first and then copied
// into the data folder, where the gallery lists it. A copy that a kill, a
// crash or a full disk cut short leaves the scan in the automatic-save folder
// only; a marker beside the automatic save, written before it and removed
// once the copy is in place, tells the next start which scan to offer back.

#include <QString>

#include <string>
#include <vector>

namespace scancopy {

// The marker of `autosave`: the same name with ".copying" appended; it holds
// the data-folder path the copy goes to.
QString markerOf(const QString& autosave);

// Writes the marker (crash-safe) before the automatic save is written; false
// with an error line when it cannot be written.
bool markCopyPending(const QString& autosave, const QString& target);
// The copy is in place (or the scan went elsewhere): the marker goes.
void clearCopyPending(const QString& autosave);

// Copies the automatic save to `target` so that a kill at any moment leaves
// no file or the whole one there, never replacing a file that stands there.
// Empty on success, else why it failed.
std::string copyIntoDataFolder(const QString& autosave, const QString& target);

struct UnfinishedCopy {
    QString autosave;
    QString target;
};
// The copies that the markers in `autosaveFolder` name whose automatic save
// is there and whose target is not; markers of copies that finished, or of
// automatic saves that were never written, are removed.
std::vector<UnfinishedCopy> unfinishedCopies(const QString& autosaveFolder);

// For the tests of the copy: called once the copy has written part of the
// file, before it is in place (where a kill is to be tried).
void setPartWayHook(void (*hook)());

} // namespace scancopy

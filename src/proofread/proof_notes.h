#pragma once
// ProofNotes: the proofreading entries of one book file and their .prof file. Keeps
// the entries in time order, writes the file after every change (beside it, flushed
// and renamed into place, so the file is always whole), and follows the edits of the
// audio (ApplyRangeChange). Reading is defensive: when the file has bad lines (or is
// not a notes file at all) the file is kept aside as X.prof.damaged-<time>, the good
// lines load, and a fresh file with them is written.
//
// Owned by the proofreading control, one file at a time; GUI thread only.

#include <string>
#include <vector>

#include "proofread/prof_file.h"

namespace proofread {

class ProofNotes {
 public:
  struct LoadResult {
    bool ok = true;         // false: the file could not be read at all (entries empty)
    std::string damagedAs;  // where a damaged file was kept ("" when it was whole)
    std::vector<int> badLines;
  };

  // The notes of profPath (none when the file is missing).
  LoadResult Load(const std::string& profPath);
  // Lets the file go (the entries are dropped; the file stays as written).
  void Close();
  const std::string& Path() const { return m_Path; }
  bool IsOpen() const { return !m_Path.empty(); }

  const std::vector<ProofEntry>& Entries() const { return m_Entries; }
  // Each change is written at once; false when the write failed (the change is kept
  // in memory and written with the next change that succeeds).
  bool Add(const ProofEntry& entry, size_t* index = nullptr);
  bool Update(size_t index, const ProofEntry& entry);
  bool Remove(size_t index);
  // The entry at time (within tolerance seconds), or -1.
  int Find(double time, double tolerance = 0.05) const;

  // The audio from start to end (seconds, before the edit) was replaced or removed,
  // and what followed it moved by shift seconds. Entries at or after end move by
  // shift; entries inside the stretch are kept and flagged 範囲変更, each at its place
  // in what replaced the stretch, or at its start when the stretch was removed or
  // became shorter than the entry's place in it.
  // Gives how many were flagged; false in saved when the write failed.
  int ApplyRangeChange(double start, double end, double shift, bool* saved = nullptr);

  // Writes the file (nothing when there are no notes and no file).
  bool Save();
  bool Dirty() const { return m_Dirty; }

 private:
  void Sort();

  std::string m_Path;
  std::vector<ProofEntry> m_Entries;
  bool m_Dirty = false;
};

}  // namespace proofread

#include "proofread/proof_notes.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/safe_file.h"

namespace proofread {
namespace {

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// The whole file, at most ProfFile::kMaxBytes + 1 bytes; false on a read error.
bool ReadAll(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = platform::OpenForReading(path, false);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const long n = platform::ReadSome(fd, buffer, sizeof buffer);
    if (n < 0) {
      platform::CloseFile(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
    if (bytes.size() > ProfFile::kMaxBytes) break;
  }
  platform::CloseFile(fd);
  return true;
}

}  // namespace

ProofNotes::LoadResult ProofNotes::Load(const std::string& profPath) {
  Close();
  LoadResult result;
  m_Path = profPath;
  const platform::EntryKind kind = platform::KindOf(profPath);
  if (kind == platform::EntryKind::None) return result;
  std::string bytes;
  if (kind != platform::EntryKind::Regular || !ReadAll(profPath, bytes)) {
    // Not readable as notes: left where it is, never written over.
    result.ok = false;
    m_Path.clear();
    return result;
  }
  ProfParse parsed;
  if (bytes.size() > ProfFile::kMaxBytes) {
    parsed.badLines.push_back(1);
  } else {
    parsed = ProfFile::Parse(bytes);
  }
  m_Entries = std::move(parsed.entries);
  result.badLines = parsed.badLines;
  if (parsed.damaged() || bytes.size() > ProfFile::kMaxBytes) {
    if (result.badLines.empty()) result.badLines.push_back(1);
    // The damaged file is kept whole under a name of its own; the good lines are
    // written into a fresh file.
    result.damagedAs = platform::MoveAside(profPath, profPath + ".damaged-" + Stamp());
    if (result.damagedAs.empty()) {
      // It cannot be moved: it stays untouched and nothing is written over it.
      result.ok = false;
      m_Entries.clear();
      m_Path.clear();
      return result;
    }
    m_Dirty = true;
    Save();
  }
  return result;
}

void ProofNotes::Close() {
  m_Path.clear();
  m_Entries.clear();
  m_Dirty = false;
}

void ProofNotes::Sort() {
  std::stable_sort(m_Entries.begin(), m_Entries.end(),
                   [](const ProofEntry& a, const ProofEntry& b) { return a.time < b.time; });
}

bool ProofNotes::Save() {
  if (m_Path.empty()) return false;
  if (m_Entries.empty() && platform::KindOf(m_Path) == platform::EntryKind::None) {
    m_Dirty = false;
    return true;
  }
  // A file the user made read-only is not replaced behind their back.
  if (!platform::MayReplace(m_Path)) return false;
  if (!platform::ReplaceWithBytes(m_Path, ProfFile::Format(m_Entries))) return false;
  m_Dirty = false;
  return true;
}

bool ProofNotes::Add(const ProofEntry& entry, size_t* index) {
  ProofEntry e = entry;
  if (!std::isfinite(e.time) || e.time < 0) e.time = 0;
  // After the entries of the same time: a new one goes last among equals.
  auto at = std::upper_bound(m_Entries.begin(), m_Entries.end(), e.time,
                             [](double t, const ProofEntry& x) { return t < x.time; });
  at = m_Entries.insert(at, e);
  if (index) *index = size_t(at - m_Entries.begin());
  m_Dirty = true;
  return Save();
}

bool ProofNotes::Update(size_t index, const ProofEntry& entry) {
  if (index >= m_Entries.size()) return false;
  m_Entries[index] = entry;
  Sort();
  m_Dirty = true;
  return Save();
}

bool ProofNotes::Remove(size_t index) {
  if (index >= m_Entries.size()) return false;
  m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(index));
  m_Dirty = true;
  return Save();
}

int ProofNotes::Find(double time, double tolerance) const {
  int best = -1;
  double bestDistance = tolerance;
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    const double d = std::fabs(m_Entries[i].time - time);
    if (d <= bestDistance) {
      best = int(i);
      bestDistance = d;
    }
  }
  return best;
}

int ProofNotes::ApplyRangeChange(double start, double end, double shift, bool* saved) {
  if (saved) *saved = true;
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(shift) || end < start)
    return 0;
  int flagged = 0;
  bool changed = false;
  for (ProofEntry& e : m_Entries) {
    if (e.time >= end) {
      if (shift == 0) continue;
      e.time = std::max(start, e.time + shift);
      changed = true;
    } else if (e.time >= start && e.time < end) {
      // Kept inside what replaced the stretch (at its start when it was removed).
      const double length = std::max(0.0, end - start + shift);
      e.time = start + std::min(e.time - start, length);
      e.rangeChanged = true;
      ++flagged;
      changed = true;
    }
  }
  if (!changed) return 0;
  Sort();
  m_Dirty = true;
  const bool ok = Save();
  if (saved) *saved = ok;
  return flagged;
}

}  // namespace proofread

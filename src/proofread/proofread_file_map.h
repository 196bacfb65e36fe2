#pragma once
// CProofreadFileMap: the bridge between the desk and the proofreading control. It
// passes one text at a time through a 1024-byte shared block (a path, a path and a
// time, or a range change; fields joined by '|', numbers with six decimals) under a
// named lock, and posts the time message to a target window to say what the block
// holds:
//
//   wParam 0            path and time   control to desk: open that file at that time
//   wParam 1, lParam m  -               switch the screen to list/add/edit (0/1/2), close (3)
//   wParam 2, lParam 0  path            desk to screen: show the list of the file
//   wParam 2, lParam 1  path and time   desk to screen: add (or edit) at that time
//   wParam 3            range change    desk to screen: start|end|shift in seconds
//
// The text is the UTF-8 bytes of the path as the file system holds them, zero
// terminated; a text that does not fit (1024 bytes with its terminator) is never cut
// short: the send does nothing. The lock is held for the copy only; the message is
// posted after it is released. When the block or the lock could not be made, sends
// do nothing and reads give an empty text.
//
// One instance for the desk's lifetime (made with the main view), over platform
// objects it is given; GUI thread only.

#include <cstdint>
#include <string>

namespace platform {
class SharedBlock;
class NamedMutex;
}  // namespace platform

namespace proofread {

// A window that takes the time message (posted: handled later, on the GUI thread).
class TimeMessageTarget {
 public:
  virtual ~TimeMessageTarget() = default;
  virtual void PostTimeMessage(uint32_t message, int32_t wParam, int32_t lParam) = 0;
};

class CProofreadFileMap {
 public:
  static constexpr size_t kBlockSize = 1024;
  static constexpr const char* kBlockName = "_QXT_Proofread_FileMap";
  static constexpr const char* kMutexName = "ProofreadFileMap";

  CProofreadFileMap(platform::SharedBlock& block, platform::NamedMutex& mutex);
  ~CProofreadFileMap();

  // Makes (or joins) the block and the lock; timeMsg is the registered message id.
  // False when the block or the lock is missing (nothing is shown).
  bool OpenBridge(uint32_t timeMsg);
  void CloseBridge();
  bool Open() const { return m_Open; }
  uint32_t GetTimeMsg() const { return m_TimeMsg; }

  // Desk to screen. False (nothing written, nothing posted) without a window, without
  // the block, or for a text that does not fit.
  bool SendPath(TimeMessageTarget* window, const std::string& path);
  bool SendPathTime(TimeMessageTarget* window, const std::string& path, double seconds);
  bool SendRangeChange(TimeMessageTarget* window, double start, double end, double shift);
  // Control to desk: a jump to path at seconds (wParam 0), a mode of the screen
  // (wParam 1, lParam mode; the block is not touched).
  bool SendJump(TimeMessageTarget* frame, const std::string& path, double seconds);
  bool SendMode(TimeMessageTarget* frame, int32_t mode);

  // The block's text; the path and the number after its last '|' (false, and an
  // empty path, when there is no such number); the three numbers of a range change.
  std::string ReadPath();
  bool ReadPathTime(std::string& path, double& seconds);
  bool ReadRangeChange(double& start, double& end, double& shift);

  // The texts of the forms ("%lf": six decimals, always with a '.').
  static std::string FormatPathTime(const std::string& path, double seconds);
  static std::string FormatRangeChange(double start, double end, double shift);
  static std::string FormatSeconds(double seconds);
  // A whole decimal number ("12.5", "-3.500000"); false for anything else.
  static bool ParseSeconds(const std::string& text, double& seconds);

 private:
  bool Write(const std::string& text);
  std::string Read();
  bool Send(TimeMessageTarget* window, const std::string& text, int32_t wParam, int32_t lParam);

  platform::SharedBlock& m_Block;
  platform::NamedMutex& m_Mutex;
  uint32_t m_TimeMsg = 0;
  bool m_Open = false;
};

}  // namespace proofread
